/*
 * Collects everything an update check needs into a context and runs the check once the dialog has
 * been shown. The check is driven by TUpdaterLibrary and logs each step into the dialog. It first
 * refreshes the updater itself, then compares four-part version numbers, downloads the files of
 * the first update, and hands a script to a separate updater process. When that process has been
 * started, the dialog accepts and the workstation is ended through the context's callback.
 */
#include "frmupdates.h"

#include "app/updaterlibrary.h"
#include "common/functionlib.h"
#include "common/inifile.h"
#include "common/programfolder.h"
#include "common/translation.h"
#include "common/versioninfo.h"
#include "common/zepactionlog.h"
#include "ui/dialogservice.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

// Reads the service address from the program settings, falling back to a built-in default.
// Locations are passed with a trailing separator so file names can be appended directly.
TUpdateCheckContext ProgramUpdateCheckContext(TUpdaterLibrary* library, TZEPActionLog* actionLog,
                                              std::function<void()> endWorkstation)
{
    TUpdateCheckContext c;
    c.Library = library;
    c.ActionLog = actionLog;
    c.OwnVersion = TVersionInfo().FileVersion;
    c.ServiceAddress = TIniFile(ProgramSettingsFile())
                           .ReadString(QStringLiteral("updates"), QStringLiteral("url"),
                                       QStringLiteral("https://updates.zepcentral.example/"));
    c.Language = CurrentLanguage();
    c.ProgramFolder = QDir::toNativeSeparators(ProgramFolder() + QLatin1Char('/'));
    c.TempFolder = GetTempFolder();
    c.ExecutablePath = QCoreApplication::applicationFilePath();
    // Starting the updater detached lets it keep running after the workstation exits.
    c.StartUpdater = [](const QString& program, const QStringList& arguments) {
        QProcess::startDetached(program, arguments);
    };
    c.EndWorkstation = std::move(endWorkstation);
    return c;
}

TfrmUpdates::TfrmUpdates(const TUpdateCheckContext& context, QWidget* parent)
    : QDialog(parent)
    , FContext(context)
{
    setObjectName(QStringLiteral("frmUpdates"));
    setWindowTitle(Tr("Check for updates"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(Tr("Using the updater to check for updates..."), this);
    layout->addWidget(label);
    txtLog = new QPlainTextEdit(this);
    txtLog->setObjectName(QStringLiteral("txtLog"));
    txtLog->setReadOnly(true);
    label->setBuddy(txtLog);
    txtLog->setAccessibleName(Tr("Progress"));
    layout->addWidget(txtLog, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cmdClose = new QPushButton(Tr("Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    buttons->addWidget(cmdClose);
    layout->addLayout(buttons);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::accept);
    resize(460, 300);
    FContext.ActionLog->Log(QStringLiteral("Loaded Updates form"));
}

TfrmUpdates::~TfrmUpdates() = default;

QString TfrmUpdates::LogText() const
{
    return txtLog->toPlainText();
}

// Defers the check until after the dialog is on screen; FStarted stops a second showing from
// starting it again.
void TfrmUpdates::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!FStarted)
        QTimer::singleShot(0, this, &TfrmUpdates::RunCheck);
}

// Logs the closing only once, however often done is called.
void TfrmUpdates::done(int result)
{
    if (!FClosingLogged) {
        FClosingLogged = true;
        FContext.ActionLog->Log(QStringLiteral("Updates form closing..."));
    }
    QDialog::done(result);
}

// Repaints at once because the check runs without returning to the event loop, so the text would
// not otherwise show until it ended.
void TfrmUpdates::Append(const QString& line)
{
    txtLog->appendPlainText(line);
    txtLog->repaint();
}

void TfrmUpdates::Finish()
{
    FContext.Library->FreeLibrary();
    Append(Tr("Finished"));
}

// Check returns true only after the updater process has been started. Only then is the dialog
// accepted and the workstation ended.
void TfrmUpdates::RunCheck()
{
    if (FStarted)
        return;
    FStarted = true;
    if (!Check())
        return;
    // The workstation ends; the updater carries on.
    accept();
    if (FContext.EndWorkstation)
        FContext.EndWorkstation();
}

bool TfrmUpdates::Check()
{
    TUpdaterLibrary& lib = *FContext.Library;
    TZEPActionLog& log = *FContext.ActionLog;
    Append(TrFormat("Current version: %s", {FContext.OwnVersion}));
    Append(Tr("Checking for updates..."));
    if (lib.InitLibrary(FContext.Language, QStringLiteral("zep"), FContext.ServiceAddress, FContext.ProgramFolder,
                        FContext.TempFolder)
        != TUpdaterLibrary::Ready) {
        Finish();
        return false;
    }
    log.Log(QStringLiteral("Update lib initialized"));
    Append(Tr("Contacting download site..."));

    if (lib.CheckExeUpdate() == TUpdaterLibrary::Available) {
        Append(Tr("Updating update program (exe)... Please wait"));
        log.Log(QStringLiteral("Downloading new updater exe file"));
        lib.DoExeUpdate();
    }
    // The updater program is expected in the program folder; both the DLL refresh and the final
    // update launch it from there.
    const QString updater = FContext.ProgramFolder + UpdaterProgramFileName();
    if (lib.CheckDllUpdate() == TUpdaterLibrary::Available) {
        if (!AskYesNo(this, Tr("The update DLL needs to be updates before you can check for updates. Do you want to "
                               "close the program and update it now?"))) {
            log.Log(QStringLiteral("User doesnt want to install new updater dll"));
            Finish();
            return false;
        }
        log.Log(QStringLiteral("Updater dll available and installing..."));
        Append(Tr("Updating update program (dll)... Please wait"));
        if (lib.DownloadDllUpdate() == TUpdaterLibrary::Ready) {
            log.Log(QStringLiteral("Downloaded ok"));
            // The updater is told to move the downloaded library from the temp folder over the one
            // in the program folder. The check then stops here, so the version comparison below
            // does not run.
            FContext.StartUpdater(updater, {QStringLiteral("internal"), FContext.TempFolder + UpdaterLibraryFileName(),
                                            FContext.ProgramFolder + UpdaterLibraryFileName(), FContext.ExecutablePath});
            lib.FreeLibrary();
            return true;
        }
    }

    Append(Tr("Contacting download site..."));
    lib.LoadAppInfo();
    Append(Tr("Processing information..."));
    lib.ProcessGlobalInfo();
    int latest[4] = {0, 0, 0, 0};
    lib.GetLatestVersion(latest[0], latest[1], latest[2], latest[3]);

    QStringList own;
    // Own versions without exactly four dot-separated parts end the check.
    if (SplitString(own, QStringLiteral("."), FContext.OwnVersion) != 4) {
        Finish();
        return false;
    }
    bool newer = false;
    for (int i = 0; i < 4; ++i) {
        const int mine = own.at(i).toInt();
        if (mine != latest[i]) {
            newer = mine < latest[i];
            break;
        }
    }
    if (!newer) {
        ShowInformation(this, Tr("There are no updates available at this time!"));
        Finish();
        return false;
    }
    const QString available = Tr("There are updates available!");
    const QString version = TrFormat("Update version: %d.%d.%d.%d",
                                     {QString::number(latest[0]), QString::number(latest[1]),
                                      QString::number(latest[2]), QString::number(latest[3])});
    Append(available);
    Append(version);
    log.Log(available);
    log.Log(version);

    lib.GetUpdateInformation();
    int updates = 0;
    lib.GetUpdateCount(updates);
    if (updates < 1) {
        Append(Tr("No valid update files found!"));
        Finish();
        return false;
    }
    QString description;
    // Only the first update, index 0, is described, downloaded and applied.
    lib.GetUpdateDescription(0, description);
    if (!AskYesNo(this, TrFormat("The following update is available: \r\n\r\n%s\r\n\r\nDo you want to update?",
                                 {description}))) {
        Finish();
        return false;
    }
    int files = 0;
    lib.GetFileCount(0, files);
    if (files < 1) {
        Append(Tr("No valid update files found!"));
        Finish();
        return false;
    }
    for (int i = 0; i < files; ++i) {
        Append(TrFormat("Downloading file %d/%d... Please wait", {QString::number(i + 1), QString::number(files)}));
        lib.GetUpdateFile(0, i);
    }
    QString script;
    lib.GetUpdateScript(0, script);
    if (!AskYesNo(this, Tr("To apply the updates the program needs to be shut down, do you want to continue?"))) {
        Finish();
        return false;
    }
    log.Log(QStringLiteral("Apply update.."));
    // Passes at most the first 255 characters of the script to the updater, followed by the path
    // of this executable.
    FContext.StartUpdater(updater, {script.left(255), FContext.ExecutablePath});
    lib.FreeLibrary();
    return true;
}
