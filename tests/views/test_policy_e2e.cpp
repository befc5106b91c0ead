// The access policy with the controller simulator: an access profile and a group rule made in
// the views and uploaded decide at the node; a timed-open profile opens a door by itself.
#include "policyfixture.h"

#include "zepsim/simtestutil.h"

#include "events/mutationrow.h"
#include "views/monitor/frmmutations.h"
#include "views/monitor/mutationlistmodel.h"

#include <QCheckBox>

using PolicySimTest = PolicyTest;

namespace {
// The access events of the live list (node reports left out).
QList<const TMutationRow*> Events(TTestStation& w)
{
    QList<const TMutationRow*> rows;
    for (int r = 0; r < w.Mutations()->Model()->rowCount(); ++r)
        if (w.Mutations()->Model()->Row(r)->MutType != 0)
            rows << w.Mutations()->Model()->Row(r);
    return rows;
}
// The simulator's rules and profiles in one text, hexadecimal digits in capitals.
QString Rules(TSimProcess& sim)
{
    return sim.Dump("rules").join('\n').toUpper();
}
} // namespace

TEST_F(PolicySimTest, OfficeHoursAndAntiPassbackDecideAtTheNodeAndATimedOpenProfileOpensTheDoor)
{
    TSimProcess sim({"--tcp", "127.0.0.1:0", "--nodes", "002a"});
    ASSERT_NE(sim.Port(), 0);
    // Node 002a in node group 1; card 0a1b2c3d in access group 1, which has no rule yet.
    Setup << LocalNode("002a", "Door", 0) << Holder(0, 1, "0a1b2c3d", "Anna");
    sim.Command("node option 002a 3 1");
    sim.Command("card add 0a1b2c3d 1");
    auto w = Start(false, sim.Port());
    ASSERT_TRUE(w);

    // Access profile 1 becomes "office hours", Monday to Friday 08:00 to 17:30.
    auto* profiles = OpenByButton<TfrmTimeProfiles>(*w, "cmdTimeProfiles");
    ASSERT_NE(profiles, nullptr);
    const TTabControls access = TimeProfileTab(profiles, "Access");
    SelectRows(access.Profiles, {0});
    access.Name->setText("office hours");
    AddWindow(access, QTime(8, 0), QTime(17, 30), {0, 1, 2, 3, 4});
    Click(profiles, "cmdSaveAccessProfiles");

    // Access group 1 may pass node group 1 during office hours.
    auto* groups = OpenByButton<TfrmAccessGroups>(*w, "cmdAccessGroups");
    ASSERT_NE(groups, nullptr);
    SelectRows(groups->findChild<QTreeWidget*>("VSTAccessgroups"), {0});
    groups->findChild<QComboBox*>("cboNodeGroup")->setCurrentIndex(0);
    auto* profile = groups->findChild<QComboBox*>("cboAccessProfile");
    EXPECT_EQ(profile->itemText(1), "office hours");
    profile->setCurrentIndex(1);
    Click(groups, "cmdAGRuleAdd");
    Click(groups, "cmdSaveAG");
    EXPECT_EQ(DialogTexts(), (QStringList{"information: Saved all access profiles", "information: Saved all access groups"}));
    ASSERT_TRUE(Eventually([&] { return Rules(sim).contains("RULE 1 1 NODEGROUP 1 PROFILE 1 OPTIONS 00"); }))
        << Rules(sim).toStdString();
    EXPECT_TRUE(Rules(sim).contains("\nPROFILE 1 080017301F")) << Rules(sim).toStdString();

    // 1 January 2024 is a Monday.
    const struct {
        const char* Clock;
        uint8_t Type;
        uint8_t Reason;
    } presented[] = {
        {"2024-01-01 10:00", MutGranted, 0},
        {"2024-01-01 18:00", MutNoAccess, 4}, // after office hours
        {"2024-01-06 10:00", MutNoAccess, 4}, // Saturday
        {"2024-01-05 17:30", MutGranted, 0},  // the last minute of the window
    };
    int count = 0;
    for (const auto& p : presented) {
        sim.Command(QString("clock %1").arg(p.Clock));
        sim.Command("present 0a1b2c3d 002a in");
        ASSERT_TRUE(Eventually([&] { return Events(*w).size() == count + 1; })) << p.Clock;
        const TMutationRow* row = Events(*w).at(count++);
        EXPECT_EQ(row->MutType, p.Type) << p.Clock;
        EXPECT_EQ(row->MutReason, p.Reason) << p.Clock;
        if (p.Reason == 4) {
            EXPECT_EQ(row->AlertText, "Accessprofile not active");
        }
    }

    // Anti-passback on the rule: out and in pass, a second in is refused.
    SelectRows(groups->findChild<QTreeWidget*>("lstAGRules"), {0});
    groups->findChild<QCheckBox*>("chkAGAPB")->setChecked(true);
    Click(groups, "cmdAGRuleAdd");
    Click(groups, "cmdSaveAG");
    ASSERT_TRUE(Eventually([&] { return Rules(sim).contains("RULE 1 1 NODEGROUP 1 PROFILE 1 OPTIONS 01"); }))
        << Rules(sim).toStdString();
    sim.Command("clock 2024-01-02 09:00");
    for (const char* direction : {"out", "in", "in"}) {
        sim.Command(QString("present 0a1b2c3d 002a %1").arg(direction));
        ASSERT_TRUE(Eventually([&] { return Events(*w).size() == count + 1; })) << direction;
        ++count;
    }
    EXPECT_EQ(Events(*w).at(count - 2)->MutType, MutGranted);
    EXPECT_EQ(Events(*w).at(count - 1)->MutType, MutNoAccess);
    EXPECT_EQ(Events(*w).at(count - 1)->MutReason, 5);
    EXPECT_EQ(Events(*w).at(count - 1)->AlertText, "Antipassback active");

    // Timed-open profile 1, 08:00 to 08:05 every day, bound to the node: closed a moment
    // before the window, open once it starts.
    auto* pages = profiles->findChild<QTabWidget*>("PageControl");
    pages->setCurrentIndex(1);
    const TTabControls open = TimeProfileTab(profiles, "TimedOpen");
    SelectRows(open.Profiles, {0});
    AddWindow(open, QTime(8, 0), QTime(8, 5), {0, 1, 2, 3, 4, 5, 6});
    Click(profiles, "cmdSaveTimedOpenProfiles");
    ASSERT_TRUE(Eventually([&] { return Rules(sim).contains("OPENPROFILE 1 080008057F"); }))
        << Rules(sim).toStdString();
    sim.Command("clock 2024-01-03 07:59:58");
    sim.Command("node option 002a 5 1");
    // The door's timed-open bit in the simulator's node table.
    auto timedOpen = [&] {
        for (const QString& line : sim.Dump("nodes"))
            if (line.startsWith("node 002a "))
                return (line.section(' ', 7, 7).toInt(nullptr, 16) & 0x01) != 0;
        return false;
    };
    EXPECT_FALSE(timedOpen());
    ASSERT_TRUE(Eventually([&] { return timedOpen(); }, 15000)) << sim.Dump("nodes").join('\n').toStdString();
    // The node's report of its timed open reaches the workstation.
    EXPECT_TRUE(Eventually([&] {
        for (const TZEPNode& node : w->Workstation().NodeList())
            if (node.NodeNumber == "002a")
                return (node.StatusFlags & 0x01) != 0;
        return false;
    }));
}
