// The alarm desk in the main window, with the controller simulator: a door contact alert raises an
// alarm that sounds and shows in the status bar until "admin" acknowledges it; the simulator off
// the link for longer than the set time raises "controller link lost".
#include "adminfixture.h"

#include "support/alarmplays.h"
#include "zepsim/simtestutil.h"

#include "events/alarmdesk.h"
#include "views/alarms/frmalarms.h"

#include <QImage>

using AlarmsSimTest = AdminTest;

TEST_F(AlarmsSimTest, DoorContactAlertAcknowledgedAndLinkLost)
{
    TSimProcess sim({"--tcp", "127.0.0.1:0", "--nodes", "002a"});
    ASSERT_NE(sim.Port(), 0);
    LinkMainProfileTo(sim.Port());
    ASSERT_TRUE(Db(false).ExecuteAny(LocalNode("002a", "Main door")));
    TIniFile(ProgramSettingsFile()).WriteInteger("alarms", "linklost", 1);
    TAlarmPlays::Reset();

    ScriptLogin({{"admin", "admin"}});
    TfrmMain w;
    ASSERT_TRUE(w.LoginSucceeded());
    w.CompleteStartup(nullptr);
    w.show();
    ASSERT_TRUE(WaitFor([&] { return w.Workstation().Link() && w.Workstation().Link()->IsConnected(); }));
    auto* count = w.findChild<QPushButton*>("cmdAlarmCount");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->text(), "Open alarms: 0");
    EXPECT_FALSE(TAlarmPlays::Playing);

    // The controller's alert (a node report and the stored message) raises one alarm.
    sim.Command("contact 002a");
    ASSERT_TRUE(WaitFor([&] { return count->text() == "Open alarms: 1"; })) << count->text().toStdString();
    // Readable: white text on the alarm red, and the whole text in sight.
    {
        const QImage shot = count->grab().toImage();
        int red = 0, white = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                red += c.red() > 150 && c.green() < 60 && c.blue() < 60;
                white += c.red() > 220 && c.green() > 220 && c.blue() > 220;
            }
        EXPECT_GT(red, shot.width() * shot.height() / 2);
        EXPECT_GT(white, 0);
        EXPECT_GE(count->width(), count->fontMetrics().horizontalAdvance(count->text()));
    }
    EXPECT_TRUE(TAlarmPlays::Playing);
    EXPECT_EQ(TAlarmPlays::Plays, 1);
    EXPECT_EQ(Column("SELECT AlarmKind FROM Alarms"), QStringList{"2"});

    // "admin" acknowledges it with a note from the desk the status bar opens.
    count->click();
    auto* view = qobject_cast<TfrmAlarms*>(w.FindView(TfrmAlarms::staticMetaObject, false));
    ASSERT_NE(view, nullptr);
    auto* list = Child<QTreeWidget>(view, "VSTAlarms");
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(2), "Main door");
    Select(list, 0);
    Child<QLineEdit>(view, "txtNote")->setText("Door closed by the guard");
    Click(view, "cmdAcknowledge");
    EXPECT_EQ(Column("SELECT AlarmAckBy FROM Alarms"), QStringList{"admin"});
    EXPECT_EQ(Column("SELECT AlarmNote FROM Alarms"), QStringList{"Door closed by the guard"});
    EXPECT_EQ(count->text(), "Open alarms: 0");
    EXPECT_FALSE(TAlarmPlays::Playing);
    EXPECT_EQ(TAlarmPlays::Stops, 1);

    // Off the link for longer than the set second.
    sim.Command("unplug");
    ASSERT_TRUE(WaitFor([&] { return count->text() == "Open alarms: 1"; }, 20000)) << count->text().toStdString();
    EXPECT_EQ(Column("SELECT AlarmKind FROM Alarms WHERE AlarmAckAt IS NULL"), QStringList{"4"});
    EXPECT_EQ(list->topLevelItem(0)->text(1), "Controller link lost");
    EXPECT_TRUE(TAlarmPlays::Playing);
    sim.Command("plug");
    ASSERT_TRUE(WaitFor([&] { return w.Workstation().Link()->IsConnected(); }, 20000));
    // Back on the link, the alarm stays until acknowledged.
    EXPECT_EQ(count->text(), "Open alarms: 1");
}
