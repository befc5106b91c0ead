// The embedded engine against the files earlier releases wrote: the template, a database in use
// for a week, its online backup, and a database with the journal that was replayed into it (all
// made by SQLCipher 3.4.1 on SQLite 3.15.2, in tests/db/legacy). Each opens with the same key,
// reads back whole, and takes the program's work; the engine is one of this decade.
#include "dbfixture.h"

#include "db/databasebackup.h"
#include "db/dbschema.h"
#include "events/eventjournal.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

const QString Legacy = QStringLiteral(ZEP_SOURCE_DIR "/tests/db/legacy/");

// A copy of a legacy file in a fresh program folder, so the test never writes the original.
QString CopyOf(const TProgramHome& home, const QString& name)
{
    const QString target = home.File(name);
    EXPECT_TRUE(QFile::copy(Legacy + name, target)) << name.toStdString();
    QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
    return target;
}

// Every row of every table, read column by column: the number of rows.
qint64 ReadEveryTable(TMyDBConnector& db)
{
    qint64 rows = 0;
    for (const QString& table : db.TableNames()) {
        std::unique_ptr<TMyQuery> query;
        EXPECT_TRUE(db.Query(QStringLiteral("SELECT * FROM ") + table, query)) << table.toStdString();
        for (query->First(); !query->Eof(); query->Next()) {
            for (int c = 0; c < query->FieldCount(); ++c)
                query->Field(c);
            ++rows;
        }
    }
    return rows;
}

} // namespace

TEST(LegacyFiles, TheEngineIsOfThisDecadeAndSaysItsScheme)
{
    TProgramHome home;
    TMyMSAccess db(CopyOf(home, QStringLiteral("template.accdb")));
    ASSERT_TRUE(db.Connect()) << db.GetLastError().toStdString();
    std::unique_ptr<TMyQuery> query;
    ASSERT_TRUE(db.Query(QStringLiteral("SELECT sqlite_version()"), query)) << db.GetLastError().toStdString();
    const QStringList version = query->FieldAsString(query->FieldName(0)).split(QLatin1Char('.'));
    ASSERT_GE(version.size(), 2);
    EXPECT_TRUE(version[0].toInt() > 3 || (version[0].toInt() == 3 && version[1].toInt() >= 53)) << version.join('.').toStdString();
    EXPECT_EQ(db.CipherScheme(), QStringLiteral("SQLCipher 3"));
}

// Every file opens with the key and reads back whole, passes the integrity check, and is this
// program's database for the restore check.
TEST(LegacyFiles, EveryFileOpensAndReadsBackWhole)
{
    const struct {
        const char* Name;
        qint64 Mutations;
    } files[] = {{"template.accdb", 0}, {"demo.accdb", 667}, {"demo-backup.accdb", 667}, {"replayed.accdb", 6}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.Name);
        TProgramHome home;
        const QString path = CopyOf(home, QString::fromLatin1(f.Name));
        const TDatabaseBackup::TCheck check = TDatabaseBackup::Check(path, QString::fromLatin1(TMyMSAccess::DatabasePassword));
        EXPECT_EQ(check.Verdict, TDatabaseBackup::TVerdict::Usable) << check.Detail.toStdString();
        TMyMSAccess db(path);
        ASSERT_TRUE(db.Connect()) << db.GetLastError().toStdString();
        EXPECT_EQ(db.CipherScheme(), QStringLiteral("SQLCipher 3"));
        EXPECT_GT(ReadEveryTable(db), 0);
        EXPECT_EQ(DbScalar(db, QStringLiteral("SELECT COUNT(*) FROM Mutations")).toLongLong(), f.Mutations);
        EXPECT_EQ(DbScalar(db, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        // The program's work goes on in it.
        EXPECT_TRUE(db.Execute(QStringLiteral("INSERT INTO Department (DepName) VALUES (?)"), {QStringLiteral("New engine")}));
    }
}

// A backup the new engine makes of an old file is usable (it restores), and is written in the
// file's own scheme, so an earlier release reads it too.
TEST(LegacyFiles, ABackupOfAnOldFileByTheNewEngineRestores)
{
    TProgramHome home;
    const QString source = CopyOf(home, QStringLiteral("demo.accdb"));
    const QString key = QString::fromLatin1(TMyMSAccess::DatabasePassword);
    QString error;
    ASSERT_TRUE(TDatabaseBackup::Copy(source, key, home.File(QStringLiteral("copy.accdb")), error)) << error.toStdString();
    EXPECT_EQ(TDatabaseBackup::Check(home.File(QStringLiteral("copy.accdb")), key).Verdict, TDatabaseBackup::TVerdict::Usable);
    QDir().mkpath(home.File(QStringLiteral("data")));
    const QString database = home.File(QStringLiteral("data/site.accdb"));
    ASSERT_TRUE(QFile::copy(source, database));
    EXPECT_EQ(TDatabaseBackup::Stage(home.File(QStringLiteral("copy.accdb")), database, key, error).Verdict,
              TDatabaseBackup::TVerdict::Usable)
        << error.toStdString();
    TMyMSAccess copy(home.File(QStringLiteral("copy.accdb")));
    ASSERT_TRUE(copy.Connect());
    EXPECT_EQ(copy.CipherScheme(), QStringLiteral("SQLCipher 3"));
    EXPECT_EQ(DbScalar(copy, QStringLiteral("SELECT COUNT(*) FROM Mutations")).toLongLong(), 667);
}

// The journal an earlier release wrote and replayed reads back event for event, and its events
// are the ones the database holds.
TEST(LegacyFiles, TheReplayedJournalMatchesItsDatabase)
{
    TProgramHome home;
    TEventJournal journal(CopyOf(home, QStringLiteral("replayed.journal")));
    const QList<TStoredEvent> events = journal.Events();
    ASSERT_EQ(events.size(), 6);
    TMyMSAccess db(CopyOf(home, QStringLiteral("replayed.accdb")));
    ASSERT_TRUE(db.Connect()) << db.GetLastError().toStdString();
    for (const TStoredEvent& e : events) {
        EXPECT_EQ(DbScalar(db, QStringLiteral("SELECT COUNT(*) FROM EventKeys WHERE EventKey = \"%1\"").arg(e.Key)).toInt(), 1);
        std::unique_ptr<TMyQuery> query;
        ASSERT_TRUE(db.Query(QStringLiteral("SELECT COUNT(*) FROM Mutations WHERE (CardNumber = ?) AND (MutDate = ?)"),
                             {e.CardNumber, e.MutDate}, query));
        EXPECT_EQ(TMyQuery::ToInteger(query->Field(0)), 1) << e.CardNumber.toStdString();
    }
}
