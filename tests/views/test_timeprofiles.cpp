/*
 * Exercises the time profiles view, whose two tabs edit access and timed-open profiles. A
 * profile's ProfileData is a run of 10-character windows (from time, to time and a two-hex-digit
 * day mask) and is rebuilt from the window list after each edit. The tests edit through the
 * controls returned by TimeProfileTab, read the server model's profile records directly and
 * compare the shown rows. Saving writes the database and, with a controller connected, uploads
 * every profile as seven packets. A model record the upload refuses gives an error, and without a
 * connection only the database is written.
 */
#include "policyfixture.h"

#include <QTest>

using TimeProfilesTest = PolicyTest;

TEST_F(TimeProfilesTest, AccessProfileWindowsAreEditedWithinTheLimitAndRebuildProfileData)
{
    // Two whole windows and five characters too many.
    Setup << "UPDATE AccessProfile SET ProfileData = \"000023591F0800120060abcde\" WHERE ProfileID = 2";
    auto w = Start();
    ASSERT_TRUE(w);
    auto* view = OpenByButton<TfrmTimeProfiles>(*w, "cmdTimeProfiles");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->windowTitle(), "ZEP Time profiles");
    EXPECT_EQ(ControlsWithoutAccessibleName(view), QStringList{});
    const TTabControls tab = TimeProfileTab(view, "Access");
    // 25 access profiles are listed, and the edit panel stays hidden until one is selected.
    EXPECT_EQ(tab.Profiles->topLevelItemCount(), 25);
    EXPECT_TRUE(tab.Panel->isHidden());
    EXPECT_EQ(tab.Days->count(), 7);
    EXPECT_EQ(tab.Days->item(0)->text(), "Monday");
    EXPECT_EQ(tab.From->text(), "00:00");

    SelectRows(tab.Profiles, {1});
    EXPECT_FALSE(tab.Panel->isHidden());
    EXPECT_EQ(view->findChild<QLabel*>("lblAccessProfileID")->text(), "Profile ID: 2");
    // Rows read number|from|to|day text|mask: "000023591F" splits into 0000, 2359 and 1F, and the
    // 5-character tail produces no row.
    EXPECT_EQ(Rows(tab.Windows), (QStringList{"1|0000|2359|Week days|1F", "2|0800|1200|Weekend|60"}));

    // Monday to Friday, 08:00 to 17:30, on an empty profile.
    SelectRows(tab.Profiles, {0});
    EXPECT_EQ(Rows(tab.Windows), QStringList{});
    // Day indices start at Monday = 0, and each day sets its own bit: days 0 to 4 give mask 1F, so
    // the window becomes "0800" "1730" "1F".
    AddWindow(tab, QTime(8, 0), QTime(17, 30), {0, 1, 2, 3, 4});
    EXPECT_EQ(Rows(tab.Windows), QStringList{"1|0800|1730|Week days|1F"});
    TTimeProfile& profile = Server(*w).AccessProfiles[0];
    EXPECT_EQ(profile.ProfileData, "080017301F");
    EXPECT_EQ(ActionLog().last(), "Changed access profile Access profile 1 (1)");
    EXPECT_TRUE(tab.Days->selectedItems().isEmpty());

    // No day: the message, and ProfileData stays.
    AddWindow(tab, QTime(9, 0), QTime(10, 0), {});
    EXPECT_EQ(DialogTexts(), QStringList{"information: Select at least one day"});
    EXPECT_EQ(profile.ProfileData, "080017301F");

    // Seven windows at most; the eighth is refused, an edit of a full profile works.
    Dialogs.Calls.clear();
    // Window n goes on day n-1 alone, for example n = 4 gives 0400 to 0430 on day 3 with mask 08;
    // seven windows of 10 characters make 70.
    for (int n = 2; n <= 7; ++n)
        AddWindow(tab, QTime(n, 0), QTime(n, 30), {n - 1});
    EXPECT_EQ(Dialogs.Calls.size(), 0);
    EXPECT_EQ(profile.ProfileData.size(), 70);
    AddWindow(tab, QTime(20, 0), QTime(21, 0), {6});
    EXPECT_EQ(DialogTexts(), QStringList{"information: The maximum number of rules for this profile has been reached!"});
    EXPECT_EQ(profile.ProfileData.size(), 70);
    // Row 2 is the third window, 0300 to 0330; selecting it turns the add button into an edit
    // button.
    SelectRows(tab.Windows, {2});
    EXPECT_EQ(tab.Add->text(), "Edit rule");
    EXPECT_EQ(tab.From->time(), QTime(3, 0)); // the window's times, the days left alone
    EXPECT_EQ(tab.To->time(), QTime(3, 30));
    AddWindow(tab, QTime(22, 15), QTime(23, 59), {5, 6});
    EXPECT_EQ(Rows(tab.Windows).at(2), "3|2215|2359|Weekend|60");
    // The third window occupies characters 20 to 29; days 5 and 6 give mask 60.
    EXPECT_EQ(profile.ProfileData.mid(20, 10), "2215235960");
    EXPECT_TRUE(tab.Windows->selectedItems().isEmpty()); // cleared on this tab
    EXPECT_EQ(tab.Add->text(), "Add rule");

    // Removing windows 2 and 3 renumbers the rest and rebuilds ProfileData without them.
    SelectRows(tab.Windows, {1, 2});
    tab.Remove->click();
    ASSERT_EQ(tab.Windows->topLevelItemCount(), 5);
    EXPECT_EQ(Rows(tab.Windows).at(1), "2|0400|0430|Thursday|08");
    EXPECT_EQ(profile.ProfileData, "080017301F0400043008050005301006000630200700073040");

    // A typed name longer than 20 characters is stored cut; the list row follows it.
    tab.Name->setText("Cleaners of the early shift");
    EXPECT_EQ(profile.ProfileName, "Cleaners of the earl");
    EXPECT_EQ(tab.Profiles->topLevelItem(0)->text(0), "Cleaners of the earl");

    // A stored profile with a tail is rewritten with its whole windows only.
    SelectRows(tab.Profiles, {1});
    SelectRows(tab.Windows, {1});
    tab.Remove->click();
    EXPECT_EQ(Server(*w).AccessProfiles[1].ProfileData, "000023591F");

    // The time fields take only times that exist.
    tab.From->setFocus();
    tab.From->setSelectedSection(QDateTimeEdit::HourSection);
    QTest::keyClicks(tab.From, "29");
    EXPECT_TRUE(tab.From->time().isValid());
    EXPECT_LE(tab.From->time().hour(), 23);
}

TEST_F(TimeProfilesTest, TimedOpenTabKeepsTheEditedWindowSelected)
{
    auto w = Start();
    ASSERT_TRUE(w);
    auto* view = OpenByButton<TfrmTimeProfiles>(*w, "cmdTimeProfiles");
    ASSERT_NE(view, nullptr);
    const TTabControls tab = TimeProfileTab(view, "TimedOpen");
    auto* pages = view->findChild<QTabWidget*>("PageControl");
    EXPECT_EQ(pages->currentWidget()->objectName(), "tabAccessProfiles");
    pages->setCurrentWidget(view->findChild<QWidget*>("tabTimedOpenProfiles"));
    EXPECT_EQ(tab.Profiles->topLevelItemCount(), 8);
    EXPECT_TRUE(tab.Panel->isHidden());

    SelectRows(tab.Profiles, {7});
    EXPECT_EQ(view->findChild<QLabel*>("lblTimedOpenProfileID")->text(), "Profile ID: 8");
    // All seven days give mask 7F, shown as "All days".
    AddWindow(tab, QTime(7, 0), QTime(9, 0), {0, 1, 2, 3, 4, 5, 6});
    EXPECT_EQ(Rows(tab.Windows), QStringList{"1|0700|0900|All days|7F"});
    EXPECT_EQ(ActionLog().last(), "Changed timedopen profile Timed-open profile 8 (8)");

    // Edit the window: it stays selected, so the next click edits it again.
    SelectRows(tab.Windows, {0});
    AddWindow(tab, QTime(7, 30), QTime(9, 0), {0});
    // Unlike the access tab, where an edit clears the window selection, this tab keeps it, so the
    // button still reads "Edit rule".
    EXPECT_EQ(tab.Windows->selectedItems().size(), 1);
    EXPECT_EQ(tab.Add->text(), "Edit rule");
    AddWindow(tab, QTime(7, 45), QTime(9, 0), {2});
    // The second edit replaced the same window, 0745 to 0900 on day 2 with mask 04, so there is
    // still only one row.
    EXPECT_EQ(Rows(tab.Windows), QStringList{"1|0745|0900|Wednesday|04"});
    EXPECT_EQ(Server(*w).OpenProfiles[7].ProfileData, "0745090004");

    // A tab change hides the panel and lists the profiles again.
    pages->setCurrentIndex(0);
    pages->setCurrentIndex(1);
    EXPECT_TRUE(tab.Panel->isHidden());
    EXPECT_EQ(tab.Profiles->topLevelItem(7)->text(0), "Timed-open profile 8");
}

TEST_F(TimeProfilesTest, AnUploadTheControllerModelRefusesIsAnErrorNotASave)
{
    auto w = Start();
    ASSERT_TRUE(w);
    auto* view = OpenByButton<TfrmTimeProfiles>(*w, "cmdTimeProfiles");
    ASSERT_NE(view, nullptr);
    // A window that is not hexadecimal in the model's record: the database takes it, the
    // controller model will not send it.
    Server(*w).AccessProfiles[0].ProfileData = "08001700zz";
    Click(view, "cmdSaveAccessProfiles");
    // Exactly one dialog: the error takes the place of the saved message.
    ASSERT_EQ(Dialogs.Calls.size(), 1);
    EXPECT_EQ(Dialogs.Calls[0].Kind, "error");
    EXPECT_TRUE(Dialogs.Calls[0].Text.startsWith(
        "The profiles were saved to the database but not sent to the controller: Time window \"08001700zz\" of profile \"Access profile 1\""))
        << Dialogs.Calls[0].Text.toStdString();
    // The database keeps the bad text, so the save is not undone when the upload refuses.
    EXPECT_EQ(Column("SELECT ProfileData FROM AccessProfile WHERE ProfileID = 1"), QStringList{"08001700zz"});
    EXPECT_TRUE(view->findChild<QWidget*>("cmdSaveAccessProfiles")->isEnabled());
}

// The parameter selects the database engine, named Embedded for false and MySQL for true by the
// instantiation below.
class TimeProfilesEngineTest : public PolicyTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TimeProfilesEngineTest, SavesStoreBothKindsAndUploadThemByteForByte)
{
    auto w = Start(GetParam());
    ASSERT_TRUE(w);
    auto* view = OpenByButton<TfrmTimeProfiles>(*w, "cmdTimeProfiles");
    ASSERT_NE(view, nullptr);
    const TTabControls access = TimeProfileTab(view, "Access");
    SelectRows(access.Profiles, {1});
    // Quotes and a backslash in the name check that the stored text comes back unchanged on both
    // engines.
    access.Name->setText(R"(Office "A" \ hours)");
    AddWindow(access, QTime(8, 0), QTime(17, 30), {0, 1, 2, 3, 4});
    // Saturday alone, day 5, gives mask 20.
    AddWindow(access, QTime(10, 0), QTime(14, 0), {5});
    Click(view, "cmdSaveAccessProfiles");
    EXPECT_EQ(DialogTexts(), QStringList{"information: Saved all access profiles"});
    EXPECT_EQ(Column("SELECT ProfileName FROM AccessProfile WHERE ProfileID = 2"), QStringList{R"(Office "A" \ hours)"});
    EXPECT_EQ(Column("SELECT ProfileData FROM AccessProfile WHERE ProfileID = 2"), QStringList{"080017301F1000140020"});
    // Every profile costs seven packets, numbered by its position.
    QStringList packets = WaitForPackets(0x57, 25 * 7);
    ASSERT_EQ(packets.size(), 25 * 7);
    // Packets 7 to 9 belong to profile 2: the second byte is the profile number, the third the
    // window slot, then the window's bytes as in ProfileData; unused slots are zero, and the last
    // packet is profile 25 (0x19), slot 7.
    EXPECT_EQ(packets.mid(7, 3), (QStringList{"57 02 01 08 00 17 30 1f", "57 02 02 10 00 14 00 20", "57 02 03 00 00 00 00 00"}));
    EXPECT_EQ(packets.last(), "57 19 07 00 00 00 00 00");

    auto* pages = view->findChild<QTabWidget*>("PageControl");
    pages->setCurrentIndex(1);
    const TTabControls open = TimeProfileTab(view, "TimedOpen");
    SelectRows(open.Profiles, {0});
    AddWindow(open, QTime(8, 0), QTime(8, 5), {6});
    Dialogs.Calls.clear();
    Click(view, "cmdSaveTimedOpenProfiles");
    EXPECT_EQ(DialogTexts(), QStringList{"information: Saved all timed open profiles"});
    EXPECT_EQ(Column("SELECT ProfileData FROM OpenProfile WHERE ProfileID = 1"), QStringList{"0800080540"});
    // Eight timed-open profiles at seven packets each; day 6 gives mask 40.
    packets = WaitForPackets(0x59, 8 * 7);
    ASSERT_EQ(packets.size(), 8 * 7);
    EXPECT_EQ(packets.first(), "59 01 01 08 00 08 05 40");
    EXPECT_EQ(packets.at(1), "59 01 02 00 00 00 00 00");

    // Without the controller: the warning, then the database alone.
    Controller.Vanish();
    ASSERT_TRUE(Eventually([&] { return !w->Workstation().Link()->IsConnected(); }));
    // Cleared after the link has dropped, so any 0x59 packet counted below would have been sent
    // without a connection.
    Controller.Clear();
    Dialogs.Calls.clear();
    open.Name->setText("Shop door");
    Click(view, "cmdSaveTimedOpenProfiles");
    EXPECT_EQ(DialogTexts(), (QStringList{"warning: There is no connection with the ZEP server, profiles are only saved into the database!",
                                          "information: Saved all timed open profiles"}));
    EXPECT_EQ(Column("SELECT ProfileName FROM OpenProfile WHERE ProfileID = 1"), QStringList{"Shop door"});
    EXPECT_EQ(Controller.Packets(0x59), QStringList{});
}

// Runs every engine test twice, once for each parameter value, naming the runs Embedded and MySQL.
INSTANTIATE_TEST_SUITE_P(Engines, TimeProfilesEngineTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "MySQL" : "Embedded"; });
