#include "support/programhome.h"
#include "support/xvfbdisplay.h"
#include "views/loginfixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

namespace {

// Starts the real program on the offscreen platform in a program folder of its own.
struct TRunningCopy {
    QProcess Process;
    TRunningCopy(const QString& executable, const QString& home)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("ZEPCENTRAL_HOME", home);
        Process.setProcessEnvironment(env);
        Process.start(executable, {});
    }
    ~TRunningCopy()
    {
        if (Process.state() != QProcess::NotRunning) {
            Process.terminate(); // orderly shutdown on SIGTERM
            if (!Process.waitForFinished(10000))
                Process.kill();
        }
    }
};

int CountLines(const QString& path, const QString& message)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return int(QString::fromUtf8(file.readAll()).count(": " + message + "\r\n"));
}

bool WaitForLine(const QString& path, const QString& message, int count = 1)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 20000) {
        if (CountLines(path, message) >= count)
            return true;
        QThread::msleep(50);
    }
    return false;
}

// A private copy of the program: the guard is per executable, so tests that run the build's
// own executable at the same time would otherwise meet each other.
QString CopyProgram(const QString& folder)
{
    QDir().mkpath(folder);
    const QString exe = folder + "/zepcentral";
    QFile::copy(QString(ZEP_BUILD_DIR) + "/zepcentral", exe);
    return exe;
}

// The real program on an X server, started as it is or as another operating-system user.
struct TWindowedCopy {
    QProcess Process;
    TWindowedCopy(const TXvfbDisplay& x, const QString& executable, const QString& home,
                  const QString& user = QString(), const QProcessEnvironment& extra = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("QT_QPA_PLATFORM");
        env.remove("XDG_RUNTIME_DIR");
        env.insert("DISPLAY", x.Display());
        env.insert("ZEPCENTRAL_HOME", home);
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", home + "/config");
        for (const QString& key : extra.keys())
            env.insert(key, extra.value(key));
        Process.setProcessEnvironment(env);
        Process.setProcessChannelMode(QProcess::MergedChannels);
        if (user.isEmpty()) {
            Process.setProgram(executable);
        } else { // setpriv replaces itself with the program: the process id stays the program's
            Process.setProgram("setpriv");
            Process.setArguments({"--reuid=" + user, "--regid=nogroup", "--clear-groups", executable});
        }
        Process.start();
        Process.waitForStarted(-1);
    }
    ~TWindowedCopy()
    {
        if (Process.state() != QProcess::NotRunning) {
            Process.terminate();
            Process.waitForFinished(-1);
        }
    }
    // The title of the first visible window of this process that matches, once there is one;
    // empty when the process ends first. Xvfb now and then refuses a connection while it is busy
    // with many short-lived clients, and the toolkit then ends the program at once: it is started
    // again in that case.
    QString WaitForWindow(const TXvfbDisplay& x, const QRegularExpression& title)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            while (Process.state() == QProcess::Running) {
                const QString ids = x.XDoTool({"search", "--onlyvisible", "--pid", QString::number(Process.processId())});
                for (const QString& id : ids.split('\n', Qt::SkipEmptyParts)) {
                    const QString name = x.XDoTool({"getwindowname", id});
                    if (title.match(name).hasMatch())
                        return name;
                }
                Process.waitForFinished(100);
            }
            Output += Process.readAll();
            if (!Output.contains("could not connect to display"))
                break;
            Process.start();
            Process.waitForStarted(-1);
        }
        return QString();
    }
    QByteArray Output;
};

} // namespace

TEST(SingleInstance, SecondCopyFromSameFolderRaisesFirstAndEndsSilently)
{
    TProgramHome home;
    const QString exe = CopyProgram(home.Path());
    const QString log = home.File("actionlog.log");
    TRunningCopy first(exe, home.Path());
    ASSERT_TRUE(WaitForLine(log, "Application start"));

    TRunningCopy second(exe, home.Path());
    ASSERT_TRUE(second.Process.waitForFinished(20000));
    EXPECT_EQ(second.Process.exitCode(), 0);
    EXPECT_EQ(CountLines(log, "Application start"), 1);

    // The first copy was asked to come to the front and is still running.
    QElapsedTimer timer;
    timer.start();
    QByteArray output;
    while (timer.elapsed() < 10000 && !output.contains("Raised at the request of a second copy")) {
        first.Process.waitForReadyRead(200);
        output += first.Process.readAllStandardError() + first.Process.readAllStandardOutput();
    }
    EXPECT_TRUE(output.contains("Raised at the request of a second copy"));
    EXPECT_EQ(first.Process.state(), QProcess::Running);

    // SIGTERM closes it in order.
    first.Process.terminate();
    ASSERT_TRUE(first.Process.waitForFinished(10000));
    EXPECT_EQ(CountLines(log, "Application end"), 1);
}

TEST(SingleInstance, CopyInAnotherFolderRunsAndStaleBlockIsTakenOver)
{
    TProgramHome home;
    const QString exe = CopyProgram(home.Path());
    const QString log = home.File("actionlog.log");
    TRunningCopy original(CopyProgram(home.File("other")), home.File("other"));
    ASSERT_TRUE(WaitForLine(home.File("other/actionlog.log"), "Application start"));
    {
        TRunningCopy copy(exe, home.Path());
        ASSERT_TRUE(WaitForLine(log, "Application start"));
        copy.Process.kill(); // dies without giving its count back
        copy.Process.waitForFinished(5000);
    }
    // The dead copy's block does not keep the workstation from starting.
    TRunningCopy next(exe, home.Path());
    ASSERT_TRUE(next.Process.waitForStarted(10000));
    EXPECT_TRUE(WaitForLine(log, "Application start", 2));
    EXPECT_FALSE(next.Process.waitForFinished(500)); // still running
}

// Another operating-system user starting the same executable gets a copy of its own: the first
// copy's block is not theirs to open, and they are not kept out by it.
class SingleInstanceUsers : public LoginTest {};

TEST_F(SingleInstanceUsers, AnotherUserStartingTheSameExecutableReachesTheLogin)
{
    TXvfbDisplay x;
    ASSERT_TRUE(x.IsRunning()) << x.Error().toStdString();
    // The executable in a folder every user may read; the first copy (this user) runs there.
    QTemporaryDir programDir;
    ASSERT_TRUE(programDir.isValid());
    const QString exe = CopyProgram(programDir.path());
    QFile::setPermissions(programDir.path(), QFile::permissions(programDir.path()) | QFile::ReadOther | QFile::ExeOther |
                                                 QFile::ReadGroup | QFile::ExeGroup);
    TRunningCopy first(exe, programDir.path());
    ASSERT_TRUE(first.Process.waitForStarted(-1));
    ASSERT_TRUE(WaitForLine(programDir.filePath("actionlog.log"), "Application start"));

    // The other user's program folder (profiles and database of the fixture) is theirs.
    QProcess chown;
    chown.start("chown", {"-R", "nobody:nogroup", Home.Path()});
    ASSERT_TRUE(chown.waitForFinished(-1) && chown.exitCode() == 0);
    TWindowedCopy other(x, exe, Home.Path(), "nobody");
    EXPECT_EQ(other.WaitForWindow(x, QRegularExpression("^(Login required|Error)$")), "Login required")
        << (other.Output + other.Process.readAll()).toStdString();
    EXPECT_EQ(first.Process.state(), QProcess::Running);

    // SIGTERM closes the login and ends the other copy in order.
    other.Process.terminate();
    ASSERT_TRUE(other.Process.waitForFinished(-1));
    EXPECT_EQ(other.Process.exitCode(), 0);
    EXPECT_EQ(Home.LogMessages("actionlog.log").last(), "Application end");
}

TEST(SingleInstance, TerminationEndsTheProgramWhileTheGuardReportsAnError)
{
    TXvfbDisplay x;
    ASSERT_TRUE(x.IsRunning()) << x.Error().toStdString();
    TProgramHome home;
    const QString exe = CopyProgram(home.Path());
    // The folder for temporary files is a file: the guard's block cannot be made, and it says so.
    home.WriteText("notafolder", "");
    QProcessEnvironment extra;
    extra.insert("TMPDIR", home.File("notafolder"));
    TWindowedCopy copy(x, exe, home.Path(), QString(), extra);
    ASSERT_EQ(copy.WaitForWindow(x, QRegularExpression("^Error$")), "Error") << (copy.Output + copy.Process.readAll()).toStdString();

    copy.Process.terminate();
    ASSERT_TRUE(copy.Process.waitForFinished(-1));
    EXPECT_EQ(copy.Process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(copy.Process.exitCode(), 1);
    EXPECT_FALSE(QFile::exists(home.File("actionlog.log"))); // it ended before the start-up
}
