#pragma once
#include "store/reportstatements.h"
#include "timeattendancemodel.h"

#include "common/exporttable.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace Ui {
class TfrmTimeAttendance;
}
class QLabel;
class QMenu;
class TFetchNamesThread;
class TViewHost;
class TWorkstation;

// How long card holders were present: the closed stays of a date range or a week, optionally of
// one department, per card holder with the summed time; single stays can be deleted; the stays
// export to a worksheet or a tab-separated text file.
class TfrmTimeAttendance : public QWidget {
    Q_OBJECT
public:
    TfrmTimeAttendance(TWorkstation& workstation, TViewHost& host, QWidget* parent = nullptr);
    ~TfrmTimeAttendance() override;

    // Builds the tree for the period and department chosen (the "Apply filter" button).
    void BuildTree();
    TTimeAttendanceModel* Model() const { return FModel; }
    bool NamesFetched() const { return FNamesFetched; }
    QString StatusText(int panel) const;
    // A header click: the sort column reverses its direction, another column sorts ascending.
    void SortByColumn(int column);
    // Deletes the selected stay in the database and, when a row went, from the tree; else says
    // why not.
    void DeleteSelectedStay();
    // The popup menu as it would open for the current selection.
    void UpdatePopupMenu();
    // The two exports; false with the reason when the file cannot be written.
    // The stays as the spreadsheet export writes them; the file name's suffix chooses the format.
    TExportTable ExportTable() const;
    bool ExportToWorksheet(const QString& fileName, QString& error) const;
    bool ExportToText(const QString& fileName, QString& error) const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void cmdFilterApplyClick();
    void Export(bool worksheet);
    void StopNames();
    TReportPeriod Period() const;
    QModelIndex SelectedIndex() const;

    std::unique_ptr<Ui::TfrmTimeAttendance> ui;
    TWorkstation& FWorkstation;
    TViewHost& FHost;
    QVector<TDepartment> FDepartments;
    TTimeAttendanceModel* FModel;
    QMenu* FPopup;
    QMenu* FPopupExport;
    QLabel* FStatus[2];
    QPointer<TFetchNamesThread> FNames;
    bool FNamesFetched = false;
    int FSortColumn = -1;
    Qt::SortOrder FSortOrder = Qt::AscendingOrder;
};
