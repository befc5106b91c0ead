#include "workstation/workstation.h"
#include "db/backupservice.h"
#include "db/dbschema.h"
#include "db/mymsaccess.h"
#include "events/packetdispatcher.h"
#include "link/zepconnector.h"
#include "support/programhome.h"
#include "zepsim/simtestutil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>

namespace {

// One column of every row of a statement, read through a connection of the test's own.
QStringList Column(TMyDBConnector& db, const QString& sql)
{
    QStringList out;
    std::unique_ptr<TMyQuery> q;
    if (!db.Query(sql, q))
        return {QStringLiteral("error: ") + db.GetLastError()};
    for (q->First(); !q->Eof(); q->Next())
        out << q->FieldAsString(q->FieldName(0));
    db.FreeQuery(q);
    return out;
}

// A program folder with a profile "Main office" on an embedded database that knows node 002a,
// and the simulator with that node on the bus over TCP.
class HeadlessEventPath : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir().mkpath(Home.File("profiles"));
        QDir().mkpath(Home.File("data"));
        QString error;
        ASSERT_TRUE(TMyMSAccess::CreateDatabaseFile(Home.File("data/main.accdb"), error)) << error.toStdString();
        {
            TMyMSAccess db(Home.File("data/main.accdb"));
            ASSERT_TRUE(db.Connect());
            ASSERT_TRUE(CreateSchema(db, error)) << error.toStdString();
            ASSERT_TRUE(db.Execute("INSERT INTO Node (NGID, NodeNumber, NodeName, Deleted, NodeOption1, HardwareVersion, "
                                   "SoftwareVersion) VALUES(1, \"002a\", \"Front door\", 0, 1, 2, 14)"));
        }
        ASSERT_NE(Sim.Port(), 0);
        TZEPProfile profile(Home.File("profiles/main.ini"));
        profile.Name = "Main office";
        profile.DBType = "access";
        profile.DBFilename = "data/main.accdb";
        profile.LinkType = "tcp";
        profile.LinkHost = "127.0.0.1";
        profile.LinkPort = Sim.Port();
        ASSERT_TRUE(profile.SaveProfile(profile.FilePath, nullptr));
    }
    QStringList Cards(TMyDBConnector& reader, const QString& card = {})
    {
        return Column(reader, card.isEmpty() ? QStringLiteral("SELECT CardNumber FROM Mutations ORDER BY CardNumber")
                                             : QStringLiteral("SELECT CardNumber FROM Mutations WHERE CardNumber = \"%1\"").arg(card));
    }
    bool SimHolds(int pending) { return Sim.Dump("state").contains(QStringLiteral("linked yes pending %1").arg(pending)); }

    TProgramHome Home;
    TSimProcess Sim{{"--tcp", "127.0.0.1:0", "--nodes", "002a"}};
};

} // namespace

// The workstation core alone, under QCoreApplication: it logs in, connects to the simulator over
// TCP, and the cards presented at a node are acknowledged and stored.
TEST_F(HeadlessEventPath, PresentedCardsAreStoredWithoutAnyWindow)
{
    ASSERT_FALSE(QCoreApplication::instance()->inherits("QGuiApplication"));
    TProgramHome& home = Home;
    TSimProcess& sim = Sim;

    {
        TWorkstation ws;
        QSignalSpy connected(&ws, &TWorkstation::ControllerConnected);
        ws.StartUp();
        ASSERT_FALSE(ws.StartSession(0, "admin", "wrong"));
        ASSERT_TRUE(ws.StartSession(0, "admin", "admin"));
        ws.CompleteStartup(nullptr);
        ASSERT_TRUE(WaitFor([&] { return ws.Link()->IsConnected(); }));
        EXPECT_TRUE(WaitFor([&] { return connected.count() == 1; }));
        EXPECT_EQ(ws.StatusValue(TStatusPanel::Device), "connected");
        EXPECT_EQ(ws.StatusValue(TStatusPanel::Database), "connected (Access)");
        EXPECT_EQ(ws.NodeList().Count(), 1);

        for (const char* card : {"12345678", "0a1b2c3d", "deadbeef"})
            sim.Command(QString("present %1 002a in").arg(card));
        TMyMSAccess reader(home.File("data/main.accdb"));
        ASSERT_TRUE(reader.Connect());
        EXPECT_TRUE(WaitFor([&] { return Column(reader, "SELECT CardNumber FROM Mutations").size() == 3; }));
        EXPECT_EQ(Column(reader, "SELECT CardNumber FROM Mutations ORDER BY CardNumber"),
                  QStringList({"0a1b2c3d", "12345678", "deadbeef"}));
        EXPECT_EQ(Column(reader, "SELECT NodeNr FROM Mutations WHERE CardNumber = \"12345678\""), QStringList{"002a"});
    }
    const QStringList log = home.LogMessages("actionlog.log");
    EXPECT_TRUE(log.contains("SESSION START - Administrator(admin)"));
    EXPECT_EQ(log.last(), "Application end");
}

// The link breaks in the middle of an event: after the first packet was acknowledged, and right
// after the second was, with that acknowledgement lost. Either way the controller sends the event
// again on the new link, and it is stored exactly once.
TEST_F(HeadlessEventPath, LinkCutInTheMiddleOfAnEventLosesAndDoublesNothing)
{
    TWorkstation ws;
    ws.StartUp();
    ASSERT_TRUE(ws.StartSession(0, "admin", "admin"));
    ws.CompleteStartup(nullptr);
    ASSERT_TRUE(WaitFor([&] { return ws.Link()->IsConnected(); }));
    TMyMSAccess reader(Home.File("data/main.accdb"));
    ASSERT_TRUE(reader.Connect());

    const struct {
        const char* Packet;
        const char* Card;
    } cuts[] = {{"first", "11110001"}, {"second", "11110002"}};
    for (const auto& cut : cuts) {
        SCOPED_TRACE(cut.Packet);
        Sim.Command(QString("cut %1").arg(cut.Packet));
        Sim.Command(QString("present %1 002a in").arg(cut.Card));
        ASSERT_TRUE(WaitFor([&] { return Sim.Log.contains("link cut at the acknowledgement"); }));
        Sim.Log.clear();
        ASSERT_TRUE(WaitFor([&] { return !ws.Link()->IsConnected(); }));
        EXPECT_EQ(Cards(reader, cut.Card).size(), QString(cut.Packet) == "second" ? 1 : 0);
        Sim.Command("plug");
        ASSERT_TRUE(WaitFor([&] { return SimHolds(0); }));
        EXPECT_EQ(Cards(reader, cut.Card), QStringList{cut.Card});
    }
    // The link goes on as before.
    Sim.Command("present 11110003 002a in");
    EXPECT_TRUE(WaitFor([&] { return Cards(reader).size() == 3; }));
    EXPECT_EQ(Cards(reader), QStringList({"11110001", "11110002", "11110003"}));
}

// A backup taken in the middle of a burst opens with the key, passes the integrity check and
// holds every event acknowledged before it began, while the burst goes on being stored without
// the journal. Restored in the middle of a second burst, the copy becomes the database: the
// replaced file keeps what came before the restore, the restored one what came after, and no
// event is lost or doubled.
TEST_F(HeadlessEventPath, BackupAndRestoreDuringABurstLoseNoEvent)
{
    {
        // Years of history make the copy take many steps.
        TMyMSAccess db(Home.File("data/main.accdb"));
        ASSERT_TRUE(db.Connect());
        ASSERT_TRUE(db.BeginTransaction({}, 1000));
        for (int i = 0; i < 20000; ++i)
            ASSERT_TRUE(db.Execute(QString("INSERT INTO Mutations (CardNumber, MutDate, MutType, MutDirection, MutReason, "
                                           "NodeNr) VALUES(\"%1\", \"2025-01-01 10:00:00\", 1, 1, 1, \"002a\")")
                                       .arg(i, 8, 16, QLatin1Char('0'))));
        ASSERT_TRUE(db.CommitTransaction());
    }
    TWorkstation ws;
    ws.StartUp();
    ASSERT_TRUE(ws.StartSession(0, "admin", "admin"));
    ws.CompleteStartup(nullptr);
    ASSERT_TRUE(WaitFor([&] { return ws.Link()->IsConnected(); }));
    TBackupService* backups = ws.Backups();
    ASSERT_NE(backups, nullptr);
    backups->PagesPerStep = 8;
    TMyMSAccess reader(Home.File("data/main.accdb"));
    ASSERT_TRUE(reader.Connect());
    auto count = [](TMyDBConnector& db, const QString& sql) { return Column(db, sql).value(0).toInt(); };
    auto stored = [&] { return count(reader, "SELECT count(*) FROM Mutations") - 20000; };

    const int burst = 3000;
    Sim.Command(QString("burst %1 002a").arg(burst));
    ASSERT_TRUE(WaitFor([&] { return stored() >= 300; }));
    // Here, between two events, every acknowledged event is in the database.
    ASSERT_EQ(ws.Dispatcher()->EventStore().Waiting(), 0);
    const int before = stored();
    const int lastId = count(reader, "SELECT max(rowid) FROM Mutations");
    const QString copy = Home.File("backups/burst.accdb");
    QSignalSpy finished(backups, &TBackupService::Finished);
    ASSERT_TRUE(backups->Start(copy));
    backups->Wait();
    const int after = stored();
    ASSERT_EQ(finished.count(), 1);
    ASSERT_TRUE(finished.first().at(1).toBool()) << finished.first().at(2).toString().toStdString();
    std::printf("[ figures ] %d events stored while the copy ran\n", after - before);
    EXPECT_LT(before, burst);

    const TDatabaseBackup::TCheck check = TDatabaseBackup::Check(copy, TMyMSAccess::DatabasePassword);
    EXPECT_EQ(check.Verdict, TDatabaseBackup::TVerdict::Usable) << check.Detail.toStdString();
    TMyMSAccess backup(copy);
    ASSERT_TRUE(backup.Connect());
    EXPECT_EQ(count(backup, QString("SELECT count(*) FROM Mutations WHERE rowid <= %1").arg(lastId)), 20000 + before);
    const int inCopy = count(backup, "SELECT count(*) FROM Mutations") - 20000;
    backup.Disconnect();

    ASSERT_TRUE(WaitFor([&] { return SimHolds(0) && stored() == burst; }, 120000)) << stored();
    EXPECT_EQ(count(reader, "SELECT count(DISTINCT CardNumber) FROM Mutations WHERE MutDate > \"2025-12-31\""), burst);
    EXPECT_FALSE(Home.LogMessages("datalog.log").join('\n').contains("kept in the journal"));

    // Restore in the middle of a second burst.
    QString error;
    ASSERT_EQ(backups->Stage(copy, error).Verdict, TDatabaseBackup::TVerdict::Usable) << error.toStdString();
    const int second = 1000;
    Sim.Command(QString("burst %1 002a").arg(second));
    ASSERT_TRUE(WaitFor([&] { return stored() >= burst + 100; }));
    reader.Disconnect();
    const int beforeRestore = count(*ws.DBConnector(), "SELECT count(*) FROM Mutations") - 20000;
    QString kept;
    ASSERT_TRUE(ws.RestoreDatabase(kept, error)) << error.toStdString();
    EXPECT_EQ(ws.StatusValue(TStatusPanel::Database), "connected (Access)");
    ASSERT_TRUE(reader.Connect());
    ASSERT_TRUE(WaitFor([&] { return SimHolds(0) && stored() == inCopy + burst + second - beforeRestore; }, 120000))
        << stored();
    TMyMSAccess replaced(kept);
    ASSERT_TRUE(replaced.Connect());
    EXPECT_EQ(count(replaced, "SELECT count(*) FROM Mutations") - 20000, beforeRestore);
    EXPECT_TRUE(Home.LogMessages("actionlog.log").contains("Database restored; the replaced file is kept as " + kept));
}
