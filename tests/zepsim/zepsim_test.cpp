// The controller simulator as a separate process, driven through the workstation's real
// transports, controller model, card-holder synchronisation and packet dispatcher.
#include "simtestutil.h"

#include "events/cardholdersync.h"
#include "link/hidservice.h"
#include "link/tcpcon.h"
#include "link/usbcon.h"
#include "support/programhome.h"

namespace {

constexpr int TSimControllerResendMs = 2000; // how long the controller waits for an ACK

std::unique_ptr<TSimWorkstation> TcpWorkstation(const TSimProcess& sim)
{
    return std::make_unique<TSimWorkstation>(std::make_unique<TTCPCon>(QStringLiteral("127.0.0.1"), sim.Port(), nullptr));
}

TCardHolder Holder(const QString& card, int group, const QDate& lastDay = QDate())
{
    TCardHolder holder;
    holder.CardNumber = card;
    holder.AGID = group;
    if (lastDay.isValid())
        holder.CardInactive = QDateTime(lastDay, QTime(0, 0));
    return holder;
}

// Commands on the link and lines on standard input travel separately: wait until the
// simulator's table shows what was sent.
void ExpectDump(TSimProcess& sim, const QString& what, const QStringList& expected)
{
    WaitFor([&] { return sim.Dump(what) == expected; });
    EXPECT_EQ(sim.Dump(what), expected);
}

TEST(ZepsimTest, TimeStatusFlagsAndCardTable)
{
    TSimProcess sim({"--tcp", "127.0.0.1:0", "--model", "600", "--nodes", "002a:2"});
    ASSERT_NE(sim.Port(), 0) << sim.Log.constData();
    auto ws = TcpWorkstation(sim);
    ws->Clock = QDateTime(QDate(2011, 4, 3), QTime(14, 5, 9)); // a Sunday
    ws->Start();

    // The greeting is answered with a time request; the workstation's answer sets the clock.
    ASSERT_TRUE(WaitFor([&] { return ws->Count(0x40) == 1 && ws->Server.ModelIndex == 1; }));
    const TZEPPacket request = ws->Last(0x40);
    EXPECT_GE(request[4], 1);
    EXPECT_LE(request[4], 7);
    EXPECT_EQ(ws->Server.HardwareMajor, 600);
    EXPECT_EQ(ws->Server.FirmwareMajor, 2);
    EXPECT_EQ(ws->Server.FirmwareMinor, 5);
    ASSERT_TRUE(WaitFor([&] { return sim.Dump("state").value(0).startsWith("clock 2011-04-03 14:05"); }));
    ws->Link->SendPacket({0x40});
    ASSERT_TRUE(WaitFor([&] { return ws->Count(0x40) == 2; }));
    EXPECT_EQ(ws->Last(0x40)[4], 7) << "Sunday by the controller's own clock";

    // Fire and service commands set and clear real status flags, and the nodes report them.
    const struct {
        void (TZEPServer::*Command)();
        uint8_t Flags;
        uint8_t NodeReport;
        uint8_t NodeStatus;
    } commands[] = {{&TZEPServer::FireOpen, 0x01, 8, 0x02},
                    {&TZEPServer::ServiceOpen, 0x05, 10, 0x06},
                    {&TZEPServer::FireReset, 0x04, 9, 0x04},
                    {&TZEPServer::ServiceReset, 0x00, 11, 0x00}};
    for (const auto& c : commands) {
        const int statuses = ws->Count(0x6C);
        (ws->Server.*c.Command)();
        ASSERT_TRUE(WaitFor([&] { return ws->Count(0x6C) == statuses + 1 && ws->Last(0x44)[2] == c.NodeReport; }));
        EXPECT_EQ(ws->Server.StatusFlags, c.Flags);
        EXPECT_EQ(ws->Last(0x44), (TZEPPacket{0x44, 0x00, c.NodeReport, 0x00, 0x2A, c.NodeStatus, 1, 2}));
    }

    // Door commands for one node, and the ping that makes every node report itself.
    TZEPNode door;
    door.NodeNumber = "002a";
    const struct {
        bool (*Command)(TZEPConnector*, const TZEPNode&, TOperatorMessages*);
        QList<uint8_t> Reports;
        uint8_t Status;
    } doorCommands[] = {{SendOpenNode, {41, 106}, 0x00}, // open, closed again after the relay time
                        {SendContinuousOpen, {42}, 0x20},
                        {SendContinuousReset, {73}, 0x00}};
    for (const auto& c : doorCommands) {
        const qsizetype from = ws->Received.size();
        ASSERT_TRUE(c.Command(ws->Link.get(), door, nullptr));
        QList<uint8_t> reports;
        ASSERT_TRUE(WaitFor([&] {
            reports.clear();
            for (const TZEPPacket& p : ws->Received.mid(from))
                if (p.Type() == 0x44)
                    reports << p[2];
            return reports == c.Reports;
        })) << reports.size();
        EXPECT_EQ(ws->Last(0x44)[5], c.Status);
    }
    const int reports = ws->Count(0x44);
    ws->Server.PingNodes();
    ASSERT_TRUE(WaitFor([&] { return ws->Count(0x44) == reports + 1; }));
    EXPECT_EQ(ws->Last(0x44), (TZEPPacket{0x44, 0x00, 40, 0x00, 0x2A, 0x00, 1, 2}));

    // Card table: add with properties, properties only, delete; status requests and credits.
    TCardHolderSync sync(ws->Context, nullptr);
    sync.SendCardHolder(Holder("0A1B2C3D", 3, QDate(2012, 12, 31)), false);
    sync.SendCardHolder(Holder("11223344", 1), false);
    sync.SendCardHolder(Holder("55667788", 2), false);
    // The editor asks for the card's status first, then sends its properties only.
    ws->Link->SendPacket({0x48, 0x11, 0x22, 0x33, 0x44});
    ASSERT_TRUE(WaitFor([&] { return ws->Dispatcher->CardStatusReply == 1; }));
    ws->Dispatcher->CardStatusReply = 0;
    sync.SendCardHolder(Holder("11223344", 4, QDate(2011, 6, 30)), true);
    ws->Link->SendPacket({0x52, 0x01, 0xF4}); // its credit: 5.00
    ws->Link->SendPacket({0x5B});
    ASSERT_TRUE(WaitFor([&] { return ws->Count(0x5B) == 1; }));
    EXPECT_EQ(ws->Last(0x5B), (TZEPPacket{0x5B, 0x01, 0xF4}));
    sync.DeleteCardHolder("55667788", false);
    ExpectDump(sim, "cards", {"card 0a1b2c3d group 3 until 2012-12-31 credit 0",
                              "card 11223344 group 4 until 2011-06-30 credit 500"});
    ws->Link->SendPacket({0x48, 0x55, 0x66, 0x77, 0x88});
    ASSERT_TRUE(WaitFor([&] { return ws->Dispatcher->CardStatusReply == 2; }));
    ws->Server.ClearCardHolders();
    ExpectDump(sim, "cards", {});

    // The controller acknowledges nothing: the workstation never expects it to.
    EXPECT_EQ(ws->Count(0x06), 0);
}

TEST(ZepsimTest, UploadedPolicyDecidesAccess)
{
    TSimProcess sim({"--tcp", "127.0.0.1:0", "--nodes", "002a:2,002b:2"});
    ASSERT_NE(sim.Port(), 0) << sim.Log.constData();
    auto ws = TcpWorkstation(sim);
    // Both nodes are known to the workstation (an unknown node would be put in node group 0).
    TZEPNode office, store;
    office.NodeNumber = "002a";
    office.HardwareVersion = 2;
    office.NGID = 1;
    office.Option(2) = 1; // the first timed-open profile
    store.NodeNumber = "002b";
    store.HardwareVersion = 2;
    store.NGID = 2;
    store.Option(3) = 0x08; // local keys
    ws->Nodes.Add(office);
    ws->Nodes.Add(store);
    ws->Start();
    ASSERT_TRUE(WaitFor([&] { return ws->Count(0x40) == 1 && ws->Count(0x6C) == 1; }));

    // Office hours on working days; group 1 by profile in node group 1, group 2 always with
    // anti-passback, group 3 always with absolute anti-passback that leaves going out free.
    ws->Server.AccessProfiles = {{1, "Office", "080017001F"}, {2, "Night", "220006007F"}};
    TAccessGroupRule staff{1, 1, 1, 0};
    TAccessGroupRule guards{2, 1, 0, AGOption::AntiPassback};
    TAccessGroupRule guests{3, 1, 0, AGOption::AntiPassback | AGOption::AntiPassbackAbsolute | AGOption::AntiPassbackNoOut};
    ws->Server.AccessGroups = {{1, "Staff", {staff}}, {2, "Guards", {guards}}, {3, "Guests", {guests}}};
    ws->Server.OpenProfiles = {{1, "Lunch", "120013001F"}};
    ASSERT_TRUE(ws->Server.UploadAccessProfiles());
    ASSERT_TRUE(ws->Server.UploadOpenProfiles());
    ASSERT_TRUE(ws->Server.UploadAccessGroups());
    ASSERT_TRUE(SendNodeOptions(ws->Link.get(), office, nullptr));
    ASSERT_TRUE(SendNodeOptions(ws->Link.get(), store, nullptr));
    ExpectDump(sim, "rules", {"rule 1 1 nodegroup 1 profile 1 options 00", "rule 2 1 nodegroup 1 profile 0 options 01",
                              "rule 3 1 nodegroup 1 profile 0 options 07", "profile 1 080017001F", "profile 2 220006007F",
                              "openprofile 1 120013001F"});

    TCardHolderSync sync(ws->Context, nullptr);
    sync.SendCardHolder(Holder("0A000001", 1), false);
    sync.SendCardHolder(Holder("0A000002", 1, QDate(2011, 4, 3)), false);
    sync.SendCardHolder(Holder("0A000003", 2), false);
    sync.SendCardHolder(Holder("0A000004", 5), false);
    sync.SendCardHolder(Holder("0A000005", 3), false);
    sync.SendCardHolder(Holder("0A000006", 1, QDate(2027, 12, 31)), false);
    sync.SendCardHolder(Holder("0A000007", 1, QDate(2026, 12, 6)), false);
    sync.SendLocalCard("0B000009", "002b", true);
    ExpectDump(sim, "cards", {"card 0a000001 group 1 until - credit 0", "card 0a000002 group 1 until 2011-04-03 credit 0",
                              "card 0a000003 group 2 until - credit 0", "card 0a000004 group 5 until - credit 0",
                              "card 0a000005 group 3 until - credit 0",
                              // the year travels modulo 20 and is read near the controller's clock (2011 now)
                              "card 0a000006 group 1 until 2007-12-31 credit 0", "card 0a000007 group 1 until 2006-12-06 credit 0"});
    ASSERT_TRUE(WaitFor([&] { return sim.Dump("nodes").value(1).endsWith("local 0009"); })) << sim.Dump("nodes").value(1).toStdString();

    // Each presented card comes back through the dispatcher as the event the workstation stores.
    struct TCase {
        const char* Script;
        QDateTime Clock; // the workstation's time, handed to the controller before the card (when set)
        int MutType;
        int MutReason;
        int Direction;
    };
    const QDateTime monday(QDate(2011, 4, 4), QTime(10, 0)), evening(QDate(2011, 4, 4), QTime(18, 30)),
        saturday(QDate(2011, 4, 9), QTime(10, 0)), monday2026(QDate(2026, 12, 7), QTime(9, 0));
    const TCase cases[] = {
        {"present 0a000001 002a in", monday, 2, 0, 1},
        {"present 0a000099 002a in", {}, 1, 1, 1},  // not in the card table
        {"present 0a000004 002a in", {}, 1, 2, 1},  // a group without rules
        {"present 0a000001 002b in", {}, 1, 2, 1},  // no rule for that node group
        {"present 0a000002 002a in", {}, 1, 3, 1},  // its last day was yesterday
        {"present 0a000001 002a out", evening, 1, 4, 0},
        {"present 0a000001 002a in", saturday, 1, 4, 1},
        {"present 0a000003 002a in", {}, 2, 0, 1},
        {"present 0a000003 002a in", {}, 1, 5, 1},  // in twice
        {"present 0a000003 002a out", {}, 2, 0, 0},
        {"present 0a000003 002a out", {}, 1, 5, 0}, // out twice
        {"present 0a000005 002a out", {}, 2, 0, 0}, // going out is free
        {"present 0a000005 002a out", {}, 2, 0, 0},
        {"present 0a000005 002a in", {}, 2, 0, 1},
        {"present 0a000005 002a in", {}, 1, 5, 1},
        {"present 0b000009 002b in", {}, 3, 0, 1},  // the node's local card
        {"present 0a000006 002a in", monday2026, 2, 0, 1}, // valid until next year
        {"present 0a000007 002a in", {}, 1, 3, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Script);
        if (c.Clock.isValid()) {
            ws->Clock = c.Clock;
            const int requests = ws->Count(0x40);
            ws->Dispatcher->ControllerConnected(); // greeting, time request, time
            ASSERT_TRUE(WaitFor([&] {
                return ws->Count(0x40) > requests && sim.Dump("state").value(0) == c.Clock.toString("'clock' yyyy-MM-dd HH:mm:ss");
            }));
        }
        const qsizetype before = ws->Rows.Events().size();
        sim.Command(c.Script);
        ASSERT_TRUE(WaitFor([&] { return ws->Rows.Events().size() == before + 1; }));
        const TMutationRow row = ws->Rows.Events().last();
        EXPECT_EQ(row.MutType, c.MutType);
        EXPECT_EQ(row.MutReason, c.MutReason);
        EXPECT_EQ(row.MutDirection, c.Direction);
        EXPECT_EQ(row.CardNumber, QString(c.Script).section(' ', 1, 1));
        EXPECT_EQ(row.NodeNr, QString(c.Script).section(' ', 2, 2));
        EXPECT_LE(qAbs(row.MutDate.secsTo(ws->Clock)), 120) << "the event carries the controller's clock";
    }

    // Resetting anti-passback lets the card in again.
    ws->Server.ResetAntiPassback();
    ASSERT_TRUE(WaitFor([&] { return sim.Log.contains("anti-passback table cleared"); }));
    sim.Command("present 0a000005 002a in");
    ASSERT_TRUE(WaitFor([&] { return ws->Rows.Events().size() == qsizetype(std::size(cases)) + 1; }));
    EXPECT_EQ(ws->Rows.Events().last().MutType, 2);

    // The office door opens by itself during the lunch window and closes after it.
    for (const auto& [time, code, status] : {std::tuple{QTime(12, 30), 43, 0x01}, std::tuple{QTime(13, 30), 72, 0x00}}) {
        ws->Clock = QDateTime(QDate(2011, 4, 4), time);
        ws->Dispatcher->ControllerConnected();
        ASSERT_TRUE(WaitFor([&, code = code] { return ws->Last(0x44)[2] == code; })) << code;
        EXPECT_EQ(ws->Last(0x44), (TZEPPacket{0x44, 0x00, uint8_t(code), 0x00, 0x2A, uint8_t(status), 1, 2}));
        EXPECT_EQ(ws->Nodes[0].StatusFlags, status);
    }

    // The reset commands empty the policy tables again.
    ws->Server.ResetAccessGroups();
    ws->Server.ResetOpenProfiles();
    ExpectDump(sim, "rules", {"profile 1 080017001F", "profile 2 220006007F"});
    ws->Server.ResetAccessProfiles();
    ExpectDump(sim, "rules", {});
}

TEST(ZepsimTest, EventsWhileNobodyListensArriveLaterInOrder)
{
    TProgramHome home;
    home.WriteText("scenario.txt", "# made before any workstation is there\n"
                                   "node add 002a 2\n"
                                   "node add 002b 5 3\n"
                                   "card add 0a1b2c3d 1 2012-01-31\n"
                                   "card credit 0a1b2c3d 500\n"
                                   "present 0a1b2c3d 002a in\n"
                                   "fire 002a\n"
                                   "contact 002b\n"
                                   "pay 0a1b2c3d 002b 250\n"
                                   "pay 0a1b2c3d 002b 251\n" // more than is left: no payment
                                   "fire 002a reset\n");
    TSimProcess sim({"--tcp", "127.0.0.1:0", "--scenario", home.File("scenario.txt")});
    ASSERT_NE(sim.Port(), 0) << sim.Log.constData();

    // A workstation still starting drops events without acknowledging them: they come again.
    auto ws = TcpWorkstation(sim);
    ws->Started = false;
    ws->Start();
    ASSERT_TRUE(WaitFor([&] { return ws->Count(0x21) >= 1; }));
    ws->Started = true;
    ASSERT_TRUE(WaitFor([&] { return ws->Rows.Events().size() == 5; }));
    EXPECT_GE(ws->Count(0x21), 2) << "the first event was sent again";
    QList<int> types;
    for (const TMutationRow& row : ws->Rows.Events())
        types << row.MutType;
    EXPECT_EQ(types, (QList<int>{1, 4, 6, 5, 4}));
    EXPECT_EQ(ws->Rows.Events()[1].MutDirection, 1);
    EXPECT_EQ(ws->Rows.Events()[4].MutDirection, 0) << "fire reset";
    EXPECT_EQ(ws->Rows.Events()[2].NodeNr, "002b");
    EXPECT_EQ(ws->Rows.Events()[3].CardNumber, "0a1b2c3d");
    EXPECT_EQ(sim.Dump("cards"), QStringList{"card 0a1b2c3d group 1 until 2012-01-31 credit 250"});

    // The connection goes away; what happens meanwhile arrives after it is back, in order.
    ws.reset();
    ASSERT_TRUE(WaitFor([&] { return sim.Dump("state").value(2).startsWith("linked no"); }));
    for (int i = 1; i <= 4; ++i)
        sim.Command(QString("present 0c00000%1 002a %2").arg(i).arg(i % 2 ? "in" : "out"));
    sim.Command("card delete 0a1b2c3d"); // with an empty card table a burst numbers its cards
    sim.Command("burst 300 002b");
    ASSERT_TRUE(WaitFor([&] { return sim.Dump("state").value(2) == "linked no pending 304"; }));
    ws = TcpWorkstation(sim);
    ws->Start();
    ASSERT_TRUE(WaitFor([&] { return ws->Rows.Events().size() == 304; }, 60000)) << ws->Rows.Events().size();
    QStringList expected, arrived;
    for (int i = 1; i <= 4; ++i)
        expected << QString("0c00000%1 %2").arg(i).arg(i % 2);
    for (int i = 0; i < 300; ++i)
        expected << QString("%1 %2").arg(0x0B000000 + i, 8, 16, QChar('0')).arg(i % 2 ? 0 : 1);
    for (const TMutationRow& row : ws->Rows.Events())
        arrived << QString("%1 %2").arg(row.CardNumber).arg(row.MutDirection);
    EXPECT_EQ(arrived, expected);
    // The last acknowledgement reaches the simulator after the row was shown.
    EXPECT_TRUE(WaitFor([&] { return sim.Dump("state").value(2) == "linked yes pending 0"; }))
        << sim.Dump("state").value(2).toStdString();
}

TEST(ZepsimTest, SlowWorkstationStoresEveryEventOnce)
{
    TSimProcess sim({"--tcp", "127.0.0.1:0", "--nodes", "002a"});
    ASSERT_NE(sim.Port(), 0) << sim.Log.constData();
    auto ws = TcpWorkstation(sim);
    // The first completed event takes longer to store than the controller waits for its ACK.
    bool slowed = false;
    ws->Link->OnPacket = [&](const TZEPPacket& packet) {
        ws->Received << packet;
        if (packet.Type() == 0x3F && !slowed) {
            slowed = true;
            WaitFor([] { return false; }, TSimControllerResendMs + 500);
        }
        ws->Dispatcher->DispatchPacket(packet);
    };
    ws->Start();
    ASSERT_TRUE(WaitFor([&] { return ws->Count(0x40) == 1; }));
    sim.Command("present 0a000001 002a in");
    sim.Command("present 0a000002 002a in");
    ASSERT_TRUE(WaitFor([&] { return ws->Rows.Events().size() == 2 && ws->Count(0x3F) >= 3; }));
    ASSERT_TRUE(WaitFor([&] { return sim.Dump("state").value(2) == "linked yes pending 0"; }));
    QStringList cards;
    for (const TMutationRow& row : ws->Rows.Events())
        cards << row.CardNumber;
    EXPECT_EQ(cards, (QStringList{"0a000001", "0a000002"}));
    // Only the unacknowledged second packet went again: a first packet sent again would make
    // a workstation without a memory of stored messages store the event twice.
    EXPECT_EQ(ws->Count(0x00), 2);
}

TEST(ZepsimTest, AppearsAsUsbDeviceThroughTheSocketBackend)
{
    TProgramHome home;
    const QString path = home.File("zepsim.sock");
    TSimProcess sim({"--hid-socket", path, "--model", "600", "--nodes", "002a:2"});
    ASSERT_EQ(sim.Output.value(0), "usb " + path) << sim.Log.constData();
    qputenv(HidSocketVariable, path.toLocal8Bit());
    auto usb = std::make_unique<TUSBCon>(nullptr);
    qunsetenv(HidSocketVariable);
    usb->SetControllerCriteria(500);
    TSimWorkstation ws(std::move(usb));
    ws.Start();
    ASSERT_TRUE(WaitFor([&] { return ws.Connects == 1 && ws.Server.ModelIndex == 1 && ws.Count(0x40) == 1; }));

    sim.Command("enrol 0A1B2C3D");
    ASSERT_TRUE(WaitFor([&] { return ws.Dispatcher->LastPresentedCard == "0A1B2C3D"; }));
    sim.Command("doorbell 002a");
    ASSERT_TRUE(WaitFor([&] { return ws.Last(0x44)[2] == 136; }));
    EXPECT_EQ(ws.Last(0x44), (TZEPPacket{0x44, 0x00, 136, 0x00, 0x2A, 0x00, 1, 2}));

    // Unplugged, the workstation loses the controller; an event made meanwhile arrives after plugging in.
    sim.Command("unplug");
    ASSERT_TRUE(WaitFor([&] { return ws.Disconnects >= 2; })); // the first came with Start
    sim.Command("present 0a1b2c3d 002a in");
    sim.Command("plug");
    ASSERT_TRUE(WaitFor([&] { return ws.Connects == 2 && ws.Rows.Events().size() == 1; }));
    EXPECT_EQ(ws.Rows.Events()[0].MutReason, 1);
    EXPECT_EQ(ws.Rows.Events()[0].CardNumber, "0a1b2c3d");
}

TEST(ZepsimTest, DemoInstallationLivesOnItsOwn)
{
    TSimProcess sim({"--demo", "--tcp", "127.0.0.1:0"});
    ASSERT_NE(sim.Port(), 0) << sim.Log.constData();
    EXPECT_EQ(sim.Dump("cards").size(), 50);
    EXPECT_EQ(sim.Dump("nodes").size(), 8);
    auto ws = TcpWorkstation(sim);
    ws->Clock = QDateTime::currentDateTime();
    ws->Start();
    ASSERT_TRUE(WaitFor([&] { return !ws->Rows.Events().isEmpty(); }));
    const TMutationRow first = ws->Rows.Events().first();
    EXPECT_TRUE(first.MutType == MutGranted || first.MutType == MutNoAccess) << int(first.MutType);
    EXPECT_GE(first.NodeNr, "0010");
    EXPECT_LE(first.NodeNr, "0017");
}

TEST(ZepsimTest, DeviceWithOtherAttributesIsNotTheController)
{
    TProgramHome home;
    const QString path = home.File("zepsim.sock");
    TSimProcess sim({"--hid-socket", path, "--product", "ZEP500", "--version-number", "1"});
    qputenv(HidSocketVariable, path.toLocal8Bit());
    TUSBCon usb(nullptr);
    qunsetenv(HidSocketVariable);
    usb.SetControllerCriteria(500);
    usb.Start();
    ASSERT_TRUE(WaitFor([&] { return usb.OpenedDeviceCount() == 1; }));
    EXPECT_EQ(usb.CurrentDevice(), nullptr);
}

} // namespace
