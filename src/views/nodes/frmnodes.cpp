/*
 * Node management widget: a tree of node groups with their nodes, and beside it either a
 * group-name editor or an option page chosen by the selected node's hardware version. Selecting a
 * node starts a one-second timer that repaints the tree and refreshes the page's status, and each
 * new selection stops the timer first. Saving a page, renaming a group and dropping a node on a
 * group all change the node or group and then write it through the workstation's store, reporting
 * failures in dialogs. The open and continuous-open buttons of each page send commands for the
 * selected node over the link.
 */
#include "frmnodes.h"
#include "ui_frmnodes.h"

#include "views/cardholders/cardholderviews.h"

#include "workstation/workstation.h"
#include "common/translation.h"
#include "common/zepactionlog.h"
#include "link/zepconnector.h"
#include "link/zepnode.h"
#include "link/zepserver.h"
#include "store/sitestore.h"
#include "ui/dialogservice.h"

#include <QCloseEvent>
#include <QHeaderView>

namespace {
// The key under which the widget's placement is saved on close and restored on first show.
const QString FormName = QStringLiteral("frmNodes");
constexpr int StatusRefreshMs = 1000;
} // namespace

TfrmNodes::TfrmNodes(TWorkstation& workstation, TViewHost&, QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TfrmNodes>())
    , FWorkstation(workstation)
    , FModel(new TNodeTreeModel(workstation.ZEPServer(), this))
    , FNodeStatusTimer(new QTimer(this))
    , FMessages(this)
{
    ui->setupUi(this);
    SetHeaderFont(ui->lblHeader);
    FWorkstation.ActionLog().Log(QStringLiteral("Nodes form loaded"));

    const TNodePageLists lists = LoadPageLists();
    // One page per kind, created once and kept hidden, stored in FPages at the kind's numeric
    // value so later lookups by kind find it.
    for (TNodePageKind kind : {TNodePageKind::ClockData, TNodePageKind::Dow, TNodePageKind::Pay, TNodePageKind::IO}) {
        auto* page = new TNodeOptionPage(kind, lists, ui->pnlPages);
        page->hide();
        // Each page goes in before the layout's last item, which therefore stays at the end.
        ui->layPages->insertWidget(ui->layPages->count() - 1, page);
        FPages[size_t(kind)] = page;
        // Every page's buttons act on whichever node is selected at the moment of the click.
        connect(page->SaveButton(), &QPushButton::clicked, this, [this, page] { SavePage(page); });
        connect(page->OpenButton(), &QPushButton::clicked, this, &TfrmNodes::OpenNode);
        connect(page->ContinuousOpenButton(), &QPushButton::clicked, this, &TfrmNodes::ContinuousOpenNode);
        connect(page->ContinuousResetButton(), &QPushButton::clicked, this, &TfrmNodes::ResetContinuousOpenNode);
    }
    ui->grpNodeGroup->hide();

    ui->VSTNodes->setModel(FModel);
    QHeaderView* columns = ui->VSTNodes->header();
    columns->setStretchLastSection(true);
    columns->setSectionResizeMode(TNodeTreeModel::ColName, QHeaderView::Fixed);
    columns->resizeSection(TNodeTreeModel::ColName, 220);
    ui->splNodes->setStretchFactor(0, 2);
    ui->splNodes->setStretchFactor(1, 3);
    ui->splNodes->setSizes({360, 520});
    // The model calls back here when a node row is dropped on a group; the returned flag says
    // whether the move was stored.
    FModel->OnDropNode = [this](const QModelIndex& node, const QModelIndex& group) { return DropNode(node, group); };
    connect(ui->VSTNodes->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection&) { SelectionChanged(selected); });
    // A right click selects the row under the pointer.
    connect(ui->VSTNodes, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = ui->VSTNodes->indexAt(at);
        if (index.isValid())
            ui->VSTNodes->setCurrentIndex(index);
    });
    connect(ui->cmdSaveGroup, &QPushButton::clicked, this, &TfrmNodes::cmdSaveGroupClick);

    FNodeStatusTimer->setObjectName(QStringLiteral("NodeStatusTimer"));
    FNodeStatusTimer->setInterval(StatusRefreshMs);
    connect(FNodeStatusTimer, &QTimer::timeout, this, &TfrmNodes::NodeStatusTimerTimer);

    // Without a store connection the tree is left empty.
    if (FWorkstation.Store().Connected())
        BuildTree();
}

TfrmNodes::~TfrmNodes() = default;

void TfrmNodes::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    RestoreViewPlacementOnce(this, FormName);
}

void TfrmNodes::closeEvent(QCloseEvent* event)
{
    FWorkstation.ActionLog().Log(QStringLiteral("Nodes form closing..."));
    SaveViewPlacement(this, FormName);
    event->accept();
}

void TfrmNodes::BuildTree()
{
    // The tree is rebuilt from scratch: the server's groups first, then the nodes with group 0,
    // then the deleted nodes. Without a ZEP server only the two fixed groups appear.
    FModel->Clear();
    TNodeStore& nodes = FWorkstation.Store().Nodes();
    if (const TZEPServer* server = FWorkstation.ZEPServer()) {
        const QVector<TNodeGroup> groups = server->NodeGroups;
        for (const TNodeGroup& group : groups)
            FModel->AddGroup(group.NGID, nodes.InGroup(group.NGID));
    }
    FModel->AddGroup(TNodeTreeModel::UngroupedNGID, nodes.InGroup(0));
    FModel->AddGroup(TNodeTreeModel::DeletedNGID, nodes.Deleted());
    ui->VSTNodes->expandAll();
}

TNodePageLists TfrmNodes::LoadPageLists()
{
    TNodePageLists lists;
    if (const TZEPServer* server = FWorkstation.ZEPServer())
        for (const TTimeProfile& profile : server->OpenProfiles)
            lists.OpenProfiles << profile.ProfileName;
    for (const TZEPNode* node : FWorkstation.Store().Nodes().ByName())
        lists.ListenNodes.append({node->NodeNumber, node->NodeName});
    return lists;
}

QModelIndex TfrmNodes::SelectedRow() const
{
    const QModelIndexList rows = ui->VSTNodes->selectionModel()->selectedRows();
    // Anything other than exactly one selected row counts as no selection, so with several rows
    // selected saving and the node commands do nothing.
    return rows.size() == 1 ? rows.first() : QModelIndex();
}

TZEPNode* TfrmNodes::SelectedNode() const
{
    return FModel->Node(SelectedRow());
}

void TfrmNodes::SelectionChanged(const QItemSelection& selected)
{
    // Everything is reset first, so nothing from the previous selection stays visible or keeps
    // polling.
    FNodeStatusTimer->stop();
    ui->grpNodeGroup->hide();
    for (TNodeOptionPage* page : FPages)
        page->hide();
    if (selected.isEmpty())
        return;
    // Only the first selected index matters, taken at column 0.
    const QModelIndex row = selected.indexes().first().siblingAtColumn(0);
    if (FModel->IsGroup(row)) {
        // Only real groups can be renamed; the ungrouped and deleted groups show no editor.
        if (FModel->GroupKind(row) == TNodeTreeModel::TGroupKind::Real) {
            ui->txtNodeGroupName->setText(FModel->GroupName(row));
            ui->grpNodeGroup->show();
        }
        return;
    }
    TZEPNode* node = FModel->Node(row);
    FNodeStatusTimer->start();
    // A node whose hardware version has no page shows none, though the timer still repaints the
    // tree.
    if (const auto kind = TNodeOptionPage::PageOf(node->HardwareVersion)) {
        TNodeOptionPage* page = Page(*kind);
        page->Fill(*node);
        page->show();
    }
}

void TfrmNodes::NodeStatusTimerTimer()
{
    // Versions and status arrive with the nodes' reports.
    ui->VSTNodes->viewport()->update();
    const TZEPNode* node = SelectedNode();
    if (!node)
        return;
    // Status is shown only for hardware versions 1 and 2, on the ClockData and Dow pages.
    if (node->HardwareVersion == 1)
        Page(TNodePageKind::ClockData)->ShowStatus(node->StatusFlags);
    else if (node->HardwareVersion == 2)
        Page(TNodePageKind::Dow)->ShowStatus(node->StatusFlags);
}

void TfrmNodes::cmdSaveGroupClick()
{
    const QModelIndex row = SelectedRow();
    // Renaming needs a selected group row, a store connection and a server.
    if (!FModel->IsGroup(row) || !FWorkstation.Store().Connected() || !FWorkstation.ZEPServer())
        return;
    const TStoreResult result = FWorkstation.Store().Nodes().RenameGroup(FModel->GroupNGID(row), ui->txtNodeGroupName->text());
    if (!result) {
        ShowError(this, TrFormat("The node group name could not be saved in the database: %s", {result.Reason()}));
        return;
    }
    ui->grpNodeGroup->hide();
    ui->VSTNodes->viewport()->update();
}

bool TfrmNodes::StoreNode(TZEPNode& node, const TZEPNode& before, bool download)
{
    const TStoreResult result = FWorkstation.Store().Nodes().Save(node, before, download, &FMessages);
    if (!result) {
        ShowError(this, TrFormat("The node could not be saved in the database: %s", {result.Reason()}));
        return false;
    }
    ui->VSTNodes->viewport()->update(); // the name may have changed
    return true;
}

void TfrmNodes::SavePage(TNodeOptionPage* page)
{
    TZEPNode* node = SelectedNode();
    if (!node)
        return;
    const TZEPServer* server = FWorkstation.ZEPServer();
    // Without a server, the first entry of CapacityLimits gives the maximum.
    const int maximum = server ? server->Limits().AntiPassbackSeconds : CapacityLimits[0].AntiPassbackSeconds;
    if (page->AntiPassbackSeconds() > maximum) {
        Dialogs().Message(this, TMessageKind::Information, Tr("Anti-passback time exceeds the maximum time"), TButtons::OK);
        return;
    }
    const QString problem = page->ListenNodeProblem();
    if (!problem.isEmpty()) {
        ShowError(this, problem);
        return;
    }
    // A missing or disconnected link only warns; the save still goes ahead.
    if (!FWorkstation.Link() || !FWorkstation.Link()->IsConnected())
        ShowWarning(this, Tr("There is no connection with the ZEP server, changes will only be saved into the database!"));
    FWorkstation.ActionLog().Log(page->LogPrefix() + node->NodeNumber + QStringLiteral(": ") + node->NodeName +
                                 QStringLiteral(" -> ") + page->NodeName());
    // The copy taken before Apply is handed to the store together with the changed node.
    const TZEPNode before = *node;
    page->Apply(*node);
    StoreNode(*node, before, true);
}

bool TfrmNodes::DropNode(const QModelIndex& row, const QModelIndex& group)
{
    TZEPNode* node = FModel->Node(row);
    if (!node || !FModel->IsGroup(group))
        return false;
    const TZEPNode before = *node;
    switch (FModel->GroupKind(group)) {
    case TNodeTreeModel::TGroupKind::Deleted:
        // Deleting asks for confirmation, and it is the only drop stored with download false.
        if (Dialogs().Message(this, TMessageKind::Information, Tr("Are you sure you want to delete this node?"), TButtons::YesNo)
            != TAnswer::Yes)
            return false;
        node->Deleted = true;
        return StoreNode(*node, before, false);
    case TNodeTreeModel::TGroupKind::Ungrouped:
        // Moving a node to the ungrouped group also undeletes it and sets group 0, the number
        // BuildTree lists there.
        node->Deleted = false;
        node->NGID = 0;
        return StoreNode(*node, before, true);
    case TNodeTreeModel::TGroupKind::Real:
        node->Deleted = false;
        // The group number is narrowed to the 8 bits NGID holds.
        node->NGID = uint8_t(FModel->GroupNGID(group));
        return StoreNode(*node, before, true);
    }
    return false;
}

void TfrmNodes::SelectNodeByNumber(const QString& nodeNumber)
{
    // An empty number, or one that matches no row, leaves the selection as it is.
    if (nodeNumber.isEmpty())
        return;
    const QModelIndexList rows = FModel->FindNodes(nodeNumber);
    if (rows.isEmpty())
        return;
    // One row can be selected at a time: the first of the number.
    ui->VSTNodes->selectionModel()->setCurrentIndex(rows.first(),
                                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ui->VSTNodes->scrollTo(rows.first(), QAbstractItemView::PositionAtCenter);
}

void TfrmNodes::OpenNode()
{
    // Each command goes only to the selected node; with no single selection nothing is sent.
    if (const TZEPNode* node = SelectedNode())
        SendOpenNode(FWorkstation.Link(), *node, &FMessages);
}

void TfrmNodes::ContinuousOpenNode()
{
    if (const TZEPNode* node = SelectedNode())
        SendContinuousOpen(FWorkstation.Link(), *node, &FMessages);
}

void TfrmNodes::ResetContinuousOpenNode()
{
    if (const TZEPNode* node = SelectedNode())
        SendContinuousReset(FWorkstation.Link(), *node, &FMessages);
}
