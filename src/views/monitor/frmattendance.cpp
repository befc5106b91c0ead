/*
 * The attendance list. TAttendanceListModel holds the rows in a vector and reads department names
 * through a pointer to the form's FDepartments, which the constructor fills once before the first
 * load. The form reloads the whole list from the report store when asked, or from a one-second
 * timer once the spin box's count of ticks is reached. The popup menu opens the card holder of the
 * single selected row. Export builds a wider table than the one the view shows.
 */
#include "frmattendance.h"
#include "ui_frmattendance.h"

#include "rollcall.h"

#include "monitorviews.h"
#include "mutationlistmodel.h"

#include "store/sitestore.h"
#include "workstation/workstation.h"
#include "common/functionlib.h"
#include "common/translation.h"
#include "common/zepactionlog.h"
#include "ui/dialogservice.h"
#include "ui/exportfile.h"
#include "ui/windowplacement.h"

#include <QBrush>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

namespace {
const QString FormName = QStringLiteral("frmAttendance");
const QString ListName = QStringLiteral("attendance");
} // namespace

TAttendanceListModel::TAttendanceListModel(const QVector<TDepartment>* departments, QObject* parent)
    : QAbstractTableModel(parent), FDepartments(departments)
{
}

int TAttendanceListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(FRows.size());
}

int TAttendanceListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TAttendanceListModel::data(const QModelIndex& index, int role) const
{
    // Indexes from another model, or rows past the end, give no data.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TAttendanceRow& row = FRows[size_t(index.row())];
    // The card-number column has a grey background; every other role except display gives no data.
    if (role == Qt::BackgroundRole && index.column() == ColCardNumber)
        return QBrush(QColor(192, 192, 192));
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case ColCardNumber: return row.CardNumber;
    case ColName: return row.CardHolder;
    // The department name is looked up by DepID in the department list read when the form opened.
    case ColDepartment: return TDepartmentStore::Name(*FDepartments, row.DepID);
    case ColNode: return row.LastLocation;
    case ColTime: return TMutationListModel::TimeText(row.LastSeen);
    default: return {};
    }
}

QVariant TAttendanceListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case ColCardNumber: return Tr("Cardnumber");
    case ColName: return Tr("Name");
    case ColDepartment: return Tr("Department");
    case ColNode: return Tr("Node");
    case ColTime: return Tr("Time");
    default: return {};
    }
}

// A model reset replaces all rows at once, so the view drops its selection and reads everything
// again.
void TAttendanceListModel::SetRows(std::vector<TAttendanceRow> rows)
{
    beginResetModel();
    FRows = std::move(rows);
    endResetModel();
}

TfrmAttendance::TfrmAttendance(TWorkstation& workstation, TViewHost& host, QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TfrmAttendance>())
    , FWorkstation(workstation)
    , FHost(host)
    , FModel(new TAttendanceListModel(&FDepartments, this))
    , FPopup(new QMenu(this))
{
    FWorkstation.ActionLog().Log(QStringLiteral("Attendance form loaded"));
    ui->setupUi(this);
    SetHeaderFont(ui->lblHeader);
    AddStatusPanels(ui->StatusBar, FStatus);
    // The rate changes by its arrows only.
    if (auto* rate = ui->updRefreshRate->findChild<QLineEdit*>()) {
        rate->setObjectName(QStringLiteral("txtRefreshRate"));
        rate->setReadOnly(true);
    }
    ui->VSTAttendance->setModel(FModel);
    QHeaderView* columns = ui->VSTAttendance->header();
    columns->setSectionsMovable(true);
    // One default width per column, which the array must give for all ColumnCount columns. A width
    // saved for a column then replaces the default.
    const int widths[] = {100, 200, 150, 150, 150};
    for (int c = 0; c < TAttendanceListModel::ColumnCount; ++c) {
        columns->resizeSection(c, widths[c]);
        RestoreColumnWidth(FormName, ListName, columns, c);
    }
    FPopup->addAction(ui->mnuMutProperties);
    FPopup->setDefaultAction(ui->mnuMutProperties);
    // A right click on a row selects it before the menu text is set. A click on empty space keeps
    // the current selection.
    connect(ui->VSTAttendance, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = ui->VSTAttendance->indexAt(at);
        if (index.isValid())
            ui->VSTAttendance->setCurrentIndex(index);
        UpdatePopupMenu();
        FPopup->popup(ui->VSTAttendance->viewport()->mapToGlobal(at));
    });
    connect(ui->mnuMutProperties, &QAction::triggered, this, &TfrmAttendance::mnuMutPropertiesClick);
    connect(ui->cmdRefresh, &QPushButton::clicked, this, &TfrmAttendance::Refresh);
    connect(ui->cmdClearAttendance, &QPushButton::clicked, this, &TfrmAttendance::cmdClearAttendanceClick);
    connect(ui->cmdExport, &QToolButton::clicked, this, &TfrmAttendance::cmdExportClick);
    connect(ui->cmdRollCall, &QPushButton::clicked, this, [this] { RunRollCall(FWorkstation, this); });
    FTimer.setInterval(1000);
    connect(&FTimer, &QTimer::timeout, this, &TfrmAttendance::Tick);
    // Automatic refreshing is on from the start, and the check box says so.
    ui->chkRefresh->setChecked(true);
    // This handler is connected after the box is checked, so checking it does not start the timer
    // early; the constructor starts the timer itself.
    connect(ui->chkRefresh, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            FTimer.start();
        else
            FTimer.stop();
    });

    // Departments are read once, so renamed departments show their new names only in a newly
    // opened form.
    FDepartments = FWorkstation.Store().Departments().List();
    Refresh();
    FTimer.start();
}

TfrmAttendance::~TfrmAttendance() = default;

void TfrmAttendance::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    RestoreViewPlacementOnce(this, FormName);
}

void TfrmAttendance::closeEvent(QCloseEvent* event)
{
    FWorkstation.ActionLog().Log(QStringLiteral("Attendance form closing..."));
    FTimer.stop();
    SaveViewPlacement(this, FormName);
    for (int c = 0; c < TAttendanceListModel::ColumnCount; ++c)
        SaveColumnWidth(FormName, ListName, ui->VSTAttendance->header(), c);
    event->accept();
}

QString TfrmAttendance::StatusText(int panel) const
{
    // Only status panels 0 and 1 answer; any other panel gives an empty string.
    return panel >= 0 && panel < 2 ? FStatus[panel]->text() : QString();
}

void TfrmAttendance::Refresh()
{
    // The reload runs in this call, and the button stays disabled until it ends.
    ui->cmdRefresh->setEnabled(false);
    // Restarts the tick count, so a manual refresh also delays the next automatic one.
    FTicks = 1;
    Reload();
    ui->cmdRefresh->setEnabled(true);
}

void TfrmAttendance::Tick()
{
    // With a rate of 5, the ticks after a refresh raise FTicks to 2, 3, 4 and 5, and the refresh
    // comes on the fourth tick. A rate of 1 or 2 refreshes on every tick.
    if (++FTicks < ui->updRefreshRate->value())
        return;
    // Restarting the timer after the reload makes the next tick come a full second after the
    // reload ends.
    FTimer.stop();
    Refresh();
    FTimer.start();
}

void TfrmAttendance::Reload()
{
    // The list is emptied first. When the store is not connected or the query fails, the list
    // stays empty and the status text keeps its old value.
    FModel->SetRows({});
    if (!FWorkstation.Store().Connected())
        return;
    std::vector<TAttendanceRow> rows;
    if (FWorkstation.Store().Reports().Attendance(rows)) {
        FModel->SetRows(std::move(rows));
        FStatus[0]->setText(TrFormat("Loaded %d cardholders", {QString::number(FModel->rowCount())}));
    }
}

void TfrmAttendance::cmdClearAttendanceClick()
{
    if (!AskYesNo(this, Tr("Are you sure you want to clear the attendance list?")))
        return;
    if (!FWorkstation.Store().Connected())
        return;
    // The list is emptied only after the store has cleared attendance; a failure leaves the rows
    // as they were.
    const TStoreResult result = FWorkstation.Store().Mutations().ClearAttendance();
    if (!result) {
        ShowError(this, result.Reason());
        return;
    }
    FModel->SetRows({});
}

int TfrmAttendance::SelectedRow() const
{
    const QModelIndexList rows = ui->VSTAttendance->selectionModel()->selectedRows();
    // Exactly one selected row counts; no selection or several rows give -1.
    return rows.size() == 1 ? rows.first().row() : -1;
}

void TfrmAttendance::UpdatePopupMenu()
{
    // By default the item reads "--" and is disabled; it is enabled only for a single row with a
    // card number.
    ui->mnuMutProperties->setText(QStringLiteral("--"));
    ui->mnuMutProperties->setEnabled(false);
    const int row = SelectedRow();
    if (row < 0 || FModel->Row(row).CardNumber.isEmpty())
        return;
    const TAttendanceRow& present = FModel->Row(row);
    // The card holder's name is used when known, and the card number otherwise.
    ui->mnuMutProperties->setText(TrFormat("Properties of %s", {present.CardHolder.isEmpty() ? present.CardNumber : present.CardHolder}));
    ui->mnuMutProperties->setEnabled(true);
}

void TfrmAttendance::mnuMutPropertiesClick()
{
    const int row = SelectedRow();
    if (row >= 0)
        OpenCardHolder(FWorkstation, FHost, FModel->Row(row).CardNumber);
}

void TfrmAttendance::cmdExportClick()
{
    RunExport(this, ui->cmdExport, Tr("Export"), [this] { return ExportTable(); });
}

bool TfrmAttendance::ExportAttendance(const QString& fileName, QString& error) const
{
    return WriteExportFile(fileName, ExportTable(), error);
}

TExportTable TfrmAttendance::ExportTable() const
{
    // Seven columns against the view's five: the export adds the department ID and the node
    // number, and an empty name falls back to the card number.
    return {{Tr("Cardnumber"), Tr("Name"), Tr("Department ID"), Tr("Department"), Tr("Node"), Tr("Location"), Tr("Last seen")},
            FModel->rowCount(), [this](int r) {
        const TAttendanceRow& row = FModel->Row(r);
        return QStringList{row.CardNumber,
                           row.CardHolder.isEmpty() ? row.CardNumber : row.CardHolder,
                           QString::number(row.DepID),
                           TDepartmentStore::Name(FDepartments, row.DepID),
                           row.LastNodeNumber,
                           row.LastLocation,
                           TMutationListModel::TimeText(row.LastSeen)};
    }};
}
