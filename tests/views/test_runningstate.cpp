#include "loginfixture.h"

#include "events/packetdispatcher.h"
#include "link/zepserver.h"
#include "support/qtprint.h"
#include "common/usersettings.h"
#include "views/cardholders/frmcardholders.h"
#include "views/monitor/frmmutations.h"
#include "zepsim/simtestutil.h"

#include <QLabel>
#include <QMdiSubWindow>
#include <QScopeGuard>

using RunningStateTest = LoginTest;

TEST_F(RunningStateTest, StatusReportsDriveTheFireBannerAndTheProfileModel)
{
    ScriptLogin({{"admin", "admin"}});
    TfrmMain w;
    ASSERT_TRUE(w.LoginSucceeded());
    w.CompleteStartup(nullptr);
    ASSERT_NE(w.Workstation().ZEPServer(), nullptr);
    auto* banner = w.findChild<QWidget*>("pnlMessages");
    auto* reset = w.findChild<QPushButton*>("cmdResetFire");

    // Fire mode on (flags 0x01), hardware 500, firmware 2.0: the red banner with RESET.
    w.Workstation().ZEPServer()->HandleStatus({0x6C, 0x05, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00});
    EXPECT_FALSE(banner->isHidden());
    EXPECT_FALSE(reset->isHidden());
    EXPECT_EQ(w.findChild<QLabel*>("lblMessages")->text(), "System is in fire-mode!");
    // RESET asks first, then sends the fire reset command.
    Dialogs.Answers = {TAnswer::Yes};
    reset->click();
    ASSERT_FALSE(Dialogs.Calls.isEmpty());
    EXPECT_EQ(Dialogs.Calls.last().Text, "Fire reset?");
    // The next report without the bits hides both.
    w.Workstation().ZEPServer()->HandleStatus({0x6C, 0x05, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00});
    EXPECT_TRUE(banner->isHidden());
    EXPECT_TRUE(reset->isHidden());

    // A controller reporting another model rewrites the profile.
    w.Workstation().ZEPServer()->HandleStatus({0x6C, 0x06, 0x00, 0x02, 0x05, 0x00, 0x00, 0x00});
    EXPECT_EQ(w.Workstation().ZEPServer()->ModelIndex, 1);
    EXPECT_EQ(TIniFile(Home.File("profiles/main.ini")).ReadInteger("profile", "zepconfig", -1), 1);
    const QStringList log = Home.LogMessages("actionlog.log");
    EXPECT_TRUE(log.contains("Saving a profile to " + Home.File("profiles/main.ini")));
    EXPECT_TRUE(log.contains("Sent ping nodes command"));
}

TEST_F(RunningStateTest, LiveListIsCreatedOnceAndMinimisesInsteadOfClosing)
{
    Sql("data/main.accdb", "INSERT INTO Mutations (CardNumber, MutDate, MutType, MutDirection, MutReason, NodeNr) "
                           "VALUES(\"12345678\", \"2011-04-03 14:05:00\", 2, 1, 0, \"002a\")");
    ScriptLogin({{"admin", "admin"}});
    TfrmMain w;
    ASSERT_TRUE(w.LoginSucceeded());
    EXPECT_FALSE(w.Workstation().Dispatcher()->StartupComplete());
    w.CompleteStartup(nullptr);
    EXPECT_TRUE(w.Workstation().Dispatcher()->StartupComplete());
    ASSERT_NE(w.Mutations(), nullptr);
    EXPECT_EQ(w.Mutations()->Model()->rowCount(), 1);
    QMdiSubWindow* window = w.ChildViews().first();
    window->close();
    EXPECT_EQ(w.ChildViews().size(), 1);
    EXPECT_TRUE(window->isMinimized());

    // A live event reaches the list, the database and the open views.
    w.Workstation().Dispatcher()->DispatchPacket({0x05, 0x12, 0x34, 0x56, 0x78, 0x00, 0x2A, 0x5C});
    w.Workstation().Dispatcher()->DispatchPacket({0x3F, 0x5C, 0x09, 0x30, 0x03, 0x04, 0x11, 0x00});
    w.Mutations()->Flush();
    EXPECT_EQ(w.Mutations()->Model()->rowCount(), 2);
    EXPECT_EQ(w.Mutations()->Model()->Row(1)->MutText, "Access granted");
}

// A child window closed while minimised or maximised comes back at its last normal rectangle: the
// card holders list closed maximised comes back maximised, the live list (closing it minimises it,
// here after it was maximised) in the normal state.
TEST_F(RunningStateTest, ChildWindowsComeBackAtTheirLastNormalRectangle)
{
    ScriptLogin({{"admin", "admin"}});
    const QRect liveRect(30, 40, 500, 300);
    const QRect listRect(60, 70, 640, 450);
    const auto subWindow = [](QWidget* view) { return qobject_cast<QMdiSubWindow*>(view->parentWidget()); };
    {
        TfrmMain w;
        ASSERT_TRUE(w.LoginSucceeded());
        w.CompleteStartup(nullptr);
        w.resize(1100, 800);
        w.show();
        QMdiSubWindow* list = subWindow(OpenView<TfrmCardHolders>(w.Workstation(), w));
        list->setGeometry(listRect);
        list->showMaximized();
        list->close();
        QMdiSubWindow* live = subWindow(w.Mutations());
        live->showNormal(); // the frame maximised it when the maximised list went
        live->setGeometry(liveRect);
        live->showMaximized();
        live->close();
        ASSERT_TRUE(live->isMinimized());
    } // the shutdown saves the live list
    const auto stored = [](const QString& window) {
        QStringList values;
        for (const char* name : {"Left", "Top", "Width", "Height", "State"})
            values << QString::number(ReadRegInteger(window, name, -1));
        return values.join(' ');
    };
    EXPECT_EQ(stored("frmMutations"), "30 40 500 300 0");
    EXPECT_EQ(stored("frmCardHolders"), "60 70 640 450 2");

    TfrmMain w;
    ASSERT_TRUE(w.LoginSucceeded());
    w.CompleteStartup(nullptr);
    w.resize(1100, 800);
    w.show();
    QMdiSubWindow* live = subWindow(w.Mutations());
    EXPECT_EQ(live->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized), Qt::WindowNoState);
    EXPECT_EQ(live->geometry(), liveRect);
    QMdiSubWindow* list = subWindow(OpenView<TfrmCardHolders>(w.Workstation(), w));
    EXPECT_TRUE(list->isMaximized());
    list->showNormal();
    EXPECT_EQ(list->geometry(), listRect);
}

// The simulator as a USB device: the status bar follows its plug, and a card presented after it
// is back reaches the live list.
TEST_F(RunningStateTest, StatusBarFollowsTheControllerPlug)
{
    const QString socket = Home.File("zep.sock");
    TSimProcess sim({"--hid-socket", socket, "--nodes", "002a"});
    qputenv("ZEPCENTRAL_HID_SOCKET", QFile::encodeName(socket));
    const auto unset = qScopeGuard([] { qunsetenv("ZEPCENTRAL_HID_SOCKET"); });
    ScriptLogin({{"admin", "admin"}});
    TfrmMain w;
    ASSERT_TRUE(w.LoginSucceeded());
    w.CompleteStartup(nullptr);
    const auto deviceIs = [&w](const QString& text) { return WaitFor([&] { return w.StatusPanelText(TStatusPanel::Device) == text; }); };
    ASSERT_TRUE(deviceIs("Device: connected to ZEP500 (USB)")) << w.StatusPanelText(TStatusPanel::Device).toStdString();

    sim.Command("unplug");
    EXPECT_TRUE(deviceIs("Device: not connected")) << w.StatusPanelText(TStatusPanel::Device).toStdString();
    sim.Command("plug");
    EXPECT_TRUE(deviceIs("Device: connected to ZEP500 (USB)")) << w.StatusPanelText(TStatusPanel::Device).toStdString();

    sim.Command("present 12345678 002a in");
    EXPECT_TRUE(WaitFor([&] {
        w.Mutations()->Flush();
        const int rows = w.Mutations()->Model()->rowCount();
        return rows > 0 && w.Mutations()->Model()->Row(rows - 1)->CardNumber.compare("12345678", Qt::CaseInsensitive) == 0;
    }));
}
