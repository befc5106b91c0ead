/*
 * Lets the operator back up and restore the workstation's database. Backing up asks for a target
 * file, starts the backup service and follows it with a non-modal progress dialog; the service's
 * Finished signal ends it in BackupEnded. Restoring asks for a file and has the service check it
 * in the background; the Staged signal brings the verdict to FileChecked, which refuses the file
 * or asks, closes the views and has the workstation swap the database. FTarget and FRestore tie
 * each signal to the operator's own request, since the service also reports work this object did
 * not start.
 */
#include "backupcommands.h"

#include "workstation/workstation.h"
#include "common/translation.h"
#include "db/backupservice.h"
#include "ui/dialogservice.h"
#include "ui/viewhost.h"
#include "views/monitor/frmmutations.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QProgressDialog>

namespace {

// Why a file cannot become the database, for the operator.
QString RefusalText(const TDatabaseBackup::TCheck& check, const QString& file)
{
    using V = TDatabaseBackup::TVerdict;
    // Usable yields an empty text; FileChecked calls this only for the other verdicts.
    switch (check.Verdict) {
    case V::Missing:
        return TrFormat("The file %s does not exist.", {file});
    case V::Unreadable:
        return TrFormat("The file %s cannot be opened as a database of this installation: it is damaged or cut off, "
                        "encrypted with another password, or not a database at all.",
                        {file});
    case V::Damaged:
        return TrFormat("The database in %s is damaged: the integrity check found faults.", {file});
    case V::Foreign:
        return TrFormat("The file %s is not a Zepcentral database.", {file});
    case V::Newer:
        return TrFormat("The file %s was made by a newer version of Zepcentral (database version %s).",
                        {file, QString::number(check.Version)});
    case V::Usable:
        break;
    }
    return {};
}

} // namespace

TBackupCommands::TBackupCommands(TWorkstation& workstation, TViewHost& host, QObject* parent)
    : QObject(parent)
    , FWorkstation(workstation)
    , FHost(host)
{
    // A profile with a server database has no backup service, so nothing is connected; every
    // command then stops in ExplainServerBackup before it touches the service.
    if (TBackupService* service = FWorkstation.Backups()) {
        connect(service, &TBackupService::Finished, this, &TBackupCommands::BackupEnded);
        connect(service, &TBackupService::Staged, this,
                [this](const QString& file, const TDatabaseBackup::TCheck& check) { FileChecked(file, check); });
    }
}

bool TBackupCommands::ExplainServerBackup()
{
    // With a backup service the database is embedded and the normal commands apply, so nothing is
    // shown.
    if (FWorkstation.Backups())
        return false;
    const TZEPProfile* profile = FWorkstation.ActiveProfile();
    const QString database = profile ? profile->DBFilename : QString();
    // The options shown fall back to localhost and port 3306 when the profile leaves host or port
    // unset; with no profile the user and database parts stay empty, e.g. "-h localhost -P 3306 -u
    // -p".
    const QString host = profile && !profile->DBHost.isEmpty() ? profile->DBHost : QStringLiteral("localhost");
    const QString port = profile && profile->DBPort > 0 ? QString::number(profile->DBPort) : QStringLiteral("3306");
    const QString user = profile ? profile->DBUsername : QString();
    const QString options = QStringLiteral("-h %1 -P %2 -u %3 -p").arg(host, port, user);
    ShowInformation(FHost.DialogParent(),
                    TrFormat("The database of this profile is kept by a MySQL/MariaDB server. Back it up and restore it "
                             "with the server's own tools, for instance:\r\n\r\n"
                             "mysqldump %s --single-transaction --routines %s > zepcentral.sql\r\n"
                             "mysql %s %s < zepcentral.sql\r\n\r\n"
                             "Or ask the server's administrator, whose backups may cover it already.",
                             {options, database, options, database}));
    return true;
}

bool TBackupCommands::BackupRunning()
{
    // Dereferences the service without a check, so it must only be called after
    // ExplainServerBackup returned false.
    if (!FWorkstation.Backups()->Busy())
        return false;
    ShowInformation(FHost.DialogParent(),
                    Tr("A backup of the database is being made or a file to restore is being checked. Please wait until it is finished."));
    return true;
}

void TBackupCommands::BackupDatabase()
{
    if (ExplainServerBackup() || BackupRunning())
        return;
    TBackupService& service = *FWorkstation.Backups();
    const QString file = Dialogs().SaveFileName(FHost.DialogParent(), Tr("Backup database"),
                                                service.BackupFileName(QDateTime::currentDateTime()),
                                                Tr("Database backups (*.accdb)"), QStringLiteral("accdb"));
    if (file.isEmpty())
        return;
    // Written over, the database itself would be lost.
    const QFileInfo chosen(file);
    // exists() comes first because the canonical path of a missing file is empty and could match
    // an empty one; two different spellings of the same file still resolve to one canonical path
    // here.
    if (chosen.exists() && chosen.canonicalFilePath() == QFileInfo(service.Database()).canonicalFilePath()) {
        ShowError(FHost.DialogParent(), Tr("A backup cannot be written over the database itself. Choose another file."));
        return;
    }
    FWorkstation.ActionLog().Log(QStringLiteral("Backup database to %1").arg(file));
    // Set before Start so the Finished signal of this copy is recognised in BackupEnded;
    // FCancelled from an earlier copy must not suppress this one's error.
    FTarget = file;
    FCancelled = false;
    if (!service.Start(file))
        return;
    // Not modal: the operator goes on working while the copy runs; shown once it takes a while.
    auto* progress = new QProgressDialog(TrFormat("Backing up the database to %s...", {file}), Tr("Cancel"), 0, 100,
                                         FHost.DialogParent());
    progress->setObjectName(QStringLiteral("prgBackup"));
    progress->setWindowTitle(Tr("Backup database"));
    progress->setAccessibleName(Tr("Backup database"));
    auto* bar = new QProgressBar(progress);
    bar->setAccessibleName(Tr("Backup progress"));
    progress->setBar(bar);
    // Without these the dialog would hide or reset itself when the value reaches the maximum; it
    // is closed only in BackupEnded, and WA_DeleteOnClose then deletes it, which also clears
    // FProgress.
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setMinimumDuration(500);
    progress->setAttribute(Qt::WA_DeleteOnClose);
    progress->setValue(0);
    // The dialog is the connection's context, so the connection goes when the dialog is deleted. A
    // total of 0 gives maximum 1 and value 0, so the bar never has an empty range.
    connect(&service, &TBackupService::Progress, progress, [progress](int copied, int total) {
        progress->setMaximum(std::max(total, 1));
        progress->setValue(std::min(copied, total));
    });
    // The flag makes BackupEnded skip the failure message that the cancelled copy reports.
    connect(progress, &QProgressDialog::canceled, this, [this] {
        FCancelled = true;
        FWorkstation.Backups()->Cancel();
    });
    FProgress = progress;
}

void TBackupCommands::BackupEnded(const QString& target, bool ok, const QString& error)
{
    // Finished also reports copies made without this object, which have another or no target.
    if (target != FTarget)
        return; // the daily copy tells only the log
    FTarget.clear();
    if (FProgress)
        FProgress->close();
    // A cancelled copy ends as a failure; only then is the report left out.
    if (!ok && FCancelled)
        return; // the operator's own choice; the action log has the line
    if (ok)
        ShowInformation(FHost.DialogParent(), TrFormat("The database was backed up to %s.", {target}));
    else
        ShowError(FHost.DialogParent(), TrFormat("The backup of the database failed: %s", {error}));
}

void TBackupCommands::RestoreDatabase()
{
    if (ExplainServerBackup() || BackupRunning())
        return;
    TBackupService& service = *FWorkstation.Backups();
    const QString file = Dialogs().OpenFileName(FHost.DialogParent(), Tr("Restore database"), service.Folder(),
                                                Tr("Database backups (*.accdb)"));
    if (file.isEmpty())
        return;
    // Remembered so the Staged signal can be matched to this request; the check itself runs on the
    // service's worker thread.
    FRestore = file;
    service.StartStage(file);
}

void TBackupCommands::FileChecked(const QString& file, const TDatabaseBackup::TCheck& check)
{
    if (file != FRestore)
        return;
    FRestore.clear();
    TBackupService& service = *FWorkstation.Backups();
    // Any verdict but Usable is logged with the service's detail and shown with the operator's
    // text from RefusalText; nothing is swapped.
    if (check.Verdict != TDatabaseBackup::TVerdict::Usable) {
        FWorkstation.ActionLog().Log(QStringLiteral("Restore from %1 refused: %2").arg(file, check.Detail));
        ShowError(FHost.DialogParent(), RefusalText(check, file) + QStringLiteral("\r\n\r\n") + Tr("Nothing was restored."));
        return;
    }
    if (!AskYesNo(FHost.DialogParent(),
                  TrFormat("Replace the current database by the backup %s?\r\n\r\nThe current database is kept as a "
                           "file beside it; what was stored after the backup was made stays only in that file. Open "
                           "windows other than the mutation list are closed.",
                           {file}))) {
        // The operator declined, so the staged file is dropped and the current database stays.
        service.Discard();
        return;
    }
    // The mutation list is kept open; every other view inside an MDI child window is closed before
    // the swap, as they show the replaced data.
    FWorkstation.ActionLog().Log(QStringLiteral("Restore database from %1").arg(file));
    // The open views show the data of the database that goes.
    for (QWidget* view : FHost.Views())
        if (!qobject_cast<TfrmMutations*>(view))
            if (auto* window = qobject_cast<QMdiSubWindow*>(view->parentWidget()))
                window->close();
    QString kept;
    QString error;
    // On success kept holds where the replaced database now lies; on failure error holds the
    // reason shown.
    if (FWorkstation.RestoreDatabase(kept, error))
        ShowInformation(FHost.DialogParent(),
                        TrFormat("The database was restored from %s.\r\n\r\nThe replaced database is kept as %s.", {file, kept}));
    else
        ShowError(FHost.DialogParent(), TrFormat("The database could not be restored: %s", {error}));
}

void InstallBackupCommands(TWorkstation& workstation, TViewHost& host)
{
    // Parented to the host's dialog window, so the commands and the lambdas that point at them
    // live and die with it.
    auto* commands = new TBackupCommands(workstation, host, host.DialogParent());
    host.RegisterCommand(QStringLiteral("mnuFileBackup"), [commands] { commands->BackupDatabase(); });
    host.RegisterCommand(QStringLiteral("mnuFileRestore"), [commands] { commands->RestoreDatabase(); });
}
