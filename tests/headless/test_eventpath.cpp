#include "app/workstation.h"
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
