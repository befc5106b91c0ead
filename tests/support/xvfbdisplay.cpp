/*
 * Runs a private Xvfb server, and optionally an openbox window manager, as child processes. Both
 * are driven through short-lived xdotool and xprop processes whose DISPLAY points at the chosen
 * display. The constructor takes the first free display number from 90 to 139 and waits until a
 * client can connect. The destructor terminates the window manager before the server. Each helper
 * blocks until its tool ends or times out.
 */
#include "xvfbdisplay.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

TXvfbDisplay::TXvfbDisplay()
{
    // The search stops as soon as a server is running. A server that never becomes reachable is
    // killed, and the next number is tried.
    for (int n = 90; n < 140 && !IsRunning(); ++n) {
        // A lock file or socket means the number is taken; for example, with /tmp/.X90-lock
        // present, the first try is :91.
        if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) ||
            QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
            continue;
        FDisplay = QStringLiteral(":%1").arg(n);
        FServer.start(QStringLiteral("Xvfb"), {FDisplay, QStringLiteral("-screen"), QStringLiteral("0"),
                                               QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                                               QStringLiteral("tcp")});
        // If Xvfb cannot be started at all, the search ends at once and the error text is kept.
        if (!FServer.waitForStarted(5000)) {
            FError = FServer.errorString();
            return;
        }
        // Ready once a client can connect.
        QElapsedTimer timer;
        timer.start();
        // Polls for up to 10 s, stopping early if Xvfb exits. Each probe gets 2 s.
        while (timer.elapsed() < 10000 && FServer.state() == QProcess::Running) {
            QProcess probe;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("DISPLAY"), FDisplay);
            probe.setProcessEnvironment(env);
            probe.start(QStringLiteral("xdotool"), {QStringLiteral("getmouselocation")});
            // A zero exit from xdotool getmouselocation shows the server accepts clients, and the
            // constructor returns with the server running.
            if (probe.waitForFinished(2000) && probe.exitCode() == 0)
                return;
            QThread::msleep(100);
        }
        FServer.kill();
        FServer.waitForFinished(2000);
    }
    if (FError.isEmpty())
        FError = QStringLiteral("no free display for Xvfb");
}

TXvfbDisplay::~TXvfbDisplay()
{
    // The window manager is stopped first, while its display still exists. Each process gets 5 s
    // after SIGTERM before a kill, then 2 s to be reaped.
    if (FWindowManager.state() != QProcess::NotRunning) {
        FWindowManager.terminate();
        if (!FWindowManager.waitForFinished(5000))
            FWindowManager.kill();
        FWindowManager.waitForFinished(2000);
    }
    if (FServer.state() != QProcess::NotRunning) {
        FServer.terminate();
        if (!FServer.waitForFinished(5000))
            FServer.kill();
        FServer.waitForFinished(2000);
    }
}

QString TXvfbDisplay::XDoTool(const QStringList& args) const
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), FDisplay);
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral("xdotool"), args);
    tool.waitForFinished(10000);
    // Only standard output is returned; the exit code and error output are ignored, so a failed or
    // timed-out call returns whatever output it produced.
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

QString TXvfbDisplay::WaitForWindow(const QString& titlePattern, int timeoutMs) const
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        const QString ids =
            XDoTool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), titlePattern});
        if (!ids.isEmpty())
            return ids.split(QLatin1Char('\n')).first();
        QThread::msleep(100);
    }
    return QString();
}

void TXvfbDisplay::Type(const QString& text) const
{
    // Leaves 20 ms between keystrokes.
    XDoTool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

void TXvfbDisplay::Key(const QString& key) const
{
    XDoTool({QStringLiteral("key"), key});
}

bool TXvfbDisplay::StartWindowManager()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), FDisplay);
    FWindowManager.setProcessEnvironment(env);
    FWindowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!FWindowManager.waitForStarted(5000))
        return false;
    // Up once it announces itself on the root window.
    QElapsedTimer timer;
    timer.start();
    // Waits up to 20 s, stopping early if openbox exits.
    while (timer.elapsed() < 20000 && FWindowManager.state() == QProcess::Running) {
        QProcess probe;
        probe.setProcessEnvironment(env);
        probe.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
        // The window manager counts as up once the root window carries _NET_SUPPORTING_WM_CHECK,
        // which xprop prints with "window id".
        if (probe.waitForFinished(2000) && probe.readAllStandardOutput().contains("window id"))
            return true;
        QThread::msleep(100);
    }
    return false;
}

QStringList TXvfbDisplay::StackingOrder() const
{
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), FDisplay);
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    probe.waitForFinished(5000);
    // "_NET_CLIENT_LIST_STACKING(WINDOW): window id # 0x200003, 0x400007"
    const QString text = QString::fromUtf8(probe.readAllStandardOutput());
    QStringList ids;
    const qsizetype hash = text.indexOf(QLatin1Char('#'));
    // The ids follow the '#'. Without a '#', for example when the property is absent, the result
    // is an empty list.
    if (hash < 0)
        return ids;
    for (const QString& id : text.mid(hash + 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        ids << QString::number(id.trimmed().toULongLong(nullptr, 16));
    return ids;
}
