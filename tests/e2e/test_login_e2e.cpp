#include "support/workstationprocess.h"

#include <gtest/gtest.h>

// The demo installation of the run command, started for real on an X server: an operator
// types a wrong password, is refused, then types admin / admin and reaches the main window.
TEST(EndToEnd, TypedLoginReachesTheMainWindow)
{
    TXvfbDisplay x;
    ASSERT_TRUE(x.IsRunning()) << x.Error().toStdString();
    TProgramHome home;
    ASSERT_TRUE(TWorkstationProcess::PrepareDemoHome(home));
    TWorkstationProcess program(x, home);
    ASSERT_TRUE(program.Started());

    const QString login = x.WaitForWindow("^Login required$");
    ASSERT_FALSE(login.isEmpty()) << program.Output().toStdString();
    x.XDoTool({"windowfocus", "--sync", login});
    x.Type("admin");
    x.Key("Tab");
    x.Type("wrong");
    x.Key("Return");
    // The refusal, then the right password (the field was emptied and has the focus).
    const QString refusal = x.WaitForWindow("^Warning$");
    ASSERT_FALSE(refusal.isEmpty());
    x.XDoTool({"windowfocus", "--sync", refusal});
    x.Key("Return");
    x.XDoTool({"windowfocus", "--sync", login});
    x.Type("admin");
    x.Key("Return");

    ASSERT_TRUE(program.WaitForActionLog("SESSION START - Administrator(admin)"));
    EXPECT_FALSE(x.WaitForWindow("^Zepcentral$").isEmpty());
    ASSERT_TRUE(program.Stop());
    const QStringList log = home.LogMessages("actionlog.log");
    EXPECT_TRUE(log.contains("Using profile Demo (demo.ini)"));
    EXPECT_TRUE(log.contains("Connect success!"));
    EXPECT_EQ(log.last(), "Application end");
}

// Under a window manager, nothing of the start covers the login or its messages: the splash steps
// aside while a dialog is up, and the dialog the operator types into is the top window.
TEST(EndToEnd, TheSplashNeverCoversTheLoginOrItsMessages)
{
    TXvfbDisplay x;
    ASSERT_TRUE(x.IsRunning()) << x.Error().toStdString();
    ASSERT_TRUE(x.StartWindowManager());
    TProgramHome home;
    ASSERT_TRUE(TWorkstationProcess::PrepareDemoHome(home));
    TWorkstationProcess program(x, home);
    ASSERT_TRUE(program.Started());

    const auto splashShown = [&x] { return !x.XDoTool({"search", "--onlyvisible", "--name", "^ZEP Application$"}).isEmpty(); };
    const QString login = x.WaitForWindow("^Login required$");
    ASSERT_FALSE(login.isEmpty()) << program.Output().toStdString();
    EXPECT_FALSE(splashShown());
    EXPECT_EQ(x.StackingOrder().value(x.StackingOrder().size() - 1), login);

    x.XDoTool({"windowfocus", "--sync", login});
    x.Type("admin");
    x.Key("Tab");
    x.Type("wrong");
    x.Key("Return");
    const QString refusal = x.WaitForWindow("^Warning$");
    ASSERT_FALSE(refusal.isEmpty());
    EXPECT_FALSE(splashShown());
    EXPECT_EQ(x.StackingOrder().value(x.StackingOrder().size() - 1), refusal);
    x.XDoTool({"windowfocus", "--sync", refusal});
    x.Key("Return");
    x.XDoTool({"windowfocus", "--sync", login});
    x.Type("admin");
    x.Key("Return");
    ASSERT_TRUE(program.WaitForActionLog("SESSION START - Administrator(admin)"));
    ASSERT_TRUE(program.Stop());
}
