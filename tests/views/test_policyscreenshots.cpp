// Renders the access-policy views for docs/screenshots when ZEP_SCREENSHOT_DIR names a folder:
//   ZEP_SCREENSHOT_DIR=docs/screenshots build/<cfg>/test_views --gtest_filter='PolicyScreenshots*'
#include "policyfixture.h"

#include <QCoreApplication>

using PolicyScreenshots = PolicyTest;

// Runs only when ZEP_SCREENSHOT_DIR is set. It names groups, profiles and rules directly in the
// database, opens the access-group view and the time-profile view, and saves three pictures from
// them.
TEST_F(PolicyScreenshots, Render)
{
    const QString folder = qEnvironmentVariable("ZEP_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "ZEP_SCREENSHOT_DIR not set";
    const QString out = QDir(folder).absolutePath();
    const char* nodeGroups[] = {"Main building", "Garage", "Server room"};
    // nodeGroups[n] names group n + 1, so the first entry names NGID 1.
    for (int n = 0; n < 3; ++n)
        Setup << QString("UPDATE NodeGroup SET NGName = \"%1\" WHERE NGID = %2").arg(nodeGroups[n]).arg(n + 1);
    // ProfileData strings use the window format that the simulator test shows for profile 1: 08:00
    // to 17:30 on days 0 to 4 gave 080017301F, that is start, end and a day mask. Two ten-digit
    // groups give a profile two windows.
    Setup << "UPDATE AccessProfile SET ProfileName = \"Office hours\", ProfileData = \"080017301F0900130020\" WHERE ProfileID = 1"
          << "UPDATE AccessProfile SET ProfileName = \"Night shift\", ProfileData = \"220006001F\" WHERE ProfileID = 2"
          << "UPDATE AccessProfile SET ProfileName = \"Weekend\", ProfileData = \"0800200060\" WHERE ProfileID = 3"
          << "UPDATE OpenProfile SET ProfileName = \"Shop opening\", ProfileData = \"090017301F1000160020\" WHERE ProfileID = 1"
          << "UPDATE AccessGroup SET AGName = \"Staff\" WHERE AGID = 1"
          << "UPDATE AccessGroup SET AGName = \"Night staff\" WHERE AGID = 2"
          << "UPDATE AccessGroup SET AGName = \"Visitors\" WHERE AGID = 3"
          << "INSERT INTO AGRules (AGID, NGID, ProfileID, AGOptions1) VALUES(1, 1, 1, 0)"
          << "INSERT INTO AGRules (AGID, NGID, ProfileID, AGOptions1) VALUES(1, 2, 0, 3)"
          << "INSERT INTO AGRules (AGID, NGID, ProfileID, AGOptions1) VALUES(1, 3, 3, 9)"
          << Holder(0, 1, "1000A000", "Anna de Vries") << Holder(0, 1, "1000A111", "Bram Jansen")
          << Holder(0, 2, "1000A222", "Carla Bakker");
    auto w = Start();
    ASSERT_TRUE(w);
    // A fixed main-window size keeps the pictures the same from one run to the next.
    w->Window().resize(1100, 760);

    // OpenView returns the view itself. Its parentWidget is the sub-window, which is resized so
    // the view has room for the rule list.
    auto* groups = w->OpenView<TfrmAccessGroups>();
    groups->parentWidget()->resize(820, 560);
    SelectRows(groups->findChild<QTreeWidget*>("VSTAccessgroups"), {0});
    // Selects the second row of the rule list, so the rule editor shows a selected rule in the
    // picture.
    SelectRows(groups->findChild<QTreeWidget*>("lstAGRules"), {1});
    QCoreApplication::processEvents();
    EXPECT_TRUE(groups->grab().save(out + "/access-groups.png"));

    auto* profiles = w->OpenView<TfrmTimeProfiles>();
    profiles->parentWidget()->resize(760, 580);
    SelectRows(profiles->findChild<QTreeWidget*>("VSTAccessProfiles"), {0});
    QCoreApplication::processEvents();
    EXPECT_TRUE(profiles->grab().save(out + "/time-profiles.png"));
    auto* pages = profiles->findChild<QTabWidget*>("PageControl");
    // Index 1 is the timed-open page. The first grab of this view was taken on the access page
    // before this switch.
    pages->setCurrentIndex(1);
    SelectRows(profiles->findChild<QTreeWidget*>("VSTTimedOpenProfiles"), {0});
    // Selects the second window of "Shop opening", whose data holds two windows.
    SelectRows(profiles->findChild<QTreeWidget*>("lstTimedOpenProfileRules"), {1});
    QCoreApplication::processEvents();
    EXPECT_TRUE(profiles->grab().save(out + "/time-profiles-timed-open.png"));
}
