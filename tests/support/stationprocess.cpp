/*
 * Runs zepstation as a child process on a temporary program folder that holds one saved profile.
 * Its environment points the program home, the config folder and the login password into that
 * setup. Output lines are collected as they arrive. Start, Stop and Kill manage the process, and
 * FKilled lets Stop count a deliberate SIGKILL as success. The destructor stops the process and,
 * when the test has failed, prints what it said.
 */
#include "stationprocess.h"

#include "outputlines.h"
#include "zepsim/simtestutil.h"

#include <QDir>

#include <csignal>

TStationProcess::TStationProcess(const QString& name, const TZEPProfile& profile)
    : FName(name)
{
    QDir().mkpath(FHome.filePath("profiles"));
    QDir().mkpath(FHome.filePath("data"));
    TZEPProfile saved = profile;
    saved.Name = name;
    // The profile file is named after the station, the same name passed to --profile below.
    saved.FilePath = FHome.filePath("profiles/" + name + ".ini");
    EXPECT_TRUE(saved.SaveProfile(saved.FilePath, nullptr));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZEPCENTRAL_HOME", FHome.path());
    env.insert("XDG_CONFIG_HOME", FHome.filePath("config"));
    env.insert("ZEPSTATION_PASSWORD", "admin");
    FProcess.setProcessEnvironment(env);
    FProcess.setProgram(QStringLiteral(ZEP_BUILD_DIR "/zepstation"));
    FProcess.setArguments({"--profile", name, "--user", "admin"});
    CollectOutputLines(FProcess, Output, FOut, FErr);
}

TStationProcess::~TStationProcess()
{
    const bool stopped = Stop();
    // Only the last 4000 bytes of standard error are attached to the failure.
    EXPECT_TRUE(stopped) << FErr.right(4000).toStdString();
    if (::testing::Test::HasFailure())
        std::fprintf(stderr, "---- %s ----\n%s\n%s\n", qPrintable(FName), qPrintable(Output.join('\n')),
                     FErr.right(4000).constData());
}

bool TStationProcess::Start()
{
    // The output and any partial line are cleared, so Said sees only this run. Standard error
    // (FErr) is kept across restarts.
    Output.clear();
    FOut.clear();
    FKilled = false;
    FProcess.start();
    return FProcess.waitForStarted(10000);
}

bool TStationProcess::Ready()
{
    // Waits, with a 30000 ms limit, until both phrases have appeared in the collected output
    // lines.
    return WaitFor([&] { return Said("logged in") && Said("controller connected"); }, 30000);
}

void TStationProcess::Kill()
{
    if (FProcess.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(FProcess.processId()), SIGKILL);
    FProcess.waitForFinished(-1);
    FKilled = true;
}

bool TStationProcess::Stop()
{
    if (FProcess.state() == QProcess::NotRunning)
        return FKilled || (FProcess.exitStatus() == QProcess::NormalExit && FProcess.exitCode() == 0);
    ::kill(pid_t(FProcess.processId()), SIGTERM);
    if (!FProcess.waitForFinished(20000))
        FProcess.kill();
    FProcess.waitForFinished(5000);
    return FProcess.exitStatus() == QProcess::NormalExit && FProcess.exitCode() == 0;
}
