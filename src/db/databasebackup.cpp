/*
 * Copies, checks and restores the program's keyed SQLite database files. Copy takes a snapshot
 * through SQLite's online backup into target.part, syncs it and renames it over the target, so the
 * target stays the old file until the copy is complete. A restore takes two calls: Stage copies a
 * chosen file to the database name plus ".restore" and accepts it only when Check finds it usable,
 * and Replace then moves the live database and its log files to the kept name and renames the
 * staged copy into place. Every open goes through the keyed helpers, so a copy is encrypted in the
 * same scheme as its source.
 */
#include "databasebackup.h"

#include "dbschema.h"
#include "sqlitekey.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

QString EngineMessage(sqlite3* db)
{
    // sqlite3_open_v2 leaves no handle only when memory runs out, hence that text.
    return QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
}

// Opens an existing file with the key, in whatever scheme it was written; false with the
// engine's words.
bool OpenKeyed(const QString& path, const QString& key, int flags, sqlite3*& db, QString& error,
               TCipherScheme* scheme = nullptr)
{
    TCipherScheme found = TCipherScheme::SqlCipher3;
    if (!OpenKeyedFile(path, key.toUtf8(), flags, db, found, error))
        return false;
    // The scheme found is passed out only when the open succeeded.
    if (scheme)
        *scheme = found;
    return true;
}

// Opens a new file for a copy, keyed in the scheme of its source: the backup copies pages as they
// are laid out, so both sides must encrypt alike.
bool OpenNewKeyed(const QString& path, const QString& key, TCipherScheme scheme, sqlite3*& db, QString& error)
{
    db = nullptr;
    if (sqlite3_open_v2(Native(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK
        || !KeyConnection(db, key.toUtf8(), scheme, error)) {
        // An error from KeyConnection is kept; otherwise the engine's message is used. The handle
        // is closed and nulled on any failure.
        if (error.isEmpty())
            error = EngineMessage(db);
        sqlite3_close(db);
        db = nullptr;
        return false;
    }
    return true;
}

bool Exec(sqlite3* db, const char* sql, QString& error)
{
    char* message = nullptr;
    // Runs every statement in sql in turn; the message is allocated by SQLite and must be freed
    // with sqlite3_free.
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    error = QString::fromUtf8(message ? message : sqlite3_errmsg(db));
    sqlite3_free(message);
    return false;
}

bool SyncPath(const QString& path, int flags)
{
    const int fd = ::open(Native(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool SyncFile(const QString& path) { return SyncPath(path, O_RDONLY); }
// Syncing the folder makes a rename within it durable.
bool SyncFolderOf(const QString& path) { return SyncPath(QFileInfo(path).absolutePath(), O_RDONLY | O_DIRECTORY); }

// rename(2): replaces an existing target in one step.
bool RenameOver(const QString& from, const QString& to)
{
    return std::rename(Native(from).constData(), Native(to).constData()) == 0;
}

void RemoveWithCompanions(const QString& path)
{
    // The empty suffix removes the file itself, then SQLite's rollback journal, write-ahead log
    // and shared-memory file.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

} // namespace

bool TDatabaseBackup::Copy(const QString& source, const QString& key, const QString& target, QString& error,
                           const TCopyOptions& options)
{
    if (!QFileInfo(source).isFile()) {
        error = QStringLiteral("Database file not found: ") + source;
        return false;
    }
    // Canonical paths catch the same file reached through a link or a different spelling.
    if (QFileInfo(target).exists() && QFileInfo(target).canonicalFilePath() == QFileInfo(source).canonicalFilePath()) {
        error = QStringLiteral("A copy cannot replace its own database: ") + target;
        return false;
    }
    // The copy is built under another name, so the target is never half written; leftovers of an
    // earlier attempt go first.
    const QString part = target + QStringLiteral(".part");
    RemoveWithCompanions(part);
    sqlite3* from = nullptr;
    sqlite3* to = nullptr;
    // One read transaction for the whole copy: its snapshot is what is copied, whatever is
    // committed meanwhile, and in WAL mode it keeps no writer waiting.
    TCipherScheme scheme = TCipherScheme::SqlCipher3;
    // BEGIN alone is deferred; the SELECT is what starts the read transaction and fixes the
    // snapshot.
    bool ok = OpenKeyed(source, key, SQLITE_OPEN_READONLY, from, error, &scheme)
        && Exec(from, "BEGIN; SELECT count(*) FROM sqlite_master;", error)
        && OpenNewKeyed(part, key, scheme, to, error);
    if (ok) {
        sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
        if (!backup) {
            error = EngineMessage(to);
            ok = false;
        } else {
            // A PagesPerStep of 0 or less becomes one page per step.
            const int pages = std::max(1, options.PagesPerStep);
            int rc;
            bool cancelled = false;
            // BUSY and LOCKED are retried after 5 ms; the loop ends on DONE or any other code,
            // which is kept in rc.
            while ((rc = sqlite3_backup_step(backup, pages)) == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
                if (rc != SQLITE_OK)
                    sqlite3_sleep(5);
                const int total = sqlite3_backup_pagecount(backup);
                // Reports pages done out of total: 1000 pages with 600 remaining reports 400 of
                // 1000. A false return cancels the copy.
                if (options.Progress && !options.Progress(total - sqlite3_backup_remaining(backup), total)) {
                    cancelled = true;
                    break;
                }
            }
            // A final report of total out of total, since the loop does not report once DONE is
            // returned.
            if (!cancelled && options.Progress)
                options.Progress(sqlite3_backup_pagecount(backup), sqlite3_backup_pagecount(backup));
            sqlite3_backup_finish(backup);
            if (cancelled) {
                error = QStringLiteral("Backup cancelled");
                ok = false;
            } else if (rc != SQLITE_DONE) {
                error = QString::fromUtf8(sqlite3_errstr(rc));
                ok = false;
            }
        }
    }
    if (from) {
        // Ends the read transaction on success and on failure alike.
        sqlite3_exec(from, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(from);
    }
    // The copy is one file that needs no write-ahead log beside it.
    if (ok)
        ok = Exec(to, "PRAGMA journal_mode=DELETE;", error);
    if (to)
        sqlite3_close(to);
    // Synced before the rename, so the target name never points to unflushed data.
    if (ok && !SyncFile(part)) {
        error = QStringLiteral("Cannot sync ") + part;
        ok = false;
    }
    if (ok && !RenameOver(part, target)) {
        error = QStringLiteral("Cannot rename %1 to %2").arg(part, target);
        ok = false;
    }
    if (!ok) {
        // On any failure the target is left as it was and the partial copy is removed.
        RemoveWithCompanions(part);
        return false;
    }
    // The copy is already in place, so a failed folder sync does not fail it.
    SyncFolderOf(target);
    return true;
}

bool TDatabaseBackup::Copy(const QString& source, const QString& key, const QString& target, QString& error)
{
    return Copy(source, key, target, error, TCopyOptions());
}

TDatabaseBackup::TCheck TDatabaseBackup::Check(const QString& file, const QString& key)
{
    TCheck check;
    if (!QFileInfo(file).isFile()) {
        check.Verdict = TVerdict::Missing;
        check.Detail = QStringLiteral("File not found: ") + file;
        return check;
    }
    sqlite3* db = nullptr;
    QString error;
    // A wrong key or a file that is not a database usually fails here, on the first read.
    if (!OpenKeyed(file, key, SQLITE_OPEN_READONLY, db, error)
        || !Exec(db, "SELECT count(*) FROM sqlite_master;", error)) {
        if (db)
            sqlite3_close(db);
        check.Verdict = TVerdict::Unreadable;
        check.Detail = error;
        return check;
    }
    // The integrity check reads every page: a cut-off file fails here if not before.
    QStringList faults;
    sqlite3_stmt* statement = nullptr;
    // Reports at most 20 faults; a sound file yields exactly one row, "ok".
    int rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check(20)", -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
            faults << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
    }
    if (rc != SQLITE_DONE || faults != QStringList{QStringLiteral("ok")}) {
        // Only the primary result code is compared, so extended codes of NOTADB count too.
        check.Verdict = (sqlite3_errcode(db) & 0xFF) == SQLITE_NOTADB ? TVerdict::Unreadable : TVerdict::Damaged;
        check.Detail = rc != SQLITE_DONE ? EngineMessage(db) : faults.join(QStringLiteral("; "));
        sqlite3_close(db);
        return check;
    }
    // This program's database: its version table and the tables every version has.
    int tables = 0;
    rc = sqlite3_prepare_v2(db,
                            "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND lower(name) IN "
                            "('dbversion', 'cardholders', 'mutations', 'node')",
                            -1, &statement, nullptr);
    if (rc == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
        tables = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    // All four tables must exist; the names are compared in lower case.
    if (tables != 4) {
        check.Verdict = TVerdict::Foreign;
        check.Detail = QStringLiteral("Not a database of this program");
        sqlite3_close(db);
        return check;
    }
    rc = sqlite3_prepare_v2(db, "SELECT max(VersionNumber) FROM DBVersion", -1, &statement, nullptr);
    if (rc == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
        check.Version = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    // Only a version above CurrentDBVersion is Newer; equal and lower versions are Usable.
    check.Verdict = check.Version > CurrentDBVersion ? TVerdict::Newer : TVerdict::Usable;
    check.Detail = QStringLiteral("Database version %1").arg(check.Version);
    return check;
}

QString TDatabaseBackup::StagingFile(const QString& database)
{
    return database + QStringLiteral(".restore");
}

QString TDatabaseBackup::KeptFile(const QString& database, const QString& stamp)
{
    const QFileInfo info(database);
    // A database "/data/site.db" with stamp "1" gives "/data/site-replaced-1.db"; without a suffix
    // no dot is added.
    return info.dir().filePath(info.completeBaseName() + QStringLiteral("-replaced-") + stamp
                               + (info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix()));
}

TDatabaseBackup::TCheck TDatabaseBackup::Stage(const QString& file, const QString& database, const QString& key,
                                               QString& error)
{
    const QString staged = StagingFile(database);
    // QFile::copy does not overwrite, so any earlier staged file is removed first.
    RemoveWithCompanions(staged);
    TCheck check;
    if (!QFileInfo(file).isFile()) {
        // Verdict keeps the default that TCheck gives it.
        check.Detail = error = QStringLiteral("File not found: ") + file;
        return check;
    }
    // The copy is checked, so what is checked is what goes in place even if the file changes.
    if (!QFile::copy(file, staged)) {
        check.Verdict = TVerdict::Unreadable;
        check.Detail = error = QStringLiteral("Cannot copy %1 to %2").arg(file, staged);
        return check;
    }
    // Gives the owner read and write access to the staged copy, whatever permissions it came with.
    QFile::setPermissions(staged, QFile::permissions(staged) | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
    check = Check(staged, key);
    // A read-only check of a file in WAL mode (a database kept by an earlier restore) leaves an
    // empty log and its shared-memory file behind.
    QFile::remove(staged + QStringLiteral("-wal"));
    QFile::remove(staged + QStringLiteral("-shm"));
    // Anything but Usable, Newer included, refuses the file and removes the staged copy.
    if (check.Verdict != TVerdict::Usable) {
        error = check.Detail;
        RemoveWithCompanions(staged);
        return check;
    }
    if (!SyncFile(staged)) {
        error = QStringLiteral("Cannot sync ") + staged;
        RemoveWithCompanions(staged);
        check.Verdict = TVerdict::Unreadable;
        check.Detail = error;
    }
    return check;
}

bool TDatabaseBackup::Replace(const QString& database, const QString& kept, QString& error)
{
    const QString staged = StagingFile(database);
    // Stage must have succeeded first.
    if (!QFileInfo(staged).isFile()) {
        error = QStringLiteral("No checked copy to restore: ") + staged;
        return false;
    }
    // The database goes aside together with its write-ahead log: a log left beside another
    // database file would be applied to it.
    QStringList moved;
    // The main file goes first, then its log files; those that do not exist are skipped.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const QString from = database + QLatin1String(suffix);
        if (!QFileInfo::exists(from))
            continue;
        if (!RenameOver(from, kept + QLatin1String(suffix))) {
            error = QStringLiteral("Cannot rename %1 to %2").arg(from, kept + QLatin1String(suffix));
            // Moves back what was already moved, so the live database stays as it was.
            for (const QString& back : std::as_const(moved))
                RenameOver(kept + back, database + back);
            return false;
        }
        moved << QLatin1String(suffix);
    }
    if (!RenameOver(staged, database)) {
        error = QStringLiteral("Cannot rename %1 to %2").arg(staged, database);
        // The staged copy could not take the database's name, so the moved files return to it.
        for (const QString& back : std::as_const(moved))
            RenameOver(kept + back, database + back);
        return false;
    }
    SyncFolderOf(database);
    return true;
}
