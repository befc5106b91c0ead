#include "db/backupservice.h"
#include "db/databasebackup.h"
#include "db/dbschema.h"
#include "db/mymsaccess.h"
#include "dbfixture.h"
#include "support/programhome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>

namespace {

const QString Key = QString::fromLatin1(TMyMSAccess::DatabasePassword);

// A database file of this program holding rows mutations, made with the connector.
void MakeDatabase(const QString& path, int rows, const QString& key = Key)
{
    QString error;
    ASSERT_TRUE(TMyMSAccess::CreateDatabaseFile(path, error, key)) << error.toStdString();
    TMyMSAccess db;
    db.ConnectionString = TMyMSAccess::MakeConnectionString(path, key);
    ASSERT_TRUE(db.Connect()) << db.GetLastError().toStdString();
    ASSERT_TRUE(CreateSchema(db, error)) << error.toStdString();
    ASSERT_TRUE(db.BeginTransaction({}, 1000));
    for (int i = 0; i < rows; ++i)
        ASSERT_TRUE(db.Execute(QStringLiteral("INSERT INTO Mutations (CardNumber, MutDate, MutType, MutDirection, "
                                              "MutReason, NodeNr) VALUES(\"%1\", \"2026-01-01 10:00:00\", 1, 1, 0, \"0010\")")
                                   .arg(i, 8, 16, QLatin1Char('0'))));
    ASSERT_TRUE(db.CommitTransaction());
}

int Count(const QString& path, const QString& sql)
{
    TMyMSAccess db(path);
    if (!db.Connect())
        return -1;
    return TMyQuery::ToInteger(DbScalar(db, sql));
}

void Truncate(const QString& path, qint64 size)
{
    QFile file(path);
    ASSERT_TRUE(file.resize(size));
}

} // namespace

// The copy is the snapshot of the moment it began: rows committed while it runs are not in it,
// and the writer committing them never waits (no lock wait at all) although the copy takes many
// steps. The copy is encrypted with the same key and passes the integrity check.
TEST(DatabaseBackup, CopyTakesASnapshotWhileWritersGoOn)
{
    TProgramHome home;
    const QString live = home.File("live.accdb");
    const QString copy = home.File("copy.accdb");
    MakeDatabase(live, 3000);
    TMyMSAccess writer(live);
    ASSERT_TRUE(writer.Connect());

    int written = 0;
    int steps = 0;
    TDatabaseBackup::TCopyOptions options;
    options.PagesPerStep = 4;
    options.Progress = [&](int copied, int total) {
        ++steps;
        if (copied >= total)
            return true;
        // The event path's unit of work, with no wait allowed.
        EXPECT_TRUE(writer.BeginTransaction({}, 0)) << writer.GetLastError().toStdString();
        EXPECT_TRUE(writer.Execute(QStringLiteral("INSERT INTO Mutations (CardNumber, MutDate, MutType, MutDirection, "
                                                  "MutReason, NodeNr) VALUES(\"ffff%1\", \"2026-01-02 10:00:00\", 1, 1, 0, \"0010\")")
                                       .arg(written, 4, 10, QLatin1Char('0'))));
        EXPECT_TRUE(writer.CommitTransaction());
        ++written;
        return true;
    };
    QString error;
    ASSERT_TRUE(TDatabaseBackup::Copy(live, Key, copy, error, options)) << error.toStdString();
    EXPECT_GT(steps, 10);
    EXPECT_GT(written, 10);
    EXPECT_FALSE(QFileInfo::exists(copy + ".part"));
    EXPECT_FALSE(QFileInfo::exists(copy + "-wal")); // a copy is a file of its own

    EXPECT_EQ(Count(copy, "SELECT count(*) FROM Mutations"), 3000);
    EXPECT_EQ(Count(copy, "SELECT count(*) FROM Mutations WHERE CardNumber LIKE \"ffff%\""), 0);
    EXPECT_EQ(Count(live, "SELECT count(*) FROM Mutations"), 3000 + written);
    const TDatabaseBackup::TCheck check = TDatabaseBackup::Check(copy, Key);
    EXPECT_EQ(check.Verdict, TDatabaseBackup::TVerdict::Usable) << check.Detail.toStdString();
    EXPECT_EQ(check.Version, CurrentDBVersion);
    // Encrypted: nothing of the plain format shows, and another key does not open it.
    QFile file(copy);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.read(16).startsWith("SQLite format 3"));
    EXPECT_EQ(TDatabaseBackup::Check(copy, "another key").Verdict, TDatabaseBackup::TVerdict::Unreadable);

    // Never over the database itself.
    EXPECT_FALSE(TDatabaseBackup::Copy(live, Key, live, error));
    EXPECT_EQ(Count(live, "SELECT count(*) FROM Mutations"), 3000 + written);

    // A stopped copy leaves nothing, and an earlier copy of the same name stays as it was.
    options.Progress = [](int, int) { return false; };
    EXPECT_FALSE(TDatabaseBackup::Copy(live, Key, copy, error, options));
    EXPECT_FALSE(QFileInfo::exists(copy + ".part"));
    EXPECT_EQ(Count(copy, "SELECT count(*) FROM Mutations"), 3000);
}

// What a restore must refuse, and why.
TEST(DatabaseBackup, CheckRefusesDamagedAndForeignFiles)
{
    using V = TDatabaseBackup::TVerdict;
    TProgramHome home;
    const QString good = home.File("good.accdb");
    MakeDatabase(good, 2000);
    const qint64 size = QFileInfo(good).size();
    auto variant = [&](const QString& name) {
        const QString path = home.File(name);
        EXPECT_TRUE(QFile::copy(good, path));
        return path;
    };

    const QString half = variant("half.accdb");
    Truncate(half, size / 2);
    const QString midPage = variant("midpage.accdb");
    Truncate(midPage, size - 1000);
    const QString firstPage = variant("firstpage.accdb");
    Truncate(firstPage, 1024);
    const QString empty = variant("empty.accdb");
    Truncate(empty, 0);
    const QString text = home.File("text.accdb");
    home.WriteText("text.accdb", "CardNumber;CardHolder\n12345678;Jansen\n");
    const QString otherKey = home.File("otherkey.accdb");
    MakeDatabase(otherKey, 1, "another key");
    const QString foreign = home.File("foreign.accdb");
    {
        QString error;
        ASSERT_TRUE(TMyMSAccess::CreateDatabaseFile(foreign, error));
        TMyMSAccess db(foreign);
        ASSERT_TRUE(db.Connect());
        ASSERT_TRUE(db.ExecuteAny("CREATE TABLE Invoices (InvoiceID COUNTER, Amount INTEGER)"));
    }
    const QString newer = variant("newer.accdb");
    {
        TMyMSAccess db(newer);
        ASSERT_TRUE(db.Connect());
        ASSERT_TRUE(db.Execute(QStringLiteral("UPDATE DBVersion SET VersionNumber = %1").arg(CurrentDBVersion + 1)));
    }
    // Readable with the key but inconsistent inside: an index that no longer matches its table.
    const QString damaged = variant("damaged.accdb");
    {
        TMyMSAccess db(damaged);
        ASSERT_TRUE(db.Connect());
        ASSERT_TRUE(db.ExecuteAny("PRAGMA writable_schema=ON"));
        ASSERT_TRUE(db.ExecuteAny("UPDATE sqlite_master SET sql = replace(sql, '(CardNumber', '(NodeNr') "
                                  "WHERE type = 'index' AND tbl_name = 'Mutations' AND sql LIKE '%(CardNumber%'"));
    }

    const struct {
        QString File;
        V Verdict;
    } cases[] = {
        {good, V::Usable},          {half, V::Unreadable},   {midPage, V::Damaged},
        {firstPage, V::Unreadable}, {empty, V::Foreign},     {text, V::Unreadable},
        {otherKey, V::Unreadable},  {foreign, V::Foreign},   {newer, V::Newer},
        {damaged, V::Damaged},      {home.File("none.accdb"), V::Missing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QFileInfo(c.File).fileName().toStdString());
        const TDatabaseBackup::TCheck check = TDatabaseBackup::Check(c.File, Key);
        EXPECT_EQ(check.Verdict, c.Verdict) << check.Detail.toStdString();
    }
}

// The restore puts a checked copy in place and keeps the replaced database whole, with the rows
// written after the backup; a file that fails the check changes nothing.
TEST(DatabaseBackup, RestoreKeepsTheReplacedDatabase)
{
    TProgramHome home;
    QDir().mkpath(home.File("data"));
    QDir().mkpath(home.File("backups"));
    const QString live = home.File("data/main.accdb");
    MakeDatabase(live, 100);
    TBackupService service(live, Key, home.File("backups"), "main");
    const QString copy = home.File("backups/copy.accdb");
    QSignalSpy finished(&service, &TBackupService::Finished);
    ASSERT_TRUE(service.Start(copy));
    EXPECT_FALSE(service.Start(home.File("backups/second.accdb"))); // one copy at a time
    service.Wait();
    ASSERT_EQ(finished.count(), 1);
    EXPECT_TRUE(finished.first().at(1).toBool()) << finished.first().at(2).toString().toStdString();

    TMyMSAccess db(live);
    ASSERT_TRUE(db.Connect());
    ASSERT_TRUE(db.Execute("DELETE FROM Mutations WHERE rowid = 1")) << db.GetLastError().toStdString();
    ASSERT_TRUE(db.Execute("INSERT INTO Mutations (CardNumber, MutDate, MutType, MutDirection, MutReason, NodeNr) "
                           "VALUES(\"aaaaaaaa\", \"2026-01-03 10:00:00\", 1, 1, 0, \"0010\")"));

    // A cut-off file is refused; nothing beside the database changes.
    const QString truncated = home.File("backups/truncated.accdb");
    ASSERT_TRUE(QFile::copy(copy, truncated));
    Truncate(truncated, QFileInfo(copy).size() / 2);
    QSignalSpy checked(&service, &TBackupService::Staged);
    ASSERT_TRUE(service.StartStage(truncated));
    EXPECT_FALSE(service.Start(home.File("backups/third.accdb"))); // the check holds the worker
    service.Wait();
    ASSERT_EQ(checked.count(), 1);
    EXPECT_EQ(checked.first().at(1).value<TDatabaseBackup::TCheck>().Verdict, TDatabaseBackup::TVerdict::Unreadable);
    QString error;
    EXPECT_EQ(QDir(home.File("data")).entryList(QDir::Files), QStringList({"main.accdb", "main.accdb-shm", "main.accdb-wal"}));

    const TDatabaseBackup::TCheck staged = service.Stage(copy, error);
    ASSERT_EQ(staged.Verdict, TDatabaseBackup::TVerdict::Usable) << error.toStdString();
    db.Disconnect();
    QString kept;
    ASSERT_TRUE(service.Replace(kept, error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(kept).fileName().startsWith("main-replaced-"));
    EXPECT_FALSE(QFileInfo::exists(TDatabaseBackup::StagingFile(live)));

    ASSERT_TRUE(db.Connect()) << db.GetLastError().toStdString();
    EXPECT_EQ(Count(live, "SELECT count(*) FROM Mutations"), 100);
    EXPECT_EQ(Count(live, "SELECT count(*) FROM Mutations WHERE CardNumber = \"aaaaaaaa\""), 0);
    EXPECT_TRUE(db.Execute("INSERT INTO Mutations (CardNumber, MutDate, MutType, MutDirection, MutReason, NodeNr) "
                           "VALUES(\"bbbbbbbb\", \"2026-01-04 10:00:00\", 1, 1, 0, \"0010\")"));
    EXPECT_EQ(Count(kept, "SELECT count(*) FROM Mutations"), 100);
    EXPECT_EQ(Count(kept, "SELECT count(*) FROM Mutations WHERE CardNumber = \"aaaaaaaa\""), 1);

    // The kept file (in WAL mode, as the database was) can be restored in turn.
    db.Disconnect();
    ASSERT_EQ(service.Stage(kept, error).Verdict, TDatabaseBackup::TVerdict::Usable) << error.toStdString();
    QString second;
    ASSERT_TRUE(service.Replace(second, error)) << error.toStdString();
    EXPECT_NE(second, kept); // also within the same second
    EXPECT_EQ(Count(live, "SELECT count(*) FROM Mutations WHERE CardNumber = \"aaaaaaaa\""), 1);
    EXPECT_EQ(Count(second, "SELECT count(*) FROM Mutations WHERE CardNumber = \"bbbbbbbb\""), 1);
    QStringList files = QDir(home.File("data")).entryList(QDir::Files);
    files.removeAll(QFileInfo(kept).fileName());
    files.removeAll(QFileInfo(second).fileName());
    EXPECT_EQ(files, QStringList{"main.accdb"});
}

// The daily copy: made when none of today exists, named by the moment, and only the newest Keep
// of this database stay; copies of other databases and other files are left alone.
TEST(DatabaseBackup, DailyCopiesKeepTheNewest)
{
    TProgramHome home;
    QDir().mkpath(home.File("backups"));
    const QString live = home.File("main.accdb");
    MakeDatabase(live, 10);
    for (const char* name : {"main-20261201-020000.accdb", "main-20261210-020000.accdb", "main-20261211-020000.accdb",
                             "main-20261212-235959.accdb", "other-20261201-020000.accdb", "main-notes.accdb"})
        home.WriteText(QStringLiteral("backups/") + name, "old copy");
    TBackupService service(live, Key, home.File("backups"), "main");
    service.Keep = 3;
    EXPECT_EQ(service.Backups().first(), home.File("backups/main-20261212-235959.accdb"));
    EXPECT_EQ(service.Backups().size(), 4);

    EXPECT_FALSE(service.CheckDaily(QDateTime({2026, 12, 12}, {23, 59, 59}))); // made that day already
    const QDateTime now({2026, 12, 13}, {2, 0, 0});
    ASSERT_TRUE(service.CheckDaily(now));
    service.Wait();
    EXPECT_FALSE(service.DailyDue(now.addSecs(3600)));
    EXPECT_EQ(QDir(home.File("backups")).entryList(QDir::Files),
              QStringList({"main-20261211-020000.accdb", "main-20261212-235959.accdb", "main-20261213-020000.accdb",
                           "main-notes.accdb", "other-20261201-020000.accdb"}));
    EXPECT_EQ(TDatabaseBackup::Check(service.BackupFileName(now), Key).Verdict, TDatabaseBackup::TVerdict::Usable);

    service.Keep = 0; // no daily copies
    EXPECT_FALSE(service.CheckDaily(now.addDays(1)));
}
