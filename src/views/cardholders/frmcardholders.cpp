/*
 * Lists the card holders the database holds and lets the operator filter, sort, export, delete and
 * open them. TCardHolderListModel keeps the loaded rows in display order and shows department and
 * access group names by looking up the form's department list and the controller's access groups.
 * TfrmCardHolders builds the filter from its widgets, asks the store for the rows and hands them
 * to the model; deletes go through the store before the row leaves the model. The editor and the
 * identification view open as separate views, and the form's placement and column widths are saved
 * on close and restored when it is next created or shown.
 */
#include "frmcardholders.h"
#include "ui_frmcardholders.h"

#include "frmcardholder.h"
#include "frmcardident.h"
#include "frmimportcardholders.h"

#include "store/sitestore.h"
#include "workstation/workstation.h"
#include "ui/viewhost.h"
#include "common/functionlib.h"
#include "common/inifile.h"
#include "common/programfolder.h"
#include "common/translation.h"
#include "common/zepactionlog.h"
#include "link/zepserver.h"
#include "ui/dialogservice.h"
#include "ui/exportfile.h"
#include "ui/windowplacement.h"

#include <QCloseEvent>
#include <QCollator>
#include <QFile>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QMenu>

#include <algorithm>

namespace {
const QString FormName = QStringLiteral("frmCardHolders");
const QString ListName = QStringLiteral("cardholders");
} // namespace

// The department pointer refers to the form's own vector, which the form fills only after this
// call; the model reads it live on every paint. Both captions start as "Custom 1"/"Custom 2" until
// SetCustomCaptions runs.
TCardHolderListModel::TCardHolderListModel(const QVector<TDepartment>* departments, const TZEPServer* server, QObject* parent)
    : QAbstractTableModel(parent), FDepartments(departments), FServer(server)
{
    FCaptions[0] = QStringLiteral("Custom 1");
    FCaptions[1] = QStringLiteral("Custom 2");
}

int TCardHolderListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(FRows.size());
}

int TCardHolderListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TCardHolderListModel::data(const QModelIndex& index, int role) const
{
    // Checking the row against rowCount guards against an index left over from before a reset.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
        return {};
    const TCardHolder& row = FRows[size_t(index.row())];
    switch (index.column()) {
    case ColCardNumber: return row.CardNumber;
    case ColName: return row.CardHolder;
    case ColDepartment: return TDepartmentStore::Name(*FDepartments, row.DepID);
    case ColAccessGroup: return AccessGroupName(FServer, row.AGID);
    case ColCustom1: return row.CardCustom[0];
    case ColCustom2: return row.CardCustom[1];
    default: return {};
    }
}

QVariant TCardHolderListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case ColCardNumber: return Tr("Cardnumber");
    case ColName: return Tr("Name");
    case ColDepartment: return Tr("Department");
    case ColAccessGroup: return Tr("Accessgroup");
    case ColCustom1: return FCaptions[0];
    case ColCustom2: return FCaptions[1];
    default: return {};
    }
}

void TCardHolderListModel::SetCustomCaptions(const QString& custom1, const QString& custom2)
{
    FCaptions[0] = custom1;
    FCaptions[1] = custom2;
    // Tells the view to repaint only the two custom-column captions.
    emit headerDataChanged(Qt::Horizontal, ColCustom1, ColCustom2);
}

void TCardHolderListModel::sort(int column, Qt::SortOrder order)
{
    // Returns a reference, so the fallback for other columns must be a static that outlives the
    // call.
    auto text = [column](const TCardHolder& row) -> const QString& {
        static const QString none;
        switch (column) {
        case ColCardNumber: return row.CardNumber;
        case ColName: return row.CardHolder;
        case ColCustom1: return row.CardCustom[0];
        case ColCustom2: return row.CardCustom[1];
        default: return none;
        }
    };
    if (column == ColDepartment || column == ColAccessGroup)
        return; // these columns compare every two rows as equal
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    emit layoutAboutToBeChanged();
    // A stable sort keeps ties in their earlier order, so sorting by Name and then by Custom 1
    // leaves holders with the same Custom 1 ordered by name.
    std::stable_sort(FRows.begin(), FRows.end(), [&](const TCardHolder& a, const TCardHolder& b) {
        const int c = collator.compare(text(a), text(b));
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    emit layoutChanged();
}

void TCardHolderListModel::SetRows(std::vector<TCardHolder> rows)
{
    beginResetModel();
    FRows = std::move(rows);
    endResetModel();
}

void TCardHolderListModel::RemoveRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    // The begin/end pair lets the view drop just this row and keep the current item and scroll
    // position.
    beginRemoveRows({}, row, row);
    FRows.erase(FRows.begin() + row);
    endRemoveRows();
}

TfrmCardHolders::TfrmCardHolders(TWorkstation& workstation, TViewHost& host, QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TfrmCardHolders>())
    , FWorkstation(workstation)
    , FHost(host)
    , FModel(new TCardHolderListModel(&FDepartments, workstation.ZEPServer(), this))
    , FPopup(new QMenu(this))
{
    FWorkstation.ActionLog().Log(QStringLiteral("Cardholders form loaded"));
    ui->setupUi(this);
    SetHeaderFont(ui->lblHeader);

    ui->VSTCardHolders->setModel(FModel);
    ui->VSTCardHolders->setSelectionMode(QAbstractItemView::SingleSelection);
    QHeaderView* columns = ui->VSTCardHolders->header();
    columns->setSectionsMovable(true);
    columns->setSectionsClickable(true);
    columns->setSortIndicatorShown(true);
    const int widths[] = {100, 200, 130, 130, 120, 120};
    // Each column first gets its default width (100, 200, 130, 130, 120, 120) and then the width
    // saved by closeEvent, if any.
    for (int c = 0; c < TCardHolderListModel::ColumnCount; ++c) {
        columns->resizeSection(c, widths[c]);
        RestoreColumnWidth(FormName, ListName, columns, c);
    }
    connect(columns, &QHeaderView::sectionClicked, this, &TfrmCardHolders::SortByColumn);

    // The blank first entry means "no filter"; LoadCardHolders only reads a combo whose index is
    // above 0.
    ui->cboFilterDepartment->addItem(QString());
    ui->cboFilterAG->addItem(QString());
    if (const TZEPServer* server = FWorkstation.ZEPServer())
        for (const TAccessGroup& group : server->AccessGroups)
            ui->cboFilterAG->addItem(group.AGName);
    const QString custom1 = CustomFieldCaption(1);
    const QString custom2 = CustomFieldCaption(2);
    FModel->SetCustomCaptions(custom1, custom2);
    ui->lblFilterCustom1->setText(custom1 + QLatin1Char(':'));
    ui->lblFilterCustom2->setText(custom2 + QLatin1Char(':'));
    // Filled after the model was built; the model sees the change because it holds a pointer to
    // this vector.
    FDepartments = FWorkstation.Store().Departments().List();
    for (const TDepartment& department : FDepartments)
        ui->cboFilterDepartment->addItem(department.DepName, department.DepID);

    FPopup->addAction(ui->mnuDelete);
    FPopup->addSeparator();
    FPopup->addAction(ui->mnuProperties);
    FPopup->setDefaultAction(ui->mnuProperties);
    // Right-clicking a row makes it current first, so Delete and Properties act on the row under
    // the cursor; a click on empty space keeps the earlier selection.
    connect(ui->VSTCardHolders, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = ui->VSTCardHolders->indexAt(at);
        if (index.isValid())
            ui->VSTCardHolders->setCurrentIndex(index);
        FPopup->popup(ui->VSTCardHolders->viewport()->mapToGlobal(at));
    });
    connect(ui->VSTCardHolders, &QAbstractItemView::doubleClicked, this, &TfrmCardHolders::mnuPropertiesClick);
    connect(ui->mnuProperties, &QAction::triggered, this, &TfrmCardHolders::mnuPropertiesClick);
    connect(ui->mnuDelete, &QAction::triggered, this, &TfrmCardHolders::mnuDeleteClick);
    connect(ui->cmdFilterApply, &QPushButton::clicked, this, &TfrmCardHolders::cmdFilterApplyClick);
    connect(ui->cmdFilterReset, &QPushButton::clicked, this, &TfrmCardHolders::cmdFilterResetClick);
    connect(ui->cmdExport, &QToolButton::clicked, this, &TfrmCardHolders::cmdExportClick);
    connect(ui->cmdImport, &QToolButton::clicked, this, [this] {
        if (TfrmImportCardHolders::Execute(FWorkstation, FHost))
            LoadCardHolders();
    });
    connect(ui->cmdCardHoldersNew, &QPushButton::clicked, this, &TfrmCardHolders::cmdCardHoldersNewClick);
    connect(ui->cmdIdentify, &QPushButton::clicked, this, &TfrmCardHolders::cmdIdentifyClick);
    for (QLineEdit* edit : {ui->txtFilterCardHolder, ui->txtFilterCustom1, ui->txtFilterCustom2})
        connect(edit, &QLineEdit::returnPressed, this, &TfrmCardHolders::cmdFilterApplyClick);

    // Runs the first load with all filters empty.
    cmdFilterApplyClick();
}

TfrmCardHolders::~TfrmCardHolders() = default;

void TfrmCardHolders::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    RestoreViewPlacementOnce(this, FormName);
}

void TfrmCardHolders::closeEvent(QCloseEvent* event)
{
    FWorkstation.ActionLog().Log(QStringLiteral("Cardholders form closing..."));
    SaveViewPlacement(this, FormName);
    // Saves every column's width so the constructor can restore it next time.
    for (int c = 0; c < TCardHolderListModel::ColumnCount; ++c)
        SaveColumnWidth(FormName, ListName, ui->VSTCardHolders->header(), c);
    event->accept();
}

void TfrmCardHolders::cmdFilterApplyClick()
{
    // The Apply button is disabled for the length of the load.
    ui->cmdFilterApply->setEnabled(false);
    LoadCardHolders();
    ui->cmdFilterApply->setEnabled(true);
}

void TfrmCardHolders::cmdFilterResetClick()
{
    ui->cboFilterDepartment->setCurrentIndex(0);
    ui->cboFilterAG->setCurrentIndex(0);
    ui->txtFilterCardHolder->clear();
    ui->txtFilterCustom1->clear();
    ui->txtFilterCustom2->clear();
    cmdFilterApplyClick();
}

void TfrmCardHolders::LoadCardHolders()
{
    // Clearing first means a disconnected store leaves an empty list, not the previous rows.
    FModel->SetRows({});
    if (!FWorkstation.Store().Connected())
        return;
    TCardHolderFilter filter;
    if (ui->cboFilterDepartment->currentIndex() > 0)
        filter.DepID = ui->cboFilterDepartment->currentData().toInt();
    if (ui->cboFilterAG->currentIndex() > 0)
        filter.AGID = ui->cboFilterAG->currentIndex();
    filter.Name = ui->txtFilterCardHolder->text();
    filter.Custom1 = ui->txtFilterCustom1->text();
    filter.Custom2 = ui->txtFilterCustom2->text();
    // The store also returns the statement it ran, which LastStatement exposes.
    std::vector<TCardHolder> rows = FWorkstation.Store().CardHolders().List(filter, &FLastStatement);
    const int count = int(rows.size());
    FModel->SetRows(std::move(rows));
    // Without a controller the limit shown is 2048.
    const int capacity = FWorkstation.ZEPServer() ? FWorkstation.ZEPServer()->Limits().CardHolders : 2048;
    ui->StatusBar->showMessage(TrFormat("Loaded %d cardholders (Max: %d)", {QString::number(count), QString::number(capacity)}));
    // New is enabled when the loaded count is below the limit.
    if (count < capacity)
        ui->cmdCardHoldersNew->setEnabled(true);
    // The rows arrive in the store's order; the sort state is reset to Name ascending, so the next
    // click on Name switches to descending.
    FSortColumn = TCardHolderListModel::ColName;
    FSortOrder = Qt::AscendingOrder;
    ui->VSTCardHolders->header()->setSortIndicator(FSortColumn, FSortOrder);
}

void TfrmCardHolders::SortByColumn(int column)
{
    // Example: Name ascending, click Name gives Name descending; then clicking Card number sorts
    // by card number still descending.
    if (column == FSortColumn)
        FSortOrder = FSortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    else
        FSortColumn = column;
    ui->VSTCardHolders->header()->setSortIndicator(FSortColumn, FSortOrder);
    FModel->sort(FSortColumn, FSortOrder);
}

int TfrmCardHolders::SelectedRow() const
{
    const QModelIndexList rows = ui->VSTCardHolders->selectionModel()->selectedRows();
    // -1 when nothing is selected; single selection mode allows at most one row.
    return rows.size() == 1 ? rows.first().row() : -1;
}

void TfrmCardHolders::mnuPropertiesClick()
{
    const int row = SelectedRow();
    // The editor is opened by card number, not by row, so it reads the stored record afresh.
    if (row >= 0)
        OpenCardHolder(FWorkstation, FHost, FModel->Row(row).CardNumber);
}

void TfrmCardHolders::mnuDeleteClick()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    // Copied so the name and number stay available for the prompt and the delete.
    const TCardHolder holder = FModel->Row(row);
    if (!AskYesNo(this, TrFormat("Are you sure you want to delete this card? (%s)", {holder.CardHolder})))
        return;
    // Refused without the controller (the row stays, instead of vanishing now and coming back with
    // the next load); the controller is told once the deletion is durable, so a change the
    // database did not keep leaves the row and the controller as they were.
    const TStoreResult result = FWorkstation.Store().CardHolders().Delete(holder.CardNumber);
    if (!result) {
        ShowWarning(this, result.IsRefusal() ? result.Reason() : Tr("The card holder was not deleted: the database did not take the change."));
        return;
    }
    // Only the one row leaves the model, so filter, order and scroll position stay as they were.
    FModel->RemoveRow(row);
}

void TfrmCardHolders::cmdCardHoldersNewClick()
{
    // Passing this as owner lets the editor reload this list after it saves.
    FHost.AddChildView(new TfrmCardHolder(FWorkstation, FHost, this));
}

void TfrmCardHolders::cmdIdentifyClick()
{
    OpenView<TfrmCardIdent>(FWorkstation, FHost);
}

void TfrmCardHolders::cmdExportClick()
{
    // The export builds its table when it runs, so it reflects the rows and order shown at that
    // moment.
    RunExport(this, ui->cmdExport, Tr("Export"), [this] { return ExportTable(); });
}

TExportTable TfrmCardHolders::ExportTable() const
{
    // Ten columns: the IDs beside the names, and all four custom fields, though the list shows
    // only two.
    return {{Tr("Cardnumber"), Tr("Name"), Tr("Department ID"), Tr("Department"), Tr("Access group ID"), Tr("Accessgroup"),
             CustomFieldCaption(1), CustomFieldCaption(2), CustomFieldCaption(3), CustomFieldCaption(4)},
            FModel->rowCount(),
            [this](int r) {
                // Called once per row index from 0 to rowCount()-1, in the model's current order.
                const TCardHolder& row = FModel->Row(r);
                return QStringList{row.CardNumber, row.CardHolder, QString::number(row.DepID), TDepartmentStore::Name(FDepartments, row.DepID),
                                   QString::number(row.AGID), AccessGroupName(FWorkstation.ZEPServer(), row.AGID),
                                   row.CardCustom[0], row.CardCustom[1], row.CardCustom[2], row.CardCustom[3]};
            }};
}

bool TfrmCardHolders::ExportCardHolders(const QString& fileName, QString& error) const
{
    // Same table as the export button; writing and error reporting are left to WriteExportFile.
    return WriteExportFile(fileName, ExportTable(), error);
}
