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

} // namespace

// The workstation core alone, under QCoreApplication: it logs in, connects to the simulator over
// TCP, and the cards presented at a node are acknowledged and stored.
TEST(HeadlessWorkstation, PresentedCardsAreStoredWithoutAnyWindow)
{
    ASSERT_FALSE(QCoreApplication::instance()->inherits("QGuiApplication"));
    TProgramHome home;
    QDir().mkpath(home.File("profiles"));
    QDir().mkpath(home.File("data"));
    QString error;
    ASSERT_TRUE(TMyMSAccess::CreateDatabaseFile(home.File("data/main.accdb"), error)) << error.toStdString();
    {
        TMyMSAccess db(home.File("data/main.accdb"));
        ASSERT_TRUE(db.Connect());
        ASSERT_TRUE(CreateSchema(db, error)) << error.toStdString();
        ASSERT_TRUE(db.Execute("INSERT INTO Node (NGID, NodeNumber, NodeName, Deleted, NodeOption1, HardwareVersion, "
                               "SoftwareVersion) VALUES(1, \"002a\", \"Front door\", 0, 1, 2, 14)"));
    }
    TSimProcess sim({"--tcp", "127.0.0.1:0", "--nodes", "002a"});
    ASSERT_NE(sim.Port(), 0);
    TZEPProfile profile(home.File("profiles/main.ini"));
    profile.Name = "Main office";
    profile.DBType = "access";
    profile.DBFilename = "data/main.accdb";
    profile.LinkType = "tcp";
    profile.LinkHost = "127.0.0.1";
    profile.LinkPort = sim.Port();
    ASSERT_TRUE(profile.SaveProfile(profile.FilePath, nullptr));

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
