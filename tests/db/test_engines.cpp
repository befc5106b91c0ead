// What only one engine has: the encrypted file (password, foreign files, read-only, the
// sqlcipher tool, durability settings) and the server connection (first connect to an empty
// database, a lost connection).
#include "dbfixture.h"

#include "common/zepactionlog.h"
#include "common/zepdatalog.h"
#include "db/dbschema.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

// Fixture giving each test its own program home holding data/site.accdb, made as a new encrypted
// file with the full schema and one card holder row for Anna, so the tests can check that the row
// survives being read by another route.
class TAccessFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir(Home.Path()).mkpath(QStringLiteral("data"));
        QString error;
        ASSERT_TRUE(TMyMSAccess::CreateDatabaseFile(Home.File(QStringLiteral("data/site.accdb")), error)) << error.toStdString();
        TMyMSAccess db(QStringLiteral("data\\site.accdb")); // the wizard's relative form
        ASSERT_TRUE(db.Connect()) << db.GetLastError().toStdString();
        ASSERT_TRUE(CreateSchema(db, error)) << error.toStdString();
        // The Anna row is what the read-only test and the sqlcipher tool look for, so it shows
        // that both reach the data as well as the table layout.
        ASSERT_TRUE(db.Execute(QStringLiteral("INSERT INTO CardHolders (CardNumber, CardHolder, DepID, AGID, Deleted) VALUES(\"0000000a\", \"Anna\", 1, 1, 0)")));
    }
    TProgramHome Home;
};

TEST_F(TAccessFile, OpensOnlyWithThePassword)
{
    TMyMSAccess db;
    // A connection string with a wrong password must fail before any callback runs, with the
    // engine's "not a database" message in the last error.
    db.ConnectionString = TMyMSAccess::MakeConnectionString(QStringLiteral("data/site.accdb"), QStringLiteral("wrong"));
    int calls = 0;
    db.OnConnect = [&] { ++calls; };
    EXPECT_FALSE(db.Connect());
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(db.GetLastError().contains(QStringLiteral("not a database"))) << db.GetLastError().toStdString();

    // With only a path, MakeConnectionString yields a string that opens the file, so the
    // one-argument form carries the password the file was created with.
    db.ConnectionString = TMyMSAccess::MakeConnectionString(Home.File(QStringLiteral("data/site.accdb")));
    EXPECT_TRUE(db.Connect()) << db.GetLastError().toStdString();
    // DatabasePath reports the absolute file the connection string named.
    EXPECT_EQ(db.DatabasePath(), Home.File(QStringLiteral("data/site.accdb")));

    // 4096 bytes of 'x' under a database name: the connect must fail and leave an error text, not
    // open or overwrite the foreign file.
    Home.WriteText(QStringLiteral("notes.accdb"), QByteArray(4096, 'x'));
    TMyMSAccess other(QStringLiteral("notes.accdb"));
    EXPECT_FALSE(other.Connect());
    EXPECT_FALSE(other.GetLastError().isEmpty());
}

TEST_F(TAccessFile, DurableAndReadableByTheSqlcipherTool)
{
    {
        TMyMSAccess db(QStringLiteral("data/site.accdb"));
        ASSERT_TRUE(db.Connect());
        // The journal mode is WAL and synchronous is 2, which is checked while the connection is
        // open because both are read per connection.
        EXPECT_EQ(DbScalar(db, QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
        EXPECT_EQ(DbScalar(db, QStringLiteral("PRAGMA synchronous")).toInt(), 2); // FULL
    }
    QProcess tool;
    // The external sqlcipher shell is fed the key and queries on stdin, and the closed write
    // channel ends its input so that it exits within the timeout.
    tool.start(QStringLiteral("sqlcipher"), {Home.File(QStringLiteral("data/site.accdb"))});
    ASSERT_TRUE(tool.waitForStarted(10000)) << "sqlcipher tool missing";
    tool.write("PRAGMA key = 'kqv7302';\n.tables\nPRAGMA table_info(CardHolders);\nSELECT CardHolder FROM CardHolders;\n");
    tool.closeWriteChannel();
    ASSERT_TRUE(tool.waitForFinished(10000));
    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    // The list mixes table names from .tables, column names (CardCustom8, CardInactive) from
    // table_info, and the row value Anna, so the tool must decrypt the pages themselves and not
    // only the header.
    for (const char* name : {"CardHolders", "Mutations", "TimeAttendance", "DBVersion", "Security", "MapNodes", "CardCustom8",
                             "CardInactive", "Anna"})
        EXPECT_TRUE(out.contains(QLatin1String(name))) << name << " not in:\n" << out.toStdString();
}

TEST_F(TAccessFile, ReadOnlyFileConnectsAndRefusesWrites)
{
    const QString path = Home.File(QStringLiteral("data/site.accdb"));
    // Only read bits are left for owner, group and others, so the engine must open the file
    // read-only and not fail the connect.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    TMyMSAccess db(QStringLiteral("data/site.accdb"));
    ASSERT_TRUE(db.Connect()) << db.GetLastError().toStdString();
    EXPECT_TRUE(db.IsReadOnly());
    EXPECT_EQ(DbScalar(db, QStringLiteral("SELECT CardHolder FROM CardHolders")).toString(), QStringLiteral("Anna"));
    // A write on the read-only connection fails, and the engine's "readonly" text reaches
    // GetLastError.
    EXPECT_FALSE(db.ExecuteAny(QStringLiteral("DELETE FROM CardHolders")));
    EXPECT_TRUE(db.GetLastError().contains(QStringLiteral("readonly"))) << db.GetLastError().toStdString();
    // The schema check passes over its statements quietly.
    TZEPActionLog actionLog(Home.File(QStringLiteral("actionlog.log")));
    TZEPDataLog dataLog(Home.File(QStringLiteral("datalog.log")));
    // Against a current schema the check finds nothing to change, so it logs only the match
    // message even though it could not write.
    CheckDatabaseSchema(db, &actionLog, &dataLog);
    EXPECT_EQ(Home.LogMessages(QStringLiteral("actionlog.log")), QStringList{QStringLiteral("Database matches program version")});
}

// Fixture on the one shared MariaDB server instance, with a newly created database name for each
// test so tests never see each other's tables.
class TMySQLServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Server.IsRunning()) << Server.Error().toStdString();
        Database = Server.CreateDatabase();
        ASSERT_FALSE(Database.isEmpty());
    }
    TMariaDBServer& Server = TMariaDBServer::Instance();
    QString Database;
    TProgramHome Home;
};

TEST_F(TMySQLServer, EmptyDatabaseGetsTheSchemaOnFirstConnect)
{
    TZEPActionLog actionLog(Home.File(QStringLiteral("actionlog.log")));
    TZEPDataLog dataLog(Home.File(QStringLiteral("datalog.log")));
    TMyMySQL db(Server.Settings(Database));
    // The schema check runs as the connect callback, so Connect itself fills the empty database
    // before returning.
    db.OnConnect = [&] { CheckDatabaseSchema(db, &actionLog, &dataLog); };
    ASSERT_TRUE(db.Connect()) << db.GetLastError().toStdString();
    // Every table the schema defines exists: the table count equals the number of schema table
    // statements.
    EXPECT_EQ(db.TableNames().size(), SchemaTableStatements().size());
    EXPECT_EQ(DbScalar(db, QStringLiteral("SELECT VersionNumber FROM DBVersion")).toInt(), CurrentDBVersion);
    // The seed rows were written too, since the 40 access groups exist.
    EXPECT_EQ(DbScalar(db, QStringLiteral("SELECT COUNT(*) FROM AccessGroup")).toInt(), 40);
    EXPECT_EQ(Home.LogMessages(QStringLiteral("actionlog.log")), QStringList{QStringLiteral("Database matches program version")});
    // Creating the schema on an empty database leaves the data log empty, so no error is reported
    // for it.
    EXPECT_TRUE(Home.LogMessages(QStringLiteral("datalog.log")).isEmpty());
}

TEST_F(TMySQLServer, LostConnectionIsReportedAndReopenedOnce)
{
    TMyMySQL db(Server.Settings(Database));
    int callbacks = 0;
    db.OnConnect = [&] { ++callbacks; };
    db.OnDisconnect = [&] { ++callbacks; };
    ASSERT_TRUE(db.Connect());
    ASSERT_TRUE(db.ExecuteAny(QStringLiteral("CREATE TABLE T(X integer)")));
    // The counter is reset after setup so that only callbacks during the lost and restored
    // connections are counted.
    callbacks = 0;

    // The server drops the connection: the next statement fails with the client's message and
    // is not repeated behind the caller's back; the one after it runs on a new connection.
    ASSERT_TRUE(Server.KillUserConnections());
    // After the kill the first statement fails once with the client's error and is not retried, so
    // value 1 is never inserted.
    EXPECT_FALSE(db.Execute(QStringLiteral("INSERT INTO T VALUES(1)")));
    EXPECT_FALSE(db.GetLastError().isEmpty());
    // The next statement reconnects and succeeds, so T holds only the row with 2 and the count is
    // 1.
    EXPECT_TRUE(db.Execute(QStringLiteral("INSERT INTO T VALUES(2)"))) << db.GetLastError().toStdString();
    EXPECT_EQ(DbScalar(db, QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 1);

    // The server goes away: IsConnected answers false (one attempt per call), and true again
    // once the server is back.
    ASSERT_TRUE(Server.Stop());
    // With the server stopped the statement fails and leaves an error text.
    EXPECT_FALSE(db.Execute(QStringLiteral("INSERT INTO T VALUES(3)")));
    EXPECT_FALSE(db.GetLastError().isEmpty());
    EXPECT_FALSE(db.IsConnected());
    ASSERT_TRUE(Server.Start()) << Server.Error().toStdString();
    // IsConnected makes one connect attempt per call, so it turns true as soon as the server is
    // back.
    EXPECT_TRUE(db.IsConnected()) << db.GetLastError().toStdString();
    EXPECT_TRUE(db.Execute(QStringLiteral("INSERT INTO T VALUES(4)"))) << db.GetLastError().toStdString();
    // The sum 6 is 2 + 4: rows 1 and 3 were lost with their failed statements and neither was
    // replayed later.
    EXPECT_EQ(DbScalar(db, QStringLiteral("SELECT SUM(X) FROM T")).toInt(), 6);
    // Neither reconnects nor drops fire OnConnect or OnDisconnect; only the first connect in setup
    // did, and that was reset.
    EXPECT_EQ(callbacks, 0);
}

} // namespace
