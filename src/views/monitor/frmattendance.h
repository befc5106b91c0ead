#pragma once
#include "store/reportrows.h"

#include "common/exporttable.h"

#include "views/cardholders/cardholderviews.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

namespace Ui {
class TfrmAttendance;
}
class QLabel;
class QMenu;
class TViewHost;
class TWorkstation;

// The rows of the attendance list: Cardnumber, Name, Department, Node, Time.
class TAttendanceListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum { ColCardNumber, ColName, ColDepartment, ColNode, ColTime, ColumnCount };

    explicit TAttendanceListModel(const QVector<TDepartment>* departments, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void SetRows(std::vector<TAttendanceRow> rows);
    const TAttendanceRow& Row(int row) const { return FRows[size_t(row)]; }

private:
    std::vector<TAttendanceRow> FRows;
    const QVector<TDepartment>* FDepartments;
};

// Who is present: the Attendance table, reloaded on request and every few seconds; clears the
// list in the database and the controller; exports it to a worksheet file.
class TfrmAttendance : public QWidget {
    Q_OBJECT
public:
    TfrmAttendance(TWorkstation& workstation, TViewHost& host, QWidget* parent = nullptr);
    ~TfrmAttendance() override;

    // The "Refresh" button: reloads the list and starts counting the ticks anew.
    void Refresh();
    // One tick of the refresh timer (every second while automatic refreshing is on).
    void Tick();
    int TickCount() const { return FTicks; }
    bool AutoRefreshing() const { return FTimer.isActive(); }
    TAttendanceListModel* Model() const { return FModel; }
    QString StatusText(int panel) const;
    // The list as the export writes it; the file name's suffix chooses the format. False with
    // the reason when the file cannot be written.
    TExportTable ExportTable() const;
    bool ExportAttendance(const QString& fileName, QString& error) const;
    // The popup menu as it would open for the current selection.
    void UpdatePopupMenu();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Reload();
    void cmdClearAttendanceClick();
    void cmdExportClick();
    void mnuMutPropertiesClick();
    int SelectedRow() const;

    std::unique_ptr<Ui::TfrmAttendance> ui;
    TWorkstation& FWorkstation;
    TViewHost& FHost;
    QVector<TDepartment> FDepartments;
    TAttendanceListModel* FModel;
    QMenu* FPopup;
    QLabel* FStatus[2];
    QTimer FTimer; // RefreshTimer
    int FTicks = 0;
};
