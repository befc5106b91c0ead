#pragma once
#include "db/databasebackup.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QProgressDialog;

class TViewHost;
class TWorkstation;

// File > "Backup database..." and "Restore database...": the operator's side of the copies the
// workstation's backup service makes. A copy runs in the background, shows its progress (with a
// Cancel button) and tells its outcome when it ends; a restore checks the chosen file first,
// asks, closes the open views (they show the replaced data) and reconnects. A server database is backed up with the server's own tools,
// which both items explain.
// The check of a file to restore reads all of it, so it runs on the backup service's worker
// thread; the question and the restore follow when it has ended.
class TBackupCommands : public QObject {
    Q_OBJECT
public:
    TBackupCommands(TWorkstation& workstation, TViewHost& host, QObject* parent = nullptr);

    void BackupDatabase();
    void RestoreDatabase();

private:
    // For a profile without an embedded database: how its server is backed up. True when shown.
    bool ExplainServerBackup();
    bool BackupRunning();
    void BackupEnded(const QString& target, bool ok, const QString& error);
    // The chosen file was checked (off the window thread: it reads the whole file).
    void FileChecked(const QString& file, const TDatabaseBackup::TCheck& check);

    TWorkstation& FWorkstation;
    TViewHost& FHost;
    QString FTarget;  // the operator's copy that is running
    QPointer<QProgressDialog> FProgress; // its progress, while it runs
    bool FCancelled = false;             // the operator stopped it
    QString FRestore; // the file whose check is running
};

// Registers both menu items; the commands live as long as the host's window.
void InstallBackupCommands(TWorkstation& workstation, TViewHost& host);
