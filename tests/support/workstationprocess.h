#pragma once
#include "programhome.h"
#include "xvfbdisplay.h"

#include <QProcess>
#include <QProcessEnvironment>

// The real workstation program on a private X server, in a program folder of its own, run
// from a private copy of the executable (the single-instance guard is per executable, and
// other tests may run theirs at the same time). An operator logs in by typed keystrokes.
class TWorkstationProcess {
public:
    TWorkstationProcess(const TXvfbDisplay& display, const TProgramHome& home,
                        const QProcessEnvironment& extra = QProcessEnvironment());
    ~TWorkstationProcess(); // SIGTERM: the program shuts down in order

    bool Started() const { return FProcess.state() == QProcess::Running; }
    // Types user and password into the login dialog; true once the session has started.
    bool Login(const QString& user, const QString& password);
    // Waits for a line in the action log (the message part of an entry).
    bool WaitForActionLog(const QString& message, int timeoutMs = 20000) const;
    // Ends the program with SIGTERM; true when it ended within the time.
    bool Stop();
    QString Output();

    // Writes the demo installation (scripts/demo-home) into the program folder.
    static bool PrepareDemoHome(const TProgramHome& home);

private:
    const TXvfbDisplay& FDisplay;
    const TProgramHome& FHome;
    QProcess FProcess;
};
