#pragma once
#include <QString>

#include <functional>

// Copies of the embedded database file and their way back.
//
// A copy is made with the engine's online backup on a connection of its own that holds one read
// snapshot for the whole copy: the file runs in WAL mode, so writers (the event path) go on
// committing while the pages of the snapshot are copied, step by step, and never wait for the
// copy. The copy is encrypted with the same key, written under a temporary name, synced and
// renamed into place, so a copy that exists is whole.
//
// A file that is to replace the database is first copied beside it and checked there: it must
// open with the key, pass the integrity check and carry a schema version this program knows.
// Only that checked copy is put in place, and the replaced file (with its write-ahead log) is
// kept under another name.
class TDatabaseBackup {
public:
    // Pages copied in one step, and what the copy reports after each step: pages copied and
    // pages in all. The callback may return false to stop the copy (nothing is then left).
    struct TCopyOptions {
        int PagesPerStep = 256;
        std::function<bool(int copied, int total)> Progress;
    };

    // Writes a consistent copy of the database source (opened with key) to target; an existing
    // target is replaced only once the copy is complete. False with the reason otherwise.
    static bool Copy(const QString& source, const QString& key, const QString& target, QString& error,
                     const TCopyOptions& options);
    static bool Copy(const QString& source, const QString& key, const QString& target, QString& error);

    enum class TVerdict {
        Usable,       // opens with the key, intact, a schema this program reads
        Missing,      // no such file
        Unreadable,   // not a database opened by this key: truncated, another key, another kind of file
        Damaged,      // opens, but the integrity check finds faults
        Foreign,      // a database without this program's tables
        Newer,        // made by a newer version of the program
    };
    struct TCheck {
        TVerdict Verdict = TVerdict::Missing;
        int Version = 0;  // the schema version it carries (Usable, Newer)
        QString Detail;   // the engine's words, for the log
    };
    // Checks a file that is to become the database. It is opened read-only.
    static TCheck Check(const QString& file, const QString& key);

    // The file a restore stages beside the database, and the name the replaced file is kept under.
    static QString StagingFile(const QString& database);
    static QString KeptFile(const QString& database, const QString& stamp);

    // Copies file beside the database (StagingFile) and checks that copy; the staged copy is
    // removed again unless it is usable.
    static TCheck Stage(const QString& file, const QString& database, const QString& key, QString& error);
    // Puts the staged copy in place of the database, which must not be open. The database and its
    // write-ahead log are kept under kept (its -wal and -shm beside it); on failure the database
    // is left as it was. False with the reason.
    static bool Replace(const QString& database, const QString& kept, QString& error);
};
