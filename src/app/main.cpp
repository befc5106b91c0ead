#include "app/checkprevious.h"
#include "app/frmmain.h"
#include "app/frmsplash.h"
#include "app/zepapplication.h"
#include "common/commandline.h"
#include "common/programfolder.h"
#include "common/translation.h"
#include "ui/dialogservice.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <cstdio>

#include <memory>

namespace {

// --help, --version and --home DIR, read before any window system is needed (so they work
// without a display). Returns -1 to go on, else the exit code.
int ReadArguments(int argc, char** argv)
{
    QCoreApplication arguments(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Zepcentral, the operator workstation of an access-control installation."));
    const QCommandLineOption home(QStringLiteral("home"),
                                  QStringLiteral("Keep the program's files (profiles, databases, logs) in DIR "
                                                 "instead of the default folder; the same as $ZEPCENTRAL_HOME."),
                                  QStringLiteral("DIR"));
    parser.addOption(home);
    const int exit = ParseProgramArguments(parser, QCoreApplication::arguments());
    if (exit >= 0)
        return exit;
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "zepcentral: unexpected argument '%s'\nTry 'zepcentral --help' for the options.\n",
                     qPrintable(parser.positionalArguments().first()));
        return 2;
    }
    if (parser.isSet(home))
        qputenv("ZEPCENTRAL_HOME", QFile::encodeName(QDir(parser.value(home)).absolutePath()));
    return -1;
}

} // namespace

// $ZEPCENTRAL_QUIT_AFTER_START makes the program close its main window as soon as the start-up
// is complete (start-up timing).
int main(int argc, char** argv)
{
    if (const int exit = ReadArguments(argc, argv); exit >= 0)
        return exit;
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
    // An installed program keeps its files in the user's own folder, made on first use.
    QString folderError;
    const bool newFolder = PrepareUserProgramFolder(folderError);
    if (!folderError.isEmpty()) {
        ShowError(nullptr, folderError);
        return 1;
    }
    if (newFolder)
        ShowInformation(nullptr, TrFormat("Zepcentral keeps its files in %s.\n\nThere is no profile yet. To add one, "
                                          "put a profile file (name.ini, with the sections [profile], [database] and "
                                          "[zepconnection]) in the folder profiles there and start Zepcentral again; "
                                          "see the README of the installation.",
                                          {QDir::toNativeSeparators(ProgramFolder())}));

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
