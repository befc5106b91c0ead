// The road of one card holder with the controller simulator: enrolled at its enrolment reader,
// saved in the editor, admitted at a node, deleted in the list, refused at the node.
#include "cardholderfixture.h"

#include "zepsim/simtestutil.h"

#include "events/mutationrow.h"
#include "views/monitor/frmmutations.h"
#include "views/monitor/mutationlistmodel.h"

#include <QLineEdit>
#include <QTreeView>

using CardHolderSimTest = CardHolderTest;

TEST_F(CardHolderSimTest, EnrolledCardIsGrantedAndRefusedOnceDeleted)
{
    TSimProcess sim({"--tcp", "127.0.0.1:0", "--nodes", "002a"});
    ASSERT_NE(sim.Port(), 0);
    // Node 002a is known in node group 1; access group 1 may pass node group 1 at any time.
    Setup << LocalNode("002a", "Door", 0);
    sim.Command("node option 002a 3 1");
    sim.Command("rule 1 1 1 0");

    auto w = Start(false, sim.Port());
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->OpenRegistered("cmdCardHolders"));
    auto* list = qobject_cast<TfrmCardHolders*>(w->ChildViews().last()->widget());
    ASSERT_NE(list, nullptr);
    Click(list, "cmdCardHoldersNew");
    ASSERT_EQ(Editors(*w).size(), 1);
    TfrmCardHolder* editor = Editors(*w).first();

    sim.Command("enrol 0a1b2c3d");
    ASSERT_TRUE(Eventually([&] { return StatusOf(editor) == "OK"; })) << StatusOf(editor).toStdString();
    EXPECT_EQ(Child<QLabel>(editor, "lblCardNumberVal")->text(), "0A1B2C3D");
    Child<QLineEdit>(editor, "txtCardHolder")->setText("Anna");
    Click(editor, "cmdOK");
    ASSERT_TRUE(Eventually([&] { return Editors(*w).isEmpty(); }));
    ASSERT_EQ(list->Model()->rowCount(), 1);
    EXPECT_TRUE(Eventually([&] { return sim.Dump("cards").contains("card 0a1b2c3d group 1 until - credit 0"); }))
        << sim.Dump("cards").join('\n').toStdString();

    // The access events of the live list (node reports left out).
    auto events = [&] {
        QList<const TMutationRow*> rows;
        for (int r = 0; r < w->Mutations()->Model()->rowCount(); ++r)
            if (w->Mutations()->Model()->Row(r)->MutType != 0)
                rows << w->Mutations()->Model()->Row(r);
        return rows;
    };
    sim.Command("present 0a1b2c3d 002a in");
    ASSERT_TRUE(Eventually([&] { return events().size() == 1; }));
    EXPECT_EQ(events().at(0)->MutType, MutGranted);

    auto* view = list->findChild<QTreeView*>("VSTCardHolders");
    view->selectionModel()->select(list->Model()->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    Dialogs.Answers = {TAnswer::Yes};
    Child<QAction>(list, "mnuDelete")->trigger();
    EXPECT_EQ(list->Model()->rowCount(), 0);
    EXPECT_TRUE(Eventually([&] { return sim.Dump("cards").isEmpty(); })) << sim.Dump("cards").join('\n').toStdString();

    sim.Command("present 0a1b2c3d 002a in");
    ASSERT_TRUE(Eventually([&] { return events().size() == 2; }));
    EXPECT_EQ(events().at(1)->MutType, MutNoAccess);
    EXPECT_EQ(events().at(1)->MutReason, 1);
    EXPECT_EQ(events().at(1)->MutText, "No access");
    EXPECT_EQ(Column("SELECT MutReason FROM Mutations WHERE CardNumber = \"0a1b2c3d\" ORDER BY MutDate"), (QStringList{"0", "1"}));
}
