#include "support/programhome.h"
#include "support/xvfbdisplay.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

namespace {

bool WaitForLogLine(const TProgramHome& home, const QString& message, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (home.LogMessages("actionlog.log").contains(message))
            return true;
        QThread::msleep(100);
    }
    return false;
}

} // namespace

// The demo installation of the run command, started for real on an X server: an operator
// types admin / admin into the login dialog and reaches the main window.
TEST(EndToEnd, TypedLoginReachesTheMainWindow)
{
    TXvfbDisplay x;
    ASSERT_TRUE(x.IsRunning()) << x.Error().toStdString();
    TProgramHome home;
    QProcess prepare;
    prepare.start("bash", {QString(ZEP_SOURCE_DIR) + "/scripts/demo-home", ZEP_BUILD_DIR, home.Path()});
    ASSERT_TRUE(prepare.waitForFinished(60000));
    ASSERT_EQ(prepare.exitCode(), 0) << prepare.readAllStandardError().toStdString();

    // A private copy: other tests may run the build's executable at the same time.
    const QString exe = home.File("zepcentral");
    ASSERT_TRUE(QFile::copy(QString(ZEP_BUILD_DIR) + "/zepcentral", exe));
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", x.Display());
    env.remove("QT_QPA_PLATFORM");
    env.insert("ZEPCENTRAL_HOME", home.Path());
    program.setProcessEnvironment(env);
    program.start(exe, {});
    ASSERT_TRUE(program.waitForStarted(10000));

    const QString login = x.WaitForWindow("^Login required$");
    ASSERT_FALSE(login.isEmpty()) << program.readAllStandardError().toStdString();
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

    ASSERT_TRUE(WaitForLogLine(home, "SESSION START - Administrator(admin)"));
    EXPECT_FALSE(x.WaitForWindow("^Zepcentral$").isEmpty());
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(15000));
    const QStringList log = home.LogMessages("actionlog.log");
    EXPECT_TRUE(log.contains("Using profile Demo (demo.ini)"));
    EXPECT_TRUE(log.contains("Connect success!"));
    EXPECT_EQ(log.last(), "Application end");
}
