#include "app/checkprevious.h"
#include "app/frmmain.h"
#include "app/frmsplash.h"
#include "app/zepapplication.h"
#include "ui/dialogservice.h"

#include <QTimer>

#include <memory>

// The program reads no arguments. $ZEPCENTRAL_QUIT_AFTER_START makes it close its main window
// as soon as the start-up is complete (start-up timing).
int main(int argc, char** argv)
{
    TZepApplication app(argc, argv);

    // The program-wide objects; the main window is their frame and goes first at shutdown.
    TWorkstation workstation;
    // SIGTERM/SIGINT: close what is open, in order, whatever the start-up is doing (the guard's
    // error box included).
    std::unique_ptr<TfrmMain> frmMain;
    bool terminating = false;
    QTimer closer;
    closer.setInterval(50);
    QObject::connect(&closer, &QTimer::timeout, &app, [&frmMain] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
        else if (frmMain && frmMain->isVisible())
            frmMain->close();
    });
    QObject::connect(&app, &TZepApplication::TerminationRequested, &app, [&] {
        terminating = true;
        closer.start();
    });

    // 1. One copy per executable and user: a second one raises the first and ends, silently.
    TInstanceGuard guard(QCoreApplication::applicationFilePath());
    try {
        if (guard.CheckPrevious(1))
            return 0;
    } catch (const std::exception& error) {
        ShowError(nullptr, QString::fromLocal8Bit(error.what()));
        return 1;
    }

    // A second copy raises whatever this one shows: a question or the login while starting, else
    // the main window.
    QObject::connect(&guard, &TInstanceGuard::RaiseRequested, &app, [&frmMain] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w && frmMain && frmMain->isVisible())
            w = frmMain.get();
        if (!w)
            return;
        if (w->isMinimized())
            w->showNormal();
        w->raise();
        w->activateWindow();
        qInfo("Raised at the request of a second copy");
    });
    // 2-3. Splash and the application title.
    auto splash = std::make_unique<TfrmSplash>();
    splash->show();
    splash->repaint();
    QApplication::setApplicationDisplayName(QString());
    QApplication::setApplicationName(QStringLiteral("ZEP Application"));

    // 4. The main window runs the start-up sequence.
    try {
        frmMain = std::make_unique<TfrmMain>(splash.get(), &workstation);
    } catch (const std::exception& error) {
        splash.reset();
        ShowError(nullptr, QString::fromLocal8Bit(error.what()));
        return 1;
    }

    // 5. Run only when the login succeeded.
    int result = 0;
    if (frmMain->LoginSucceeded() && !terminating) {
        frmMain->setEnabled(false);
        frmMain->CompleteStartup(splash.get());
        splash.reset();
        frmMain->setEnabled(true);
        frmMain->show();
        if (qEnvironmentVariableIsSet("ZEPCENTRAL_QUIT_AFTER_START"))
            QTimer::singleShot(0, frmMain.get(), &QWidget::close);
        result = app.exec();
    }
    // 6. Shutdown: the frame with its views, then the workstation.
    frmMain.reset();
    workstation.Shutdown();
    return result;
}
