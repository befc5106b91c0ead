#pragma once
#include "databasebackup.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <functional>

class QThread;

// The backups of one embedded database: copies made on a worker thread of their own, one at a
// time, so the window thread (and with it the event path) never waits for a copy; the daily copy
// into the backups folder, of which the newest Keep are kept; and the checked copy a restore puts
// in place.
class TBackupService : public QObject {
    Q_OBJECT
public:
    // database and key: the file and its key. folder: where the daily copies go, each named
    // prefix-yyyyMMdd-HHmmss.accdb.
    TBackupService(const QString& database, const QString& key, const QString& folder, const QString& prefix,
                   QObject* parent = nullptr);
    // A running copy is stopped (its partial file removed) and waited for.
    ~TBackupService() override;

    QString Database() const { return FDatabase; }
    QString Folder() const { return FFolder; }
    // How many daily copies are kept; 0 or less: no daily copy is made.
    int Keep = 14;
    // Pages a copy takes in one step.
    int PagesPerStep = 256;
    // Where the service's lines go (the action log).
    std::function<void(const QString&)> OnLog;

    // Starts a copy into target; false when a copy is running already.
    bool Start(const QString& target);
    bool Busy() const { return FThread != nullptr; }
    // Stops the running copy at its next step: it ends as failed ("Backup cancelled") and its
    // partial file is removed. Nothing when no copy runs.
    void Cancel() { FCancel = true; }
    // Runs the event loop until the running copy or check has ended.
    void Wait();

    // The name a copy made at that moment gets in the backups folder.
    QString BackupFileName(const QDateTime& moment) const;
    // This database's copies in the backups folder, newest first.
    QStringList Backups() const;
    // True when the backups folder holds no copy of this database made on that day.
    bool DailyDue(const QDateTime& now) const;
    // Makes the daily copy when it is due (and no copy is running); true when one was started.
    bool CheckDaily(const QDateTime& now);
    // Checks for the daily copy after firstMs, then every intervalMs.
    void StartDaily(int firstMs, int intervalMs);
    // Removes the oldest copies beyond Keep; returns the removed files.
    QStringList Prune();

    // A restore: Stage copies and checks the file beside the database (see TDatabaseBackup);
    // Discard removes a staged copy the operator did not want; Replace puts it in place (the
    // database must be closed) and keeps the replaced file, whose name it returns in kept.
    TDatabaseBackup::TCheck Stage(const QString& file, QString& error);
    // The same on the worker thread (a check reads the whole file): Staged tells the outcome.
    // False when a copy or a check is running already.
    bool StartStage(const QString& file);
    void Discard();
    bool Replace(QString& kept, QString& error);

signals:
    // Pages copied and pages in all, now and then during a copy.
    void Progress(int copied, int total);
    // A copy ended: ok, or the reason it failed.
    void Finished(const QString& target, bool ok, const QString& error);
    // A check that StartStage began has ended; the staged copy is in place when it is usable.
    void Staged(const QString& file, const TDatabaseBackup::TCheck& check, const QString& error);

private:
    // Runs work on a worker thread of its own, then done on this thread; false when busy.
    bool RunOnWorker(std::function<void()> work, std::function<void()> done);
    void WorkerEnded();
    void CopyEnded();
    void Log(const QString& line) const;

    QString FDatabase;
    QString FKey;
    QString FFolder;
    QString FPrefix;
    QThread* FThread = nullptr;
    std::function<void()> FDone;
    TDatabaseBackup::TCheck FCheck;
    QString FTarget;
    bool FDaily = false;
    bool FResult = false;
    QString FError;
    qint64 FStartedMs = 0;
    std::atomic<bool> FCancel{false};
    std::atomic<int> FLastReported{-1};
    QTimer FDailyTimer;
    int FDailyIntervalMs = 0;
};
