/*
 * Runs database copies and restore checks for one database on a worker thread, one job at a time.
 * RunOnWorker keeps the single QThread in FThread. When that thread finishes, WorkerEnded runs on
 * this object's thread, disposes of the thread and calls the job's done step, which reads the
 * results the worker left in FResult, FError or FCheck. Start makes a copy and reports progress
 * through queued calls; CopyEnded logs the result, prunes after a daily copy and emits Finished.
 * The daily timer calls CheckDaily, which starts a copy named by the current time when no copy of
 * today exists.
 */
#include "backupservice.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

namespace {

const char* const StampFormat = "yyyyMMdd-HHmmss";

} // namespace

TBackupService::TBackupService(const QString& database, const QString& key, const QString& folder,
                               const QString& prefix, QObject* parent)
    : QObject(parent)
    , FDatabase(database)
    , FKey(key)
    , FFolder(folder)
    , FPrefix(prefix)
{
    // The first timeout comes after StartDaily's firstMs; after that the timer repeats every
    // intervalMs.
    connect(&FDailyTimer, &QTimer::timeout, this, [this] {
        CheckDaily(QDateTime::currentDateTime());
        FDailyTimer.setInterval(FDailyIntervalMs);
    });
}

TBackupService::~TBackupService()
{
    if (FThread) {
        // Once this is set the copy's progress callback returns false, so the wait lasts only
        // until the copy's next step.
        FCancel = true;
        FThread->wait();
        delete FThread;
        FThread = nullptr;
    }
}

void TBackupService::Log(const QString& line) const
{
    if (OnLog)
        OnLog(line);
}

bool TBackupService::RunOnWorker(std::function<void()> work, std::function<void()> done)
{
    if (FThread)
        return false;
    // A new job starts uncancelled, even if Cancel was called while nothing was running.
    FCancel = false;
    FDone = std::move(done);
    FThread = QThread::create(std::move(work));
    // finished is emitted on the worker thread, so WorkerEnded runs queued on this object's
    // thread.
    connect(FThread, &QThread::finished, this, &TBackupService::WorkerEnded);
    FThread->start(QThread::LowPriority);
    return true;
}

void TBackupService::WorkerEnded()
{
    if (!FThread)
        return;
    // wait ensures the thread has fully ended before its object is released.
    FThread->wait();
    FThread->deleteLater();
    FThread = nullptr;
    // FThread and FDone are cleared before done runs, so done may start the next job.
    const std::function<void()> done = std::move(FDone);
    FDone = nullptr;
    if (done)
        done();
}

bool TBackupService::Start(const QString& target)
{
    if (FThread)
        return false;
    FTarget = target;
    FResult = false;
    FError.clear();
    FLastReported = -1;
    QDir().mkpath(QFileInfo(target).absolutePath());
    Log(QStringLiteral("Database backup to %1 started").arg(target));
    FStartedMs = QDateTime::currentMSecsSinceEpoch();
    TDatabaseBackup::TCopyOptions options;
    options.PagesPerStep = PagesPerStep;
    // Runs on the worker thread. Only a change of whole percent is passed on: 512 of 1000 pages is
    // 51, and nothing more is sent until 520. FLastReported was reset to -1, so the first call
    // always reports.
    options.Progress = [this](int copied, int total) {
        // At most a hundred reports per copy reach the window thread.
        const int percent = total > 0 ? int(qint64(copied) * 100 / total) : 100;
        if (percent != FLastReported.exchange(percent))
            QMetaObject::invokeMethod(this, [this, copied, total] { emit Progress(copied, total); }, Qt::QueuedConnection);
        return !FCancel;
    };
    // The worker gets its own copies of the path and key rather than reading this object's fields.
    const QString database = FDatabase;
    const QString key = FKey;
    return RunOnWorker(
        [this, database, key, target, options] {
            QString error;
            // CopyEnded reads FResult and FError only after WorkerEnded has waited for the thread.
            FResult = TDatabaseBackup::Copy(database, key, target, error, options);
            FError = error;
        },
        [this] { CopyEnded(); });
}

bool TBackupService::StartStage(const QString& file)
{
    const QString database = FDatabase;
    const QString key = FKey;
    return RunOnWorker(
        [this, file, database, key] {
            QString error;
            FCheck = TDatabaseBackup::Stage(file, database, key, error);
            FError = error;
        },
        [this, file] { emit Staged(file, FCheck, FError); });
}

void TBackupService::CopyEnded()
{
    const QString target = FTarget;
    const bool ok = FResult;
    const QString error = FError;
    if (ok)
        Log(QStringLiteral("Database backup written to %1 in %2 ms")
                .arg(target)
                .arg(QDateTime::currentMSecsSinceEpoch() - FStartedMs));
    else
        Log(QStringLiteral("Error: database backup to %1 failed: %2").arg(target, error));
    // Only a successful daily copy prunes; a copy started directly through Start leaves FDaily
    // false.
    if (ok && FDaily)
        Prune();
    FDaily = false;
    emit Finished(target, ok, error);
}

void TBackupService::Wait()
{
    if (!FThread)
        return;
    // A local loop that quits on either end signal; both are emitted from the job's done step.
    QEventLoop loop;
    connect(this, &TBackupService::Finished, &loop, &QEventLoop::quit);
    connect(this, &TBackupService::Staged, &loop, &QEventLoop::quit);
    if (FThread)
        loop.exec();
}

QString TBackupService::BackupFileName(const QDateTime& moment) const
{
    return QDir(FFolder).filePath(FPrefix + QLatin1Char('-') + moment.toString(QString::fromLatin1(StampFormat))
                                  + QStringLiteral(".accdb"));
}

QStringList TBackupService::Backups() const
{
    // The stamp sorts as the time: newest first is the names in reverse order.
    const QRegularExpression pattern(QStringLiteral("^%1-\\d{8}-\\d{6}\\.accdb$").arg(QRegularExpression::escape(FPrefix)));
    QStringList files;
    // The glob narrows the listing, and the pattern then keeps only names with exactly the stamp
    // form. Names sort descending, so the newest come first.
    const QStringList names = QDir(FFolder).entryList({FPrefix + QStringLiteral("-*.accdb")}, QDir::Files, QDir::Name | QDir::Reversed);
    for (const QString& name : names)
        if (pattern.match(name).hasMatch())
            files << QDir(FFolder).filePath(name);
    return files;
}

bool TBackupService::DailyDue(const QDateTime& now) const
{
    const QStringList files = Backups();
    if (files.isEmpty())
        return true;
    // The last 15 characters of the base name are the yyyyMMdd-HHmmss stamp. A stamp that cannot
    // be parsed counts as due.
    const QString newest = QFileInfo(files.first()).completeBaseName().right(15);
    const QDateTime made = QDateTime::fromString(newest, QString::fromLatin1(StampFormat));
    return !made.isValid() || made.date() < now.date();
}

bool TBackupService::CheckDaily(const QDateTime& now)
{
    if (Keep <= 0 || FThread || !DailyDue(now))
        return false;
    if (!Start(BackupFileName(now)))
        return false;
    // Set after Start so that CopyEnded, which runs later from the event loop, knows to prune.
    FDaily = true;
    return true;
}

void TBackupService::StartDaily(int firstMs, int intervalMs)
{
    FDailyIntervalMs = intervalMs;
    FDailyTimer.start(firstMs);
}

QStringList TBackupService::Prune()
{
    QStringList removed;
    if (Keep <= 0)
        return removed;
    const QStringList files = Backups();
    // With Keep 14 and 16 copies, indexes 14 and 15 (the two oldest) are removed. A file that
    // cannot be removed stays and is not reported.
    for (int i = Keep; i < files.size(); ++i)
        if (QFile::remove(files[i])) {
            removed << files[i];
            Log(QStringLiteral("Old database backup removed: %1").arg(files[i]));
        }
    return removed;
}

TDatabaseBackup::TCheck TBackupService::Stage(const QString& file, QString& error)
{
    return TDatabaseBackup::Stage(file, FDatabase, FKey, error);
}

void TBackupService::Discard()
{
    QFile::remove(TDatabaseBackup::StagingFile(FDatabase));
}

bool TBackupService::Replace(QString& kept, QString& error)
{
    if (FThread) {
        error = QStringLiteral("A backup is running");
        return false;
    }
    // Never over an earlier kept file (two restores within a second).
    const QString stamp = QDateTime::currentDateTime().toString(QString::fromLatin1(StampFormat));
    kept = TDatabaseBackup::KeptFile(FDatabase, stamp);
    // If the name is already taken, -2, -3 and so on are appended to the stamp until a free name
    // is found.
    for (int n = 2; QFileInfo::exists(kept); ++n)
        kept = TDatabaseBackup::KeptFile(FDatabase, stamp + QLatin1Char('-') + QString::number(n));
    return TDatabaseBackup::Replace(FDatabase, kept, error);
}
