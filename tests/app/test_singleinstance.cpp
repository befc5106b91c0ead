#include "support/programhome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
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
