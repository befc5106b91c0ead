#include "support/workstationprocess.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

// A first start in a program folder that holds only the template database: the profile wizard
// comes up, an operator walks through it by keyboard, and the login follows on the new profile.
TEST(EndToEnd, FirstStartCreatesAProfileWithTheWizardAndLogsIn)
{
    TXvfbDisplay x;
    ASSERT_TRUE(x.IsRunning()) << x.Error().toStdString();
    TProgramHome home;
    ASSERT_TRUE(QFile::copy(ZEP_BUILD_DIR "/default.accdb", home.File("default.accdb")));
    TWorkstationProcess program(x, home);
    ASSERT_TRUE(program.Started());

    const QString wizard = x.WaitForWindow("^Create new ZEP Profile$");
    ASSERT_FALSE(wizard.isEmpty()) << program.Output().toStdString();
    x.XDoTool({"windowfocus", "--sync", wizard});
    for (int page = 0; page < 5; ++page)
        x.Key("Return");
    x.Type("Main office");
    x.Key("Return");

    const QString login = x.WaitForWindow("^Login required$");
    ASSERT_FALSE(login.isEmpty()) << program.Output().toStdString();
    x.XDoTool({"windowfocus", "--sync", login});
    x.Type("admin");
    x.Key("Tab");
    x.Type("admin");
    x.Key("Return");

    ASSERT_TRUE(program.WaitForActionLog("SESSION START - Administrator(admin)"));
    ASSERT_TRUE(program.Stop());
    EXPECT_TRUE(QFileInfo::exists(home.File("data/mainoffice.accdb")));
    const QStringList log = home.LogMessages("actionlog.log");
    EXPECT_TRUE(log.contains("Creating new access database"));
    EXPECT_TRUE(log.contains("Saving a profile to " + home.File("profiles/mainoffice.ini")));
    EXPECT_TRUE(log.contains("Using profile Main office (mainoffice.ini)"));
}
