/*
 * Tests the access groups view against the workstation's server model, the database and the test's
 * controller. Rule edits change the group record in the server model at once and reach neither the
 * database nor the controller. The save button writes every group to the database and, while the
 * link is up, uploads each group as packets of type 0x58. A transfer moves card holders from one
 * group to another in the database. Helpers find the view's lists and set the rule controls as an
 * operator would, with SetRule's combo entries counted from zero.
 */
#include "policyfixture.h"

#include <QCheckBox>

using AccessGroupsTest = PolicyTest;

namespace {
QTreeWidget* Groups(TfrmAccessGroups* view) { return view->findChild<QTreeWidget*>("VSTAccessgroups"); }
QTreeWidget* Rules(TfrmAccessGroups* view) { return view->findChild<QTreeWidget*>("lstAGRules"); }
QCheckBox* Box(TfrmAccessGroups* view, const char* name) { return view->findChild<QCheckBox*>(name); }
// Tries a label first and otherwise reads a button's text, so one helper covers both lblAGUsedBy
// and cmdAGRuleAdd.
QString Text(QWidget* view, const char* name)
{
    if (auto* label = view->findChild<QLabel*>(name))
        return label->text();
    return view->findChild<QAbstractButton*>(name)->text();
}
// Sets the rule controls as the operator would.
void SetRule(TfrmAccessGroups* view, int nodeGroupEntry, int profileEntry, bool apb, bool absolute = false, bool apbOut = false,
             bool noOut = false)
{
    // Combo entries are positions, not codes: node group entry 1 is node group 2, as the row texts
    // below show.
    view->findChild<QComboBox*>("cboNodeGroup")->setCurrentIndex(nodeGroupEntry);
    view->findChild<QComboBox*>("cboAccessProfile")->setCurrentIndex(profileEntry);
    // APB is set before its detail boxes, because clearing APB also clears and disables them.
    Box(view, "chkAGAPB")->setChecked(apb);
    Box(view, "chkAGAPBAbsolute")->setChecked(absolute);
    Box(view, "chkAGAPBOut")->setChecked(apbOut);
    Box(view, "chkAGNoOutRestriction")->setChecked(noOut);
}
} // namespace

TEST_F(AccessGroupsTest, RulesAreEditedWithinTheLimitAndWrittenBackToTheGroup)
{
    // Group 2 starts with two stored rules; the second has node group 0 and profile 0, which shows
    // how a zero node group is listed.
    Setup << "INSERT INTO AGRules (AGID, NGID, ProfileID, AGOptions1) VALUES(2, 3, 1, 9)"
          << "INSERT INTO AGRules (AGID, NGID, ProfileID, AGOptions1) VALUES(2, 0, 0, 0)";
    auto w = Start();
    ASSERT_TRUE(w);
    auto* view = OpenByButton<TfrmAccessGroups>(*w, "cmdAccessGroups");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->windowTitle(), "ZEP Access groups");
    EXPECT_EQ(ControlsWithoutAccessibleName(view), QStringList{});
    // All 20 groups are listed even though only group 2 has stored rules. The 26 profile entries
    // are "Always" plus profiles 1 to 25.
    EXPECT_EQ(Groups(view)->topLevelItemCount(), 20);
    EXPECT_TRUE(view->findChild<QWidget*>("pnlAGInfo")->isHidden());
    EXPECT_FALSE(Box(view, "chkAGAPBAbsolute")->isEnabled());
    EXPECT_EQ(view->findChild<QComboBox*>("cboAccessProfile")->itemText(0), "Always");
    EXPECT_EQ(view->findChild<QComboBox*>("cboAccessProfile")->count(), 26);

    // The stored rules, with the codes in the hidden columns; node group 0 is shown as a number.
    SelectRows(Groups(view), {1});
    EXPECT_FALSE(view->findChild<QWidget*>("pnlAGInfo")->isHidden());
    EXPECT_EQ(Text(view, "lblAccessGroupID"), "Access group ID: 2");
    // Row columns are the rule number, node group text, profile text and options text, then the
    // hidden NGID, ProfileID and AGOptions1; options 9 reads as "No out res.,APB".
    EXPECT_EQ(Rows(Rules(view)), (QStringList{"1|Node group 3|Access profile 1|No out res.,APB|3|1|9", "2|0|Always|-|0|0|0"}));

    // Node group entry 2, "Always", anti-passback absolute.
    SetRule(view, 1, 0, true, true);
    Click(view, "cmdAGRuleAdd");
    // The option bits, taken from the rows here and below, are APB 1, Absolute 2, out 4 and no-out
    // restriction 8; APB plus Absolute gives 3.
    EXPECT_EQ(Rows(Rules(view)).last(), "3|Node group 2|Always|APB (Absolute)|2|0|3");
    // The server model's groups are indexed from zero, so index 1 is AGID 2.
    TAccessGroup& group = Server(*w).AccessGroups[1];
    ASSERT_EQ(group.Rules.size(), 3);
    EXPECT_EQ(group.Rules[2].AGID, 2);
    EXPECT_EQ(group.Rules[2].NGID, 2);
    EXPECT_EQ(group.Rules[2].ProfileID, 0);
    EXPECT_EQ(group.Rules[2].AGOptions1, 3);
    // Every rule change is written to the action log at once, with the group's name and ID.
    EXPECT_EQ(ActionLog().last(), "Changed accessgroup Access Group 2 (2)");

    // Switching anti-passback off takes its details with it.
    Box(view, "chkAGAPBOut")->setChecked(true);
    // Clearing APB unchecks and disables both Absolute and the out box, even though the out box
    // was just checked.
    Box(view, "chkAGAPB")->setChecked(false);
    EXPECT_FALSE(Box(view, "chkAGAPBAbsolute")->isChecked());
    EXPECT_FALSE(Box(view, "chkAGAPBAbsolute")->isEnabled());
    EXPECT_FALSE(Box(view, "chkAGAPBOut")->isChecked());
    EXPECT_FALSE(Box(view, "chkAGAPBOut")->isEnabled());

    // One selected rule is shown in the controls and edited by the button.
    SelectRows(Rules(view), {0});
    // With exactly one rule selected, the button becomes Edit and the controls load that rule.
    // Node group 3 is entry 2 and profile 1 is entry 1, and options 9 sets APB and no-out
    // restriction but not Absolute.
    EXPECT_EQ(Text(view, "cmdAGRuleAdd"), "Edit rule");
    EXPECT_EQ(view->findChild<QComboBox*>("cboNodeGroup")->currentIndex(), 2);
    EXPECT_EQ(view->findChild<QComboBox*>("cboAccessProfile")->currentIndex(), 1);
    EXPECT_TRUE(Box(view, "chkAGAPB")->isChecked());
    EXPECT_TRUE(Box(view, "chkAGAPBAbsolute")->isEnabled());
    EXPECT_FALSE(Box(view, "chkAGAPBAbsolute")->isChecked());
    EXPECT_TRUE(Box(view, "chkAGNoOutRestriction")->isChecked());
    SelectRows(Rules(view), {0, 1});
    // Two selected rules cannot be edited, so the button goes back to adding.
    EXPECT_EQ(Text(view, "cmdAGRuleAdd"), "Add rule");

    // Up to 20 rules; the 21st is refused, an edit of a full group still works.
    Rules(view)->clearSelection();
    SetRule(view, 4, 2, false, false, false, true);
    // Adding the same settings until there are 20 rows raises no dialog; the limit is checked only
    // on the 21st add.
    while (Rules(view)->topLevelItemCount() < 20)
        Click(view, "cmdAGRuleAdd");
    EXPECT_EQ(Dialogs.Calls.size(), 0);
    Click(view, "cmdAGRuleAdd");
    // The refused add leaves the model at 20 rules.
    EXPECT_EQ(DialogTexts(), QStringList{"information: The maximum number of rules for this group has been reached!"});
    EXPECT_EQ(group.Rules.size(), 20);
    SelectRows(Rules(view), {19});
    // Editing the 20th rule of a full group is allowed. Entry 0 is node group 1 and entry 25 is
    // profile 25, and APB with the out flag gives 1 + 4 = 5.
    SetRule(view, 0, 25, true, false, true);
    Click(view, "cmdAGRuleAdd");
    EXPECT_EQ(Rows(Rules(view)).last(), "20|Node group 1|Access profile 25|APB (No out res.)|1|25|5");
    EXPECT_EQ(group.Rules.size(), 20);
    EXPECT_EQ(group.Rules[19].ProfileID, 25);
    // After an edit the selection is cleared and the button is back to Add.
    EXPECT_TRUE(Rules(view)->selectedItems().isEmpty());
    EXPECT_EQ(Text(view, "cmdAGRuleAdd"), "Add rule");

    // Removing rules 2 and 3 of five renumbers the rest.
    SelectRows(Rules(view), {});
    // Rows are removed from the end, one selected row at a time, until five remain with NGIDs 3,
    // 0, 2, 5 and 5.
    while (Rules(view)->topLevelItemCount() > 5) {
        SelectRows(Rules(view), {Rules(view)->topLevelItemCount() - 1});
        Click(view, "cmdAGRuleRemove");
    }
    SelectRows(Rules(view), {1, 2});
    // Removing indices 1 and 2 leaves NGIDs 3, 5 and 5, and the rules are renumbered 1 to 3.
    Click(view, "cmdAGRuleRemove");
    QStringList numbers;
    for (const QString& row : Rows(Rules(view)))
        numbers << row.section('|', 0, 0) + ":" + row.section('|', 4, 4);
    EXPECT_EQ(numbers, (QStringList{"1:3", "2:5", "3:5"}));
    ASSERT_EQ(group.Rules.size(), 3);
    EXPECT_EQ(group.Rules[0].NGID, 3);
    EXPECT_EQ(group.Rules[1].NGID, 5);

    // Nothing went to the database or the controller.
    EXPECT_EQ(Column("SELECT COUNT(*) FROM AGRules WHERE AGID = 2"), QStringList{"2"});
    // The database still holds the two seeded rules and no 0x58 packet went out, because edits are
    // only written by Save.
    EXPECT_EQ(Controller.Packets(0x58), QStringList{});

    // Another group, and back: the edits live in the model's record until they are saved.
    SelectRows(Groups(view), {0});
    // Group 1 has no rules. Back on group 2, the three edited rules come from the model, not the
    // two stored ones.
    EXPECT_EQ(Rows(Rules(view)), QStringList{});
    SelectRows(Groups(view), {1});
    EXPECT_EQ(Rules(view)->topLevelItemCount(), 3);
}

class AccessGroupsEngineTest : public PolicyTest, public ::testing::WithParamInterface<bool> {};

// The instantiation below runs this test on both the embedded and the MySQL engine.
TEST_P(AccessGroupsEngineTest, SaveStoresEveryGroupAndUploadsItByteForByte)
{
    auto w = Start(GetParam());
    ASSERT_TRUE(w);
    auto* view = OpenByButton<TfrmAccessGroups>(*w, "cmdAccessGroups");
    ASSERT_NE(view, nullptr);
    auto* name = view->findChild<QLineEdit*>("txtAccessGroupName");

    // Group 3: a name with quotes and a backslash, typed longer than 20 characters; three rules.
    SelectRows(Groups(view), {2});
    // The name is cut to 20 characters in the model and in the list, and the quotes and backslash
    // must come back unchanged from the database.
    name->setText(R"(Night "shift" \ staff of the garage)");
    EXPECT_EQ(Server(*w).AccessGroups[2].AGName, R"(Night "shift" \ staf)");
    EXPECT_EQ(Groups(view)->topLevelItem(2)->text(0), R"(Night "shift" \ staf)");
    SetRule(view, 0, 0, false);
    Click(view, "cmdAGRuleAdd");
    // Entry 1 is node group 2 with profile 3; APB, Absolute and out give 1 + 2 + 4 = 7.
    SetRule(view, 1, 3, true, true, true);
    Click(view, "cmdAGRuleAdd");
    // Entry 19 is node group 20, which is hex 14 in the packets, and profile 25 is hex 19; the
    // no-out restriction alone gives 8.
    SetRule(view, 19, 25, false, false, false, true);
    Click(view, "cmdAGRuleAdd");

    Click(view, "cmdSaveAG");
    EXPECT_EQ(DialogTexts(), QStringList{"information: Saved all access groups"});
    // The save button stays enabled after a save.
    EXPECT_TRUE(view->findChild<QWidget*>("cmdSaveAG")->isEnabled());
    EXPECT_EQ(Column("SELECT AGName FROM AccessGroup WHERE AGID = 3"), QStringList{R"(Night "shift" \ staf)"});
    // Ordered by NGID, the rule from entry 0 comes first as node group 1 with options 0.
    EXPECT_EQ(Column("SELECT NGID FROM AGRules WHERE AGID = 3 ORDER BY NGID"), (QStringList{"1", "2", "20"}));
    EXPECT_EQ(Column("SELECT AGOptions1 FROM AGRules WHERE AGID = 3 ORDER BY NGID"), (QStringList{"0", "7", "8"}));

    // Every group costs 20 packets, its rules first, then its empty slots.
    const QStringList packets = WaitForPackets(0x58, 400);
    ASSERT_EQ(packets.size(), 400);
    // Group 3's packets start at 2 x 20 = 40. Each packet holds the type, group, slot, node group,
    // profile and options, then two zero bytes. Slot 4 is the first empty slot, with zeros after
    // the slot number.
    EXPECT_EQ(packets.mid(40, 4), (QStringList{"58 03 01 01 00 00 00 00", "58 03 02 02 03 07 00 00",
                                                "58 03 03 14 19 08 00 00", "58 03 04 00 00 00 00 00"}));
    // Index 59 is group 3's last slot, 0x14 = 20.
    EXPECT_EQ(packets.at(59), "58 03 14 00 00 00 00 00");
    EXPECT_EQ(packets.at(0), "58 01 01 00 00 00 00 00");
    // The last packet is slot 20 of group 20: groups go out in order, and slots in order within
    // each group.
    EXPECT_EQ(packets.at(399), "58 14 14 00 00 00 00 00");
    const QStringList log = ActionLog();
    // The database save is logged before the upload.
    EXPECT_EQ(log.mid(log.size() - 2), (QStringList{"Saved accessgroups to database", "Saved accessgroups to ZEP"}));
}

INSTANTIATE_TEST_SUITE_P(Engines, AccessGroupsEngineTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "MySQL" : "Embedded"; });

TEST_F(AccessGroupsTest, WithoutControllerOnlyTheDatabaseIsWrittenAndAFailedSaveIsNoSuccess)
{
    auto w = Start();
    ASSERT_TRUE(w);
    auto* view = OpenByButton<TfrmAccessGroups>(*w, "cmdAccessGroups");
    ASSERT_NE(view, nullptr);
    // The controller closes its side; waiting for the disconnect makes sure the save below sees
    // the link as down.
    Controller.Vanish();
    ASSERT_TRUE(Eventually([&] { return !w->Workstation().Link()->IsConnected(); }));
    SelectRows(Groups(view), {0});
    view->findChild<QLineEdit*>("txtAccessGroupName")->setText("Visitors");
    Click(view, "cmdSaveAG");
    // The no-link warning comes before the success message, and the database is still written.
    EXPECT_EQ(DialogTexts(), (QStringList{"warning: There is no connection with the ZEP server, groups are only saved into the database!",
                                          "information: Saved all access groups"}));
    EXPECT_EQ(Column("SELECT AGName FROM AccessGroup WHERE AGID = 1"), QStringList{"Visitors"});
    EXPECT_EQ(Controller.Packets(0x58), QStringList{});

    // A database that does not take the groups is reported, not called a success.
    Dialogs.Calls.clear();
    // Dropping AGRules makes the database save fail; the error is the second of the two dialogs.
    ASSERT_TRUE(Db().ExecuteAny("DROP TABLE AGRules"));
    Click(view, "cmdSaveAG");
    ASSERT_EQ(Dialogs.Calls.size(), 2);
    EXPECT_EQ(Dialogs.Calls.at(1).Kind, "error");
    EXPECT_TRUE(Dialogs.Calls.at(1).Text.startsWith("The access groups were not saved to the database: ")) << Dialogs.Calls.at(1).Text.toStdString();
    // Disconnecting the program's own connector, not the test's, produces the separate message for
    // a closed connection.
    w->Workstation().DBConnector()->Disconnect();
    Dialogs.Calls.clear();
    Click(view, "cmdSaveAG");
    EXPECT_EQ(DialogTexts().last(), "error: The access groups were not saved to the database: the database is not connected");
}

TEST_F(AccessGroupsTest, TransferMovesEveryCardHolderOfTheGroup)
{
    // Group 1 has two live holders and one deleted holder; group 4 has only a deleted one.
    Setup << Holder(0, 1, "00000001", "Anna") << Holder(0, 1, "00000002", "Bram") << Holder(0, 1, "00000003", "Gone", 1)
          << Holder(0, 4, "00000004", "Also gone", 1);
    auto w = Start();
    ASSERT_TRUE(w);
    auto* view = OpenByButton<TfrmAccessGroups>(*w, "cmdAccessGroups");
    ASSERT_NE(view, nullptr);
    auto* target = view->findChild<QComboBox*>("cboNewAccessGroup");
    EXPECT_EQ(target->currentIndex(), 0);
    EXPECT_EQ(target->count(), 20);

    // Only deleted card holders: the count 0, no transfer.
    SelectRows(Groups(view), {3});
    // Deleted holders are not counted, so a group with only deleted holders shows 0 and cannot be
    // transferred.
    EXPECT_EQ(Text(view, "lblAGUsedBy"), "This group is being used by 0 cardholders.");
    EXPECT_FALSE(view->findChild<QWidget*>("cmdTransferToOtherGroup")->isEnabled());
    EXPECT_FALSE(target->isEnabled());

    SelectRows(Groups(view), {0});
    EXPECT_EQ(Text(view, "lblAGUsedBy"), "This group is being used by 2 cardholders.");
    EXPECT_TRUE(view->findChild<QWidget*>("cmdTransferToOtherGroup")->isEnabled());
    EXPECT_TRUE(target->isEnabled());
    target->setCurrentIndex(2);
    // The scripted No declines the confirmation, so nothing moves.
    Dialogs.Answers = {TAnswer::No};
    Click(view, "cmdTransferToOtherGroup");
    EXPECT_EQ(DialogTexts(), QStringList{"confirmation: Are you sure you want to move all cardholders of this group to accessgroup \"Access Group 3\"?"});
    EXPECT_EQ(Column("SELECT AGID FROM CardHolders WHERE AGID = 3"), QStringList{});

    // Three rows change at once, and that is the transfer's success.
    Click(view, "cmdTransferToOtherGroup");
    // This time the confirmation goes through, and the deleted holder moves too: three rows, not
    // the two that were counted.
    EXPECT_EQ(Column("SELECT CardNumber FROM CardHolders WHERE AGID = 3 ORDER BY CardNumber"),
              (QStringList{"00000001", "00000002", "00000003"}));
    EXPECT_EQ(ActionLog().last(), "Transfered cardholders Access Group 1 -> Access Group 3");
    // The count is refreshed after the transfer.
    EXPECT_EQ(Text(view, "lblAGUsedBy"), "This group is being used by 0 cardholders.");
    EXPECT_FALSE(view->findChild<QWidget*>("cmdTransferToOtherGroup")->isEnabled());

    // A count that cannot be made leaves the text empty and the transfer off.
    ASSERT_TRUE(Db().ExecuteAny("DROP TABLE CardHolders"));
    // With CardHolders dropped the count query fails, so the label is empty and the transfer stays
    // disabled.
    SelectRows(Groups(view), {2});
    EXPECT_EQ(Text(view, "lblAGUsedBy"), "");
    EXPECT_FALSE(view->findChild<QWidget*>("cmdTransferToOtherGroup")->isEnabled());
}

TEST_F(AccessGroupsTest, ToolbarButtonsFollowTheOperatorsRights)
{
    // Time profiles only: the access groups button opens nothing.
    Setup << QString("INSERT INTO Security (SecurityTitle, SecurityRights, SecUsername, SecPassword) "
                     "VALUES (\"Planner\", \"0020\", \"planner\", \"%1\")")
                 .arg(HashPassword("pw"));
    // The planner row is seeded before the login; its rights "0020" open time profiles but not
    // access groups, as the last two checks show.
    auto w = Start();
    ASSERT_TRUE(w);
    EXPECT_NE(OpenByButton<TfrmAccessGroups>(*w, "cmdAccessGroups"), nullptr);
    EXPECT_NE(OpenByButton<TfrmTimeProfiles>(*w, "cmdTimeProfiles"), nullptr);
    EXPECT_EQ(w->ChildViews().size(), 3); // the live list and one of each

    // A second station logs in as the planner next to the admin one.
    TTestStation planner;
    ASSERT_TRUE(planner.Start(0, "planner", "pw"));
    EXPECT_FALSE(planner.OpenRegistered("cmdAccessGroups"));
    EXPECT_TRUE(planner.OpenRegistered("cmdTimeProfiles"));
}
