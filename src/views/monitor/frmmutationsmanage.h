#pragma once
#include "mutationlistmodel.h"
#include "store/reportstatements.h"

#include "common/exporttable.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class TfrmMutationsManage;
}
class QLabel;
class TFetchNamesThread;
class TMutationListMenu;
class TViewHost;
class TWorkstation;

// The stored mutations of a date range, narrowed by the filter dialog, listed oldest first with
// the columns and colours of the live list; names follow in the background. Exports the list
// to a worksheet file.
class TfrmMutationsManage : public QWidget {
    Q_OBJECT
public:
    TfrmMutationsManage(TWorkstation& workstation, TViewHost& host, QWidget* parent = nullptr);
    ~TfrmMutationsManage() override;

    // Loads the list for the dates and the filter (the "Apply filter" button).
    void LoadMutations();
    TMutationListModel* Model() const { return FModel; }
    const TMutationFilter& Filter() const { return FFilter; }
    bool NamesFetched() const { return FNamesFetched; }
    // The list as the export writes it; the file name's suffix chooses the format. False with
    // the reason when the file cannot be written.
    TExportTable ExportTable() const;
    bool ExportMutations(const QString& fileName, QString& error) const;
    // The two status panels.
    QString StatusText(int panel) const;
    // The popup menu as it would open for the current selection.
    void UpdatePopupMenu();

    // Wired by the views' installation: the nodes view for a node number.
    std::function<void(const QString&)> OpenNode;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void cmdFilterApplyClick();
    void cmdFilterMoreClick();
    void cmdExportClick();
    void StopNames();

    std::unique_ptr<Ui::TfrmMutationsManage> ui;
    TWorkstation& FWorkstation;
    TViewHost& FHost;
    TMutationListModel* FModel;
    TMutationListMenu* FMenu;
    QLabel* FStatus[2];
    TMutationFilter FFilter;
    QPointer<TFetchNamesThread> FNames;
    bool FNamesFetched = false;
};
