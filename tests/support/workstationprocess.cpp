#include "workstationprocess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

TWorkstationProcess::TWorkstationProcess(const TXvfbDisplay& display, const TProgramHome& home,
                                         const QProcessEnvironment& extra)
    : FDisplay(display)
    , FHome(home)
{
    const QString exe = home.File("zepcentral");
    if (!QFile::exists(exe))
        QFile::copy(QStringLiteral(ZEP_BUILD_DIR "/zepcentral"), exe);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("DISPLAY"), display.Display());
    env.insert(QStringLiteral("ZEPCENTRAL_HOME"), home.Path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.File(QStringLiteral("config")));
    for (const QString& key : extra.keys())
        env.insert(key, extra.value(key));
    FProcess.setProcessEnvironment(env);
    FProcess.setProcessChannelMode(QProcess::MergedChannels);
    // Xvfb now and then refuses a connection while it is busy with many short-lived clients;
    // the toolkit then ends the program at once. Start it again in that case.
    for (int attempt = 0; attempt < 3; ++attempt) {
        FProcess.start(exe, {});
        FProcess.waitForStarted(10000);
        if (!FProcess.waitForFinished(1500))
            break;
        const QByteArray output = FProcess.readAll();
        if (!output.contains("could not connect to display"))
            break;
    }
}

TWorkstationProcess::~TWorkstationProcess()
{
    if (!Stop())
        FProcess.kill();
    FProcess.waitForFinished(5000);
}

bool TWorkstationProcess::Stop()
{
    if (FProcess.state() == QProcess::NotRunning)
        return true;
    FProcess.terminate();
    return FProcess.waitForFinished(15000);
}

QString TWorkstationProcess::Output()
{
    return QString::fromLocal8Bit(FProcess.readAll());
}

bool TWorkstationProcess::Login(const QString& user, const QString& password)
{
    // A window that has only just been mapped may miss the first keystrokes on a busy machine:
    // an attempt that does not log in is cleared and typed again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QString login = FDisplay.WaitForWindow(QStringLiteral("^Login required$"));
        if (login.isEmpty())
            return false;
        QThread::msleep(300);
        FDisplay.XDoTool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), login});
        // A fresh dialog without a last user starts in the user name field; after a refusal the
        // emptied password field has the focus, one field after the user name.
        if (attempt > 0)
            FDisplay.Key(QStringLiteral("shift+Tab"));
        FDisplay.XDoTool({QStringLiteral("key"), QStringLiteral("ctrl+a")});
        FDisplay.Type(user);
        FDisplay.Key(QStringLiteral("Tab"));
        FDisplay.XDoTool({QStringLiteral("key"), QStringLiteral("ctrl+a")});
        FDisplay.Type(password);
        FDisplay.Key(QStringLiteral("Return"));
        if (WaitForActionLog(QStringLiteral("SESSION START - "), 8000))
            return true;
        const QString refusal = FDisplay.WaitForWindow(QStringLiteral("^Warning$"), 1000);
        if (!refusal.isEmpty()) {
            FDisplay.XDoTool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), refusal});
            FDisplay.Key(QStringLiteral("Return"));
        }
    }
    return false;
}

bool TWorkstationProcess::WaitForActionLog(const QString& message, int timeoutMs) const
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        for (const QString& line : FHome.LogMessages(QStringLiteral("actionlog.log")))
            if (line.startsWith(message))
                return true;
        QThread::msleep(50);
    }
    return false;
}

bool TWorkstationProcess::PrepareDemoHome(const TProgramHome& home)
{
    QProcess prepare;
    prepare.start(QStringLiteral("bash"),
                  {QStringLiteral(ZEP_SOURCE_DIR "/scripts/demo-home"), QStringLiteral(ZEP_BUILD_DIR), home.Path()});
    return prepare.waitForFinished(60000) && prepare.exitCode() == 0;
}
