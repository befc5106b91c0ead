// Several workstations on one MariaDB server, each the real event path without windows
// (zepstation) with its own controller simulator over TCP: concurrent bursts, one card's in and
// out at two workstations with no pause, shuffled arrival, and the server stopped and started
// in the middle of bursts.
#include "common/zepprofile.h"
#include "db/dbschema.h"
#include "db/dbfixture.h"
#include "db/mymysql.h"
#include "support/mariadbserver.h"
#include "support/stationprocess.h"
#include "zepsim/simtestutil.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

namespace {

class SeveralStations : public ::testing::Test {
protected:
    void SetUp() override
    {
        TMariaDBServer& server = TMariaDBServer::Instance();
        ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
        Database = server.CreateDatabase();
        Db = std::make_unique<TMyMySQL>(server.Settings(Database));
        ASSERT_TRUE(Db->Connect());
        QString error;
        ASSERT_TRUE(CreateSchema(*Db, error)) << error.toStdString();
        // Each workstation's node keeps attendance and time attendance.
        for (const char* node : {"00a1", "00b1"})
            ASSERT_TRUE(Db->Execute(QString("INSERT INTO Node (NGID, NodeNumber, NodeName, Deleted, NodeOption1, NodeOption3, "
                                             "NodeOption10) VALUES(1, \"%1\", \"Door %1\", 0, 2, 16, 1)")
                                         .arg(node)));
    }

    // A simulator with one node; with a card, that card is granted there (a burst without one
    // sends a new card number each event).
    static std::unique_ptr<TSimProcess> Simulator(const QString& node, bool withCard = false)
    {
        auto sim = std::make_unique<TSimProcess>(QStringList{"--tcp", "127.0.0.1:0", "--nodes", node, "--quiet"});
        if (withCard)
            for (const QString& line : {QString("node option %1 3 1").arg(node), QString("card add c0ffee01 1"),
                                        QString("rule 1 1 1 0")})
                sim->Command(line);
        return sim;
    }
    int Count(const QString& sql)
    {
        if (!Db->IsConnected())
            return -1;
        return TMyQuery::ToInteger(DbScalar(*Db, sql));
    }
    int Stored() { return Count("SELECT COUNT(*) FROM Mutations"); }
    // The card's stays in order: in, out (empty while open).
    QList<QPair<QDateTime, QDateTime>> Stays(const QString& card)
    {
        QList<QPair<QDateTime, QDateTime>> out;
        std::unique_ptr<TMyQuery> q;
        if (Db->Query(QString("SELECT InDate, OutDate FROM TimeAttendance WHERE CardNumber = \"%1\" ORDER BY InDate").arg(card), q))
            for (q->First(); !q->Eof(); q->Next())
                out << qMakePair(q->FieldAsDateTime("InDate"), q->FieldAsDateTime("OutDate"));
        return out;
    }
    TMySQLSettings Settings() const { return TMariaDBServer::Instance().Settings(Database); }
    // A workstation on the shared database, linked to the simulator at simPort.
    std::unique_ptr<TStationProcess> Station(const QString& name, quint16 simPort) const
    {
        const TMySQLSettings db = Settings();
        TZEPProfile profile({});
        profile.DBType = "mysql";
        profile.DBHost = db.Host;
        profile.DBPort = db.Port;
        profile.DBUsername = db.User;
        profile.DBPassword = db.Password;
        profile.DBFilename = db.Database;
        profile.LinkType = "tcp";
        profile.LinkHost = "127.0.0.1";
        profile.LinkPort = simPort;
        auto station = std::make_unique<TStationProcess>(name, profile);
        EXPECT_TRUE(station->Start());
        return station;
    }
    // Both workstations, each with its simulator, logged in and linked.
    void StartBoth(bool withCard = false)
    {
        SimA = Simulator("00a1", withCard);
        SimB = Simulator("00b1", withCard);
        A = Station("A", SimA->Port());
        B = Station("B", SimB->Port());
        ASSERT_TRUE(A->Ready());
        ASSERT_TRUE(B->Ready());
    }
    void TearDown() override
    {
        A.reset();
        B.reset();
        SimA.reset();
        SimB.reset();
    }

    QString Database;
    std::unique_ptr<TMyMySQL> Db;
    std::unique_ptr<TSimProcess> SimA, SimB;
    std::unique_ptr<TStationProcess> A, B;
};

QString ClockLine(const QDateTime& moment) { return "clock " + moment.toString("yyyy-MM-dd HH:mm"); }

} // namespace

// Bursts on two workstations at once: every event stored exactly once.
TEST_F(SeveralStations, ConcurrentBurstsAreStoredOnce)
{
    ASSERT_NO_FATAL_FAILURE(StartBoth());
    const int burst = 3000;
    QElapsedTimer clock;
    clock.start();
    SimA->Command(QString("burst %1 00a1").arg(burst));
    SimB->Command(QString("burst %1 00b1").arg(burst));
    ASSERT_TRUE(WaitFor([&] { return Stored() >= 2 * burst; }, 120000)) << Stored();
    std::printf("[ figures ] two workstations: %d events in %lld ms = %.0f events/s\n", 2 * burst,
                static_cast<long long>(clock.elapsed()), 2000.0 * burst / double(clock.elapsed()));
    EXPECT_EQ(Stored(), 2 * burst);
    for (const char* node : {"00a1", "00b1"})
        EXPECT_EQ(Count(QString("SELECT COUNT(DISTINCT CardNumber) FROM Mutations WHERE NodeNr = \"%1\"").arg(node)), burst);
}

// One card "in" at workstation A and "out" at workstation B, a minute apart in event time, all
// sent with no pause: one stay per in and out, none open, none overlapping, and the card absent.
// Then a card's events at one workstation in shuffled order give the stays of the ordered ones.
TEST_F(SeveralStations, InAndOutAtTwoWorkstationsKeepPresenceRight)
{
    ASSERT_NO_FATAL_FAILURE(StartBoth(true));
    const QDateTime start(QDate(2026, 3, 2), QTime(8, 0));
    const int pairs = 50;
    for (int i = 0; i < pairs; ++i) {
        SimA->Command(ClockLine(start.addSecs(120 * i)));
        SimA->Command("present c0ffee01 00a1 in");
        SimB->Command(ClockLine(start.addSecs(120 * i + 60)));
        SimB->Command("present c0ffee01 00b1 out");
    }
    ASSERT_TRUE(WaitFor([&] { return Stored() >= 2 * pairs; }, 60000)) << Stored();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Mutations WHERE MutType = 2"), 2 * pairs);
    const auto stays = Stays("c0ffee01");
    ASSERT_EQ(stays.size(), pairs);
    for (int i = 0; i < stays.size(); ++i) {
        EXPECT_EQ(stays[i].first, start.addSecs(120 * i)) << i;
        EXPECT_EQ(stays[i].second, start.addSecs(120 * i + 60)) << i; // closed, and before the next stay
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Attendance WHERE CardNumber = \"c0ffee01\""), 0);

    // Shuffled arrival at one workstation: the stays of the ordered events.
    const int minutes[] = {7, 2, 9, 0, 5, 3, 8, 1, 6, 4};
    const QDateTime evening(QDate(2026, 3, 2), QTime(20, 0));
    SimA->Command("card add c0ffee02 1");
    for (const int m : minutes) {
        SimA->Command(ClockLine(evening.addSecs(60 * m)));
        SimA->Command(QString("present c0ffee02 00a1 %1").arg(m % 2 ? "out" : "in"));
    }
    ASSERT_TRUE(WaitFor([&] { return Count("SELECT COUNT(*) FROM Mutations WHERE CardNumber = \"c0ffee02\"") == 10; }, 60000));
    const auto shuffled = Stays("c0ffee02");
    ASSERT_EQ(shuffled.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(shuffled[i].first, evening.addSecs(120 * i)) << i;
        EXPECT_EQ(shuffled[i].second, evening.addSecs(120 * i + 60)) << i;
    }
}

// The server stops in the middle of bursts on both workstations and comes back: every event the
// controllers had acknowledged is stored exactly once, through the journals.
TEST_F(SeveralStations, ServerRestartInTheMiddleOfBurstsLosesAndDoublesNothing)
{
    ASSERT_NO_FATAL_FAILURE(StartBoth());
    const int burst = 2000;
    SimA->Command(QString("burst %1 00a1").arg(burst));
    SimB->Command(QString("burst %1 00b1").arg(burst));
    ASSERT_TRUE(WaitFor([&] { return Stored() >= burst / 4; }, 60000));
    TMariaDBServer& server = TMariaDBServer::Instance();
    ASSERT_TRUE(server.Stop()) << server.Error().toStdString();
    // Both keep acknowledging into their journals meanwhile.
    EXPECT_TRUE(WaitFor([&] { return A->Said("wait to be stored") && B->Said("wait to be stored"); }, 30000));
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    ASSERT_TRUE(WaitFor([&] { return Stored() >= 2 * burst; }, 120000)) << Stored();
    EXPECT_TRUE(WaitFor([&] { return A->Output.last() == "events stored" && B->Output.last() == "events stored"; }, 30000));
    EXPECT_EQ(Stored(), 2 * burst);
    for (const char* node : {"00a1", "00b1"})
        EXPECT_EQ(Count(QString("SELECT COUNT(DISTINCT CardNumber) FROM Mutations WHERE NodeNr = \"%1\"").arg(node)), burst);
}
