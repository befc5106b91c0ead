#pragma once
#include "common/exporttable.h"
#include "db/audittrail.h"

#include <QWidget>

#include <memory>

namespace Ui {
class TfrmAuditTrail;
}
class TViewHost;
class TWorkstation;

// Who changed what in the administration: the audit trail, newest first, filtered by operator,
// kind, key and date, and exported to a worksheet file.
class TfrmAuditTrail : public QWidget {
    Q_OBJECT
public:
    // At most this many rows are listed by one load.
    static constexpr int RowLimit = 10000;

    TfrmAuditTrail(TWorkstation& workstation, TViewHost& host, QWidget* parent = nullptr);
    ~TfrmAuditTrail() override;

    // The filter as the controls hold it.
    TAuditFilter Filter() const;
    // Reads the rows of the filter again.
    void Reload();
    // The listed rows as an export writes them.
    TExportTable ExportTable() const;
    // Writes the listed rows to a file in the format of its name; false with the reason when it
    // cannot be written.
    bool ExportAuditTrail(const QString& fileName, QString& error) const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FillChoices();
    void cmdFilterResetClick();
    void cmdExportClick();

    std::unique_ptr<Ui::TfrmAuditTrail> ui;
    TWorkstation& FWorkstation;
};
