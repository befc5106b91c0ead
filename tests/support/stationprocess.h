#pragma once
#include "common/zepprofile.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// The workstation without windows (zepstation) as a process on a program folder of its own,
// logged in as admin on the folder's one profile. It can be stopped in order (SIGTERM), killed
// (SIGKILL) and started again on the same folder.
class TStationProcess {
public:
    // A fresh program folder whose one profile, name, is profile (saved there); Start starts it.
    TStationProcess(const QString& name, const TZEPProfile& profile);
    // Stops it in order (one killed on purpose stays as it is); a failed test shows what it said.
    ~TStationProcess();
    TStationProcess(const TStationProcess&) = delete;
    TStationProcess& operator=(const TStationProcess&) = delete;

    QString File(const QString& name) const { return FHome.filePath(name); }
    // Starts it (again): true when the process runs. Its output starts afresh.
    bool Start();
    // Logged in and linked to the controller.
    bool Ready();
    bool Said(const QString& part) const { return !Output.filter(part).isEmpty(); }
    bool Running() const { return FProcess.state() != QProcess::NotRunning; }
    // Ended by a signal (a kill), not by itself (a sanitizer's report ends it with a code).
    bool EndedBySignal() const { return !Running() && FProcess.exitStatus() == QProcess::CrashExit; }
    qint64 Pid() const { return FProcess.processId(); }
    // SIGKILL, as a crash would: returns once the process is gone.
    void Kill();
    // SIGTERM: true when it ended by itself with exit code 0 (or was killed on purpose).
    bool Stop();

    QStringList Output;

private:
    QString FName;
    QTemporaryDir FHome;
    QProcess FProcess;
    QByteArray FOut;
    QByteArray FErr;
    bool FKilled = false;
};
