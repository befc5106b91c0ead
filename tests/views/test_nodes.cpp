// The nodes view: its tree over the shared node records, selection, group rename, drag and drop,
// live commands, and the way other views reach it.
#include "nodesfixture.h"

#include "views/monitor/frmmutations.h"
#include "views/monitor/mutationlistmodel.h"

#include <QAccessible>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTabBar>

namespace {
// Collects the name of each top-level row in tree order; rowCount() with no parent counts only the
// group rows, never the nodes under them.
QStringList GroupNames(TfrmNodes* view)
{
    QStringList names;
    for (int r = 0; r < view->Model()->rowCount(); ++r)
        names << view->Model()->GroupName(view->Model()->index(r, 0));
    return names;
}
// Reads the display text of another column of the same row, so an index from column 0 (a group or
// a node) can be checked in the type column.
QString Cell(TfrmNodes* view, const QModelIndex& row, int column)
{
    return view->Model()->data(row.siblingAtColumn(column), Qt::DisplayRole).toString();
}
// The option page shown, by its name; empty when none is.
QString ShownPage(TfrmNodes* view)
{
    // Uses isVisibleTo(view) so the answer does not depend on whether the main window is on
    // screen; if two pages were visible at once the names are joined with a comma and the
    // comparison fails.
    QStringList shown;
    for (const char* name : {"grpProximityNode", "grpDowNode", "grpPayNode", "grpZEP150"})
        if (view->findChild<QWidget*>(name)->isVisibleTo(view))
            shown << name;
    return shown.join(',');
}
} // namespace

TEST_F(NodesTest, TreeHoldsTheModelsGroupsThenUngroupedAndDeletedOverTheSharedRecords)
{
    // Dropping every group above 5 leaves the model groups 1 to 5, so node 0015 in group 7 has no
    // group row to appear under.
    Setup << "DELETE FROM NodeGroup WHERE NGID > 5" << NodeRow("0010", "Main entrance", 1, 1, false, {}, 3)
          << NodeRow("0011", "Back door", 1, 2, false, {}, 14) << NodeRow("0012", "Office", 3, 5)
          << NodeRow("0013", "Till", 0, 3) << NodeRow("0014", "Old door", 2, 4, true)
          << NodeRow("0015", "Group seven", 7, 1);
    auto w = Start();
    ASSERT_TRUE(w);
    // A node written after the start is not in the node list yet: the view adds it with its type.
    ASSERT_TRUE(Db().Execute(NodeRow("0016", "New", 2, 5, false, {}, 9)));
    const int known = w->Workstation().NodeList().Count();

    TfrmNodes* view = Open(*w);
    EXPECT_EQ(view->windowTitle(), "Nodes");
    // The five stored groups come first in table order, then the two made groups are appended:
    // "Ungrouped nodes" for group 0 and "Deleted nodes" for deleted rows.
    EXPECT_EQ(GroupNames(view), (QStringList{"Node group 1", "Node group 2", "Node group 3", "Node group 4", "Node group 5",
                                             "Ungrouped nodes", "Deleted nodes"}));
    EXPECT_EQ(Children(view, "Node group 1"), (QStringList{"0010", "0011"}));
    EXPECT_EQ(Children(view, "Node group 2"), (QStringList{"0016"}));
    EXPECT_EQ(Children(view, "Node group 3"), (QStringList{"0012"}));
    EXPECT_EQ(Children(view, "Ungrouped nodes"), (QStringList{"0013"}));
    // The deleted flag decides the row, not the group number: 0014 is stored in group 2 yet shows
    // only under "Deleted nodes".
    EXPECT_EQ(Children(view, "Deleted nodes"), (QStringList{"0014"}));
    EXPECT_TRUE(view->Model()->FindNodes("0015").isEmpty()) << "group 7 is not one of the model's groups";

    // Rows point at the records of the node list.
    TNodeList& list = w->Workstation().NodeList();
    EXPECT_EQ(view->Model()->Node(NodeIndex(view, "0010")), FindNode(list, "0010"));
    // Opening the view added exactly one record, 0016, with the type taken from its stored row
    // (5).
    EXPECT_EQ(list.Count(), known + 1);
    ASSERT_NE(FindNode(list, "0016"), nullptr);
    EXPECT_EQ(FindNode(list, "0016")->HardwareVersion, 5);

    EXPECT_EQ(Cell(view, NodeIndex(view, "0010"), 0), "Main entrance");
    // The type column joins the type with the software version: type 1 with version 3 reads
    // "ZEP110.3", type 2 with 14 reads "ZEP120.14", type 5 with 9 reads "ZEP150.9".
    EXPECT_EQ(Cell(view, NodeIndex(view, "0010"), 1), "ZEP110.3");
    EXPECT_EQ(Cell(view, NodeIndex(view, "0011"), 1), "ZEP120.14");
    EXPECT_EQ(Cell(view, NodeIndex(view, "0016"), 1), "ZEP150.9");
    // Group rows leave the type column empty.
    EXPECT_EQ(Cell(view, Group(view, "Node group 1"), 1), "");
    QHeaderView* header = Tree(view)->header();
    EXPECT_EQ(view->Model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Group / Node");
    EXPECT_EQ(view->Model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Node type");
    EXPECT_EQ(header->sectionResizeMode(0), QHeaderView::Fixed);

    // A report changes the shared record; the tree shows it.
    FindNode(list, "0010")->SoftwareVersion = 4;
    // No signal or reset is sent between the write and this read, so the model must read the
    // record at display time.
    EXPECT_EQ(Cell(view, NodeIndex(view, "0010"), 1), "ZEP110.4");

    // The view lives in a sub-window; closing that parent is what closes the view and writes the
    // closing entry.
    view->parentWidget()->close();
    const QStringList log = Home.LogMessages("actionlog.log");
    EXPECT_TRUE(log.contains("Nodes form loaded"));
    // The closing message must be the last thing logged, after the load message.
    EXPECT_EQ(log.last(), "Nodes form closing...");
}

TEST_F(NodesTest, SelectionShowsTheGroupPanelOrTheNodesPageAndRefreshesTheStatus)
{
    // Renames real group 4 to a made group's name, so the test can check that a real group is not
    // mistaken for the made one.
    Setup << "UPDATE NodeGroup SET NGName = \"Ungrouped nodes\" WHERE NGID = 4";
    // One node per type 0 to 7, numbered 0020 to 0027, all in group 1 with software version 2.
    const int types[] = {0, 1, 2, 3, 4, 5, 6, 7};
    for (int type : types)
        Setup << NodeRow(QString("002%1").arg(type), QString("Type %1").arg(type), 1, type, false, {}, 2);
    auto w = Start();
    ASSERT_TRUE(w);
    // A stored type 0 reads as type 1; only a node's report sets it.
    FindNode(w->Workstation().NodeList(), "0020")->HardwareVersion = 0;
    TfrmNodes* view = Open(*w);
    auto* panel = Child<QWidget>(view, "grpNodeGroup");
    auto* timer = Child<QTimer>(view, "NodeStatusTimer");
    // The status refresh runs once a second, while a node is selected.
    EXPECT_EQ(timer->interval(), 1000);

    // Selecting an editable group shows the name panel filled with the group's name and stops the
    // status timer.
    SelectRow(view, Group(view, "Node group 2"));
    EXPECT_TRUE(panel->isVisibleTo(view));
    EXPECT_EQ(Child<QLineEdit>(view, "txtNodeGroupName")->text(), "Node group 2");
    EXPECT_FALSE(timer->isActive());
    // The made groups, and a real one named like them, have no name panel.
    for (const QModelIndex& group : {view->Model()->index(3, 0), Group(view, "Deleted nodes"), view->Model()->index(20, 0)}) {
        SelectRow(view, group);
        EXPECT_FALSE(panel->isVisibleTo(view)) << view->Model()->GroupName(group).toStdString();
    }

    // Expected option page per type: types 2, 4 and 6 share the DOW page, types 0 and 7 show none.
    const struct {
        int Type;
        const char* Page;
    } pages[] = {{0, ""},           {1, "grpProximityNode"}, {2, "grpDowNode"}, {3, "grpPayNode"},
                 {4, "grpDowNode"}, {5, "grpZEP150"},        {6, "grpDowNode"}, {7, ""}};
    for (const auto& p : pages) {
        view->SelectNodeByNumber(QString("002%1").arg(p.Type));
        EXPECT_EQ(ShownPage(view), p.Page) << "type " << p.Type;
        EXPECT_FALSE(panel->isVisibleTo(view));
        // The timer runs for any selected node, even one with no option page.
        EXPECT_TRUE(timer->isActive()) << "type " << p.Type;
    }
    view->SelectNodeByNumber("0022");
    EXPECT_EQ(Child<QLabel>(view, "lblDowNodeNumber")->text(), "Node number: 0022");
    EXPECT_EQ(Child<QLineEdit>(view, "txtDowNodeName")->text(), "Type 2");
    EXPECT_EQ(Child<QLabel>(view, "lblDowHardware")->text(), "Hardware version: 2");
    EXPECT_EQ(Child<QLabel>(view, "lblDowSoftware")->text(), "Software version: 2");
    // Type 2 is described as "ZEP120 (DOW node)", and both version labels show the stored value 2.
    EXPECT_EQ(Child<QLabel>(view, "lblDowNodeType")->text(), "Node type: ZEP120 (DOW node)");

    // Every second the status line of a clock/data or DOW node follows its record.
    TNodeList& list = w->Workstation().NodeList();
    FindNode(list, "0022")->StatusFlags = 0x21;
    // The record changes directly; only a timer tick carries it to the label, so the check polls
    // rather than reading once.
    EXPECT_TRUE(Eventually([&] { return Child<QLabel>(view, "lblDowNodeStatus")->text() == "Timed open\r\nContinuous open\r\n"; }));
    // Other types keep the status they were selected with.
    view->SelectNodeByNumber("0025");
    FindNode(list, "0025")->StatusFlags = 0x04;
    // Waits for a real tick, up to ten seconds, to prove the ZEP150 label was not refreshed by it.
    QSignalSpy ticks(timer, &QTimer::timeout);
    ASSERT_TRUE(ticks.wait(10000));
    EXPECT_EQ(Child<QLabel>(view, "lblZEP150NodeStatus")->text(), "");
    view->SelectNodeByNumber("0021");
    // Selecting another node and coming back reloads the page from the record, which now carries
    // the new flags.
    view->SelectNodeByNumber("0025");
    EXPECT_EQ(Child<QLabel>(view, "lblZEP150NodeStatus")->text(), "Service open\r\n");

    // An empty or unknown number leaves the selection alone.
    view->SelectNodeByNumber("");
    view->SelectNodeByNumber("ffff");
    // Neither the empty nor the unknown number moved the selection off 0025.
    EXPECT_EQ(view->Model()->Node(view->SelectedRow())->NodeNumber, "0025");
    Tree(view)->selectionModel()->clearSelection();
    view->SelectNodeByNumber("");
    // With the selection cleared first, an empty number selects nothing, the timer is stopped and
    // no page is shown.
    EXPECT_FALSE(view->SelectedRow().isValid());
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(ShownPage(view), "");
}

class NodesEngineTest : public NodesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(NodesEngineTest, GroupRenameStoresTheWholeNameAndShowsTwentyCharacters)
{
    Setup << NodeRow("0010", "Main entrance", 2, 1);
    auto w = Start(GetParam());
    ASSERT_TRUE(w);
    TfrmNodes* view = Open(*w);
    // Longer than 20 characters, with a quote and what looks like a placeholder.
    const QString typed = "Hall \"A\" %2 and the stairs";
    SelectRow(view, Group(view, "Node group 2"));
    Child<QLineEdit>(view, "txtNodeGroupName")->setText(typed);
    Click(view, "cmdSaveGroup");

    EXPECT_EQ(Column("SELECT NGName FROM NodeGroup WHERE NGID = 2"), QStringList{typed});
    // The model shows the first 20 characters: `Hall "A" %2 and the `, trailing space included (5
    // + 4 + 3 + 4 + 4 characters); index(1,0) is group 2.
    EXPECT_EQ(view->Model()->GroupName(view->Model()->index(1, 0)), typed.left(20));
    // The server's group list gets the same cut name; entry 1 is group 2.
    EXPECT_EQ(w->Workstation().ZEPServer()->NodeGroups.at(1).NGName, typed.left(20));
    // Saving hides the name panel.
    EXPECT_FALSE(Child<QWidget>(view, "grpNodeGroup")->isVisibleTo(view));
    // The log keeps the old name and the whole new name.
    EXPECT_EQ(Home.LogMessages("actionlog.log").last(), "Updated nodegroup name: Node group 2 -> " + typed);
    EXPECT_TRUE(Dialogs.Calls.isEmpty());
}

TEST_P(NodesEngineTest, DropsMoveDeleteAndRestoreNodesAndDownloadTheirOptions)
{
    // Group 4 is renamed so a later drop can target a real group carrying the made group's name.
    Setup << "UPDATE NodeGroup SET NGName = \"Ungrouped nodes\" WHERE NGID = 4"
          << NodeRow("0010", "Main entrance", 1, 1, false, {{1, 4}, {3, 0x1A}}) << NodeRow("0011", "Back door", 1, 2)
          << NodeRow("0014", "Old door", 2, 4, true, {{1, 8}, {3, 0x02}, {4, 3}});
    auto w = Start(GetParam());
    ASSERT_TRUE(w);
    TfrmNodes* view = Open(*w);
    TNodeTreeModel* model = view->Model();
    // Kept as a pointer so the checks below see the shared record itself change, or stay
    // unchanged.
    TZEPNode* back = FindNode(w->Workstation().NodeList(), "0011");

    // Only a node dropped onto a group row.
    std::unique_ptr<QMimeData> data(model->mimeData({NodeIndex(view, "0011")}));
    const QModelIndex group2 = Group(view, "Node group 2");
    // A drop is taken only onto a group row (row and column -1 under a group index), in either
    // column.
    EXPECT_TRUE(model->canDropMimeData(data.get(), Qt::MoveAction, -1, -1, group2));
    EXPECT_TRUE(model->canDropMimeData(data.get(), Qt::MoveAction, -1, -1, group2.siblingAtColumn(1)));
    EXPECT_FALSE(model->canDropMimeData(data.get(), Qt::MoveAction, 0, 0, group2)) << "between rows";
    EXPECT_FALSE(model->canDropMimeData(data.get(), Qt::MoveAction, 1, 0, QModelIndex())) << "between groups";
    EXPECT_FALSE(model->canDropMimeData(data.get(), Qt::MoveAction, -1, -1, NodeIndex(view, "0010"))) << "onto a node";
    EXPECT_FALSE(model->canDropMimeData(data.get(), Qt::MoveAction, -1, -1, QModelIndex())) << "onto no row";
    // Group rows produce no drag data, so a group cannot be dragged.
    EXPECT_EQ(model->mimeData({group2}), nullptr) << "a group is not dragged";

    // No to the delete question: nothing changes.
    const QStringList storedBefore = Stored("0011");
    // The scripted answer to the next question; the delete drop asks before changing anything.
    Dialogs.Answers = {TAnswer::No};
    // Drop reports false when the move is refused.
    EXPECT_FALSE(Drop(view, "0011", "Deleted nodes"));
    EXPECT_EQ(DialogTexts(), QStringList{"information: Are you sure you want to delete this node?"});
    EXPECT_EQ(Children(view, "Node group 1"), (QStringList{"0010", "0011"}));
    EXPECT_FALSE(back->Deleted);
    EXPECT_EQ(back->NGID, 1);
    // The stored row is unchanged field for field.
    EXPECT_EQ(Stored("0011"), storedBefore);

    // Yes: marked deleted, kept in its group number, nothing downloaded.
    Dialogs.Answers = {TAnswer::Yes};
    EXPECT_TRUE(Drop(view, "0011", "Deleted nodes"));
    EXPECT_EQ(Children(view, "Node group 1"), QStringList{"0010"});
    // A newly deleted node is listed after the one already there.
    EXPECT_EQ(Children(view, "Deleted nodes"), (QStringList{"0014", "0011"}));
    EXPECT_TRUE(back->Deleted);
    // The stored group stays 1 while the second field turns to 1; the same field reads 0 after the
    // restore below.
    EXPECT_EQ(Stored("0011").mid(0, 2), (QStringList{"1", "1"}));

    // A deleted node dropped on a group comes back there, and its options are downloaded.
    EXPECT_TRUE(Drop(view, "0014", "Node group 3"));
    EXPECT_EQ(Children(view, "Node group 3"), QStringList{"0014"});
    EXPECT_EQ(Stored("0014").mid(0, 2), (QStringList{"3", "0"}));
    const TZEPNode* old = FindNode(w->Workstation().NodeList(), "0014");
    EXPECT_FALSE(old->Deleted);
    EXPECT_EQ(old->NGID, 3);
    // The downloads go out asynchronously, so the test polls until all nine have arrived before
    // comparing.
    ASSERT_TRUE(Eventually([&] { return Downloads().size() == 9; }));
    EXPECT_EQ(Downloads(), (QStringList{"60 00 98 08 00 14 02 02", "60 00 98 08 00 14 03 03", "60 00 98 08 00 14 04 08",
                                        "60 00 98 08 00 14 05 00", "60 00 98 08 00 14 06 03", "60 00 98 08 00 14 07 00",
                                        "60 00 98 08 00 14 08 00", "60 00 98 08 00 14 0a 00", "60 00 98 08 00 14 0c 00"}));

    // A real group named like "Ungrouped nodes" is that group: the node leaves its group.
    Controller.Clear();
    EXPECT_TRUE(Drop(view, "0010", "Ungrouped nodes"));
    EXPECT_EQ(Children(view, "Ungrouped nodes"), QStringList{"0010"}) << "the first group of that name, group 4";
    // The drop follows the group's name rather than its number: the node is stored with group 0.
    EXPECT_EQ(Stored("0010").mid(0, 2), (QStringList{"0", "0"}));
    ASSERT_TRUE(Eventually([&] { return Downloads().size() == 9; }));
    EXPECT_EQ(Downloads().at(1), "60 00 98 08 00 10 03 00");
    // Two dialogs in all, the No and the Yes delete questions; restoring and ungrouping ask
    // nothing.
    EXPECT_EQ(Dialogs.Calls.size(), 2);
}

TEST_F(NodesTest, TheTreeTakesADropOntoAGroupRowOnly)
{
    Setup << NodeRow("0010", "Main entrance", 1, 1) << NodeRow("0011", "Back door", 1, 2);
    auto w = Start();
    ASSERT_TRUE(w);
    TfrmNodes* view = Open(*w);
    // Gives the tree a real size so visualRect returns usable row rectangles.
    view->parentWidget()->resize(800, 600);
    QTreeView* tree = Tree(view);
    // Sends enter, move and drop to the viewport in the order a real drag does, then reports
    // whether the tree accepted the drop.
    auto dropAt = [&](const QString& node, const QPoint& at) {
        SelectRow(view, NodeIndex(view, node));
        std::unique_ptr<QMimeData> data(view->Model()->mimeData({NodeIndex(view, node)}));
        QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tree->viewport(), &enter);
        QDragMoveEvent move(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tree->viewport(), &move);
        QDropEvent drop(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tree->viewport(), &drop);
        return drop.isAccepted();
    };
    const QRect group2 = tree->visualRect(Group(view, "Node group 2"));
    // A point on the group row's top edge counts as a drop between rows, which the tree refuses.
    EXPECT_FALSE(dropAt("0011", group2.topLeft() + QPoint(20, 0))) << "between two group rows";
    EXPECT_FALSE(dropAt("0011", tree->visualRect(NodeIndex(view, "0010")).center())) << "onto a node row";
    EXPECT_EQ(Children(view, "Node group 1"), (QStringList{"0010", "0011"}));
    // The centre of the group row is a drop onto it and is accepted.
    EXPECT_TRUE(dropAt("0011", group2.center()));
    EXPECT_EQ(Children(view, "Node group 1"), QStringList{"0010"});
    EXPECT_EQ(Children(view, "Node group 2"), QStringList{"0011"});
    // The first stored field now holds group 2.
    EXPECT_EQ(Stored("0011").at(0), "2");
}

INSTANTIATE_TEST_SUITE_P(Engines, NodesEngineTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "MySQL" : "Embedded"; });

TEST_F(NodesTest, AFailedDatabaseSaveIsToldAndLeavesRecordAndControllerAlone)
{
    Setup << NodeRow("0010", "Main entrance", 1, 1) << NodeRow("0011", "Back door", 1, 2);
    auto w = Start();
    ASSERT_TRUE(w);
    TfrmNodes* view = Open(*w);
    TZEPNode* node = FindNode(w->Workstation().NodeList(), "0010");
    // The row goes away behind the view's back: the UPDATE changes nothing.
    ASSERT_TRUE(Db().Execute("DELETE FROM Node WHERE NodeNumber = \"0010\""));
    view->SelectNodeByNumber("0010");
    // A copy, so the options can be compared after the failed save.
    const TZEPNode before = *node;
    Child<QLineEdit>(view, "txtProxNodeName")->setText("Renamed");
    Click(view, "cmdSaveProx");
    ASSERT_EQ(Dialogs.Calls.size(), 1);
    EXPECT_EQ(Dialogs.Calls[0].Kind, "error");
    // The error names the node by name and number.
    EXPECT_EQ(Dialogs.Calls[0].Text, "The node could not be saved in the database: Node \"Main entrance\" (0010) no longer exists.");
    EXPECT_EQ(node->NodeName, "Main entrance");
    // The failed save leaves the shared record's name and options as they were.
    EXPECT_EQ(node->NodeOptions, before.NodeOptions);

    // A failed store also refuses the drop: the group is unchanged and the node keeps its row.
    EXPECT_FALSE(Drop(view, "0010", "Node group 2"));
    EXPECT_EQ(node->NGID, 1);
    EXPECT_EQ(Children(view, "Node group 1"), (QStringList{"0010", "0011"}));
    // Flushing first means an empty download list shows nothing was queued, not merely that
    // nothing had been sent yet.
    Flush(*w);
    EXPECT_TRUE(Downloads().isEmpty());
}

TEST_F(NodesTest, LiveCommandsGoToTheSelectedNode)
{
    // 0a1f is valid hexadecimal; 00g1 is not.
    Setup << NodeRow("0a1f", "Gate", 1, 3) << NodeRow("00g1", "Broken", 1, 1);
    auto w = Start();
    ASSERT_TRUE(w);
    TfrmNodes* view = Open(*w);
    view->SelectNodeByNumber("0a1f");
    Click(view, "cmdPayOpenNode");
    Click(view, "cmdPayContinuousOpen");
    Click(view, "cmdPayContinuousReset");
    // The reset button is disabled for this type-3 node.
    EXPECT_FALSE(Child<QPushButton>(view, "cmdPayResetNode")->isEnabled());
    // Commands are sent asynchronously, so the test waits for all three before comparing them in
    // click order.
    ASSERT_TRUE(Eventually([&] { return Controller.Packets(0x46).size() == 3; }));
    EXPECT_EQ(Controller.Packets(0x46), (QStringList{"46 00 90 08 0a 1f 00 00", "46 00 90 09 0a 1f 00 00", "46 00 90 0a 0a 1f 00 00"}));

    // A node number that is not hexadecimal sends nothing and says why.
    view->SelectNodeByNumber("00g1");
    Click(view, "cmdProxOpenNode");
    ASSERT_EQ(Dialogs.Calls.size(), 1);
    EXPECT_EQ(Dialogs.Calls[0].Kind, "error");
    // The error quotes the bad number.
    EXPECT_TRUE(Dialogs.Calls[0].Text.contains("\"00g1\"")) << Dialogs.Calls[0].Text.toStdString();
    Flush(*w);
    // Still the three packets from before: the bad number sent nothing.
    EXPECT_EQ(Controller.Packets(0x46).size(), 3);
}

TEST_F(NodesTest, ToolbarButtonNeedsTheRightAndTheLiveListOpensTheViewAtItsNode)
{
    Setup << NodeRow("0010", "Main entrance", 1, 1) << NodeRow("0011", "Back door", 2, 2);
    // Two rights values per run; only "0FFF" is expected to enable the button.
    for (const char* rights : {"0002", "0FFF"}) {
        Setup << QString("UPDATE Security SET SecurityRights = \"%1\" WHERE SecUsername = \"admin\"").arg(rights);
        auto w = Start();
        ASSERT_TRUE(w);
        // The frame's button, registered again now that it exists.
        auto* button = new QAction("Nodes", &w->Window());
        button->setObjectName("cmdNodes");
        // Starts disabled so the check below shows InstallNodeViews set its state from the right.
        button->setEnabled(false);
        InstallNodeViews(w->Workstation(), *w);
        EXPECT_EQ(button->isEnabled(), QString(rights) == "0FFF") << rights;
        if (!button->isEnabled()) {
            EXPECT_FALSE(w->OpenRegistered("cmdNodes"));
            continue;
        }
        EXPECT_TRUE(w->OpenRegistered("cmdNodes"));
        // A second open must reuse the view, as the count below checks.
        EXPECT_TRUE(w->OpenRegistered("cmdNodes"));
        int open = 0;
        for (QMdiSubWindow* sub : w->ChildViews())
            open += qobject_cast<TfrmNodes*>(sub->widget()) != nullptr;
        EXPECT_EQ(open, 1);
        // Closed, so the live-list steps start with no nodes view open.
        w->ChildViews().last()->close();

        // "&Node properties" of the live list: a new view at the node, then the open one.
        TfrmMutations* live = w->Mutations();
        // The first number opens a new view at 0011; the second reaches the open one and moves it
        // to 0010.
        for (const QString& number : {QString("0011"), QString("0010")}) {
            TMutationRow row;
            row.MutDate = QDateTime::currentDateTime();
            row.NodeNr = number;
            live->AddMutationRow(row);
            live->Flush();
            auto* list = live->findChild<QTreeView*>("VSTMutations");
            list->selectionModel()->select(live->Model()->index(live->Model()->rowCount() - 1, 0),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            // Updated after selecting, so the menu action sees the selected row.
            live->UpdatePopupMenu();
            live->findChild<QAction*>("mnuNode")->trigger();
            auto* view = qobject_cast<TfrmNodes*>(w->FindView(TfrmNodes::staticMetaObject, false));
            ASSERT_NE(view, nullptr);
            EXPECT_EQ(view->Model()->Node(view->SelectedRow())->NodeNumber, number);
            auto* area = w->Window().findChild<QMdiArea*>();
            EXPECT_EQ(area->activeSubWindow()->widget(), view);
            // Makes the live list active again, so the second trigger again starts from the live
            // list.
            area->setActiveSubWindow(live->parentWidget() ? qobject_cast<QMdiSubWindow*>(live->parentWidget()) : nullptr);
        }
        int views = 0;
        for (QMdiSubWindow* sub : w->ChildViews())
            views += qobject_cast<TfrmNodes*>(sub->widget()) != nullptr;
        // Both triggers together leave a single nodes view.
        EXPECT_EQ(views, 1);
    }
}

namespace {
// Walks every ancestor and reports whether any is a T, so parts nested inside composite controls
// are recognised.
template <class T>
bool Within(const QWidget* widget)
{
    for (const QWidget* p = widget->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const T*>(p))
            return true;
    return false;
}
// The text of the label that names the control (its buddy), or empty.
QString LabelOf(QWidget* widget)
{
    // Only the first label relation is read; with none the loop does not run and an empty string
    // is returned.
    for (const auto& [label, relation] : QAccessible::queryAccessibleInterface(widget)->relations(QAccessible::Label))
        return label->text(QAccessible::Name);
    return {};
}
} // namespace

TEST_F(NodesTest, EveryControlOfTheViewAndItsPagesHasAnAccessibleName)
{
    Setup << NodeRow("0010", "Main entrance", 1, 5);
    auto w = Start();
    ASSERT_TRUE(w);
    TfrmNodes* view = Open(*w);
    int controls = 0;
    // Every widget under the view is checked, including those on pages that are hidden.
    for (QWidget* widget : view->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
                             qobject_cast<QComboBox*>(widget) || qobject_cast<QAbstractSpinBox*>(widget) ||
                             qobject_cast<QAbstractItemView*>(widget) || qobject_cast<QTabWidget*>(widget);
        // Parts of composite controls are named by the control.
        if (!control || qobject_cast<QHeaderView*>(widget) || Within<QAbstractSpinBox>(widget) || Within<QComboBox>(widget) ||
            Within<QTabBar>(widget))
            continue;
        ++controls;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(accessible, nullptr) << widget->objectName().toStdString();
        EXPECT_FALSE(accessible->text(QAccessible::Name).trimmed().isEmpty()) << widget->objectName().toStdString();
        // A list box's name is the entry it shows: its label comes with it as a relation.
        if (qobject_cast<QComboBox*>(widget)) {
            EXPECT_FALSE(LabelOf(widget).isEmpty()) << widget->objectName().toStdString();
            EXPECT_FALSE(widget->accessibleName().isEmpty()) << widget->objectName().toStdString();
        }
    }
    // More than 100 named controls: the four option pages and the tree.
    EXPECT_GT(controls, 4 * 25) << "the four pages and the tree";
    EXPECT_EQ(QAccessible::queryAccessibleInterface(Child<QSpinBox>(view, "udZEP150NodeAPBMinute"))->text(QAccessible::Name), "Minutes");
    EXPECT_EQ(LabelOf(Child<QComboBox>(view, "cboZEP150ListenNode")), "Reageer op node:");
    // The line edit's name is its label's text, colon included.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(Child<QLineEdit>(view, "txtZEP150NodeName"))->text(QAccessible::Name),
              "Node name:");
}
