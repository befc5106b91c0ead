// The nodes view with the controller simulator: options saved in the view reach the node, and
// "Open now" opens its door, which the live list then reports.
#include "nodesfixture.h"

#include "zepsim/simtestutil.h"

#include "events/mutationrow.h"
#include "views/monitor/frmmutations.h"
#include "views/monitor/mutationlistmodel.h"

using NodesSimTest = NodesTest;

TEST_F(NodesSimTest, SavedOptionsReachTheNodeAndOpenNowOpensItsDoor)
{
    TSimProcess sim({"--tcp", "127.0.0.1:0", "--nodes", "002a:5:7,0a1f:2"});
    ASSERT_NE(sim.Port(), 0);
    Setup << NodeRow("002a", "Door", 1, 5, false, {}, 7) << NodeRow("0a1f", "Hall", 1, 2);
    auto w = Start(false, sim.Port());
    ASSERT_TRUE(w);
    TfrmNodes* view = Open(*w);
    view->SelectNodeByNumber("002a");

    // Relay 2 s, anti-passback 10 minutes, open on fire, listening to the hall.
    Child<QComboBox>(view, "cboZEP150NodeRelaisTime")->setCurrentIndex(7);
    Child<QSpinBox>(view, "udZEP150NodeAPBMinute")->setValue(10);
    Child<QCheckBox>(view, "chkZEP150NodeFireOpen")->setChecked(true);
    auto* listen = Child<QComboBox>(view, "cboZEP150ListenNode");
    listen->setCurrentIndex(listen->findText("Hall (0a1f)"));
    Click(view, "cmdSaveZEP150");
    EXPECT_TRUE(Dialogs.Calls.isEmpty()) << DialogTexts().join('\n').toStdString();
    // Option indices of the download: 2 = NodeOption3, 3 = node group, 4 = relay, 6 = read
    // contact, 7 and 8 = anti-passback (300 units), 128 and 129 = the listen node.
    const QString options = "options 2=2,3=1,4=8,6=1,7=1,8=44,128=10,129=31 ";
    EXPECT_TRUE(Eventually([&] {
        const QStringList nodes = sim.Dump("nodes");
        return !nodes.isEmpty() && nodes.first().startsWith("node 002a type 5 software 7 ") && nodes.first().contains(options);
    })) << sim.Dump("nodes").join('\n').toStdString();

    // The door opens: the node reports it and the live list shows it at the node.
    Click(view, "cmdZEP150OpenNode");
    auto doorOpen = [&] {
        TMutationListModel* rows = w->Mutations()->Model();
        for (int r = 0; r < rows->rowCount(); ++r)
            if (rows->Row(r)->MutText == "Door open" && rows->Row(r)->NodeNr == "002a" && rows->Row(r)->NodeText == "Door")
                return true;
        return false;
    };
    EXPECT_TRUE(Eventually(doorOpen));
}
