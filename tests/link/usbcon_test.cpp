// The USB transport on the in-process HID service: matching, the device-set change and its
// log order, the connect delay, removal, receiving through the reading thread, sending.
#include "linktestutil.h"

#include "common/zepdatalog.h"
#include "link/usbcon.h"
#include "link/virtualhidservice.h"
#include "support/programhome.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

#include <cerrno>

namespace {

// With its default product, this description meets all criteria for device number 500: vendor 0,
// product ID 2, version 0 and the exact manufacturer text. The product text ties it to a device
// number, as in "ZEP12" for 12.
THidDeviceInfo Controller(const QString& product = QStringLiteral("ZEP500"))
{
    return {QString(), 0, 2, 0, product, QStringLiteral("Larkspur Electronica")};
}

THidDeviceInfo Keyboard()
{
    return {QString(), 1133, 49948, 0x100, QStringLiteral("USB Keyboard"), QStringLiteral("Logitech")};
}

// Puts a zero report ID byte in front of the eight packet bytes, giving the nine-byte form in
// which the service carries reports.
QByteArray Report(std::initializer_list<uint8_t> packet)
{
    QByteArray report(1, '\0');
    report += TZEPPacket(packet).ToByteArray();
    return report;
}

class USBConTest : public ::testing::Test {
protected:
    USBConTest()
        : Log(Home.File("datalog.log"))
    {
    }

    // Creates the transport over the virtual service for the profile's device number.
    void Create(int deviceNumber = 500)
    {
        // The devices in Attached are plugged before the transport exists, so Start finds them
        // present. Ids keeps their service ids in the same order, which ControllerIndex and Ids[1]
        // rely on.
        auto service = std::make_unique<VirtualHidService>();
        Service = service.get();
        for (const auto& info : Attached)
            Ids << Service->Plug(info, false);
        Con = std::make_unique<TUSBCon>(&Log, std::move(service));
        Con->SetControllerCriteria(deviceNumber);
        Con->OnConnect = [this] { ++Connects; };
        Con->OnDisconnect = [this] { ++Disconnects; };
        Con->OnPacket = [this](const TZEPPacket& p) {
            Packets << p;
            // Stays true only if every handler call ran on the application thread.
            OnMainThread = OnMainThread && QThread::currentThread() == qApp->thread();
            // Records how many reports were still waiting for the controller while each packet was
            // handled. This shows whether the reading thread had already taken the next report.
            PendingAtHandler << Service->PendingReports(Ids.value(ControllerIndex));
        };
    }
    void StartConnected()
    {
        // The first connect comes about one second after the match, so the wait must outlast that
        // delay.
        Con->Start();
        ASSERT_TRUE(WaitUntil([this] { return Connects == 1; }));
    }
    QStringList Lines() const { return Home.LogMessages("datalog.log"); }
    // Returns only the lines a step added, counted from a size taken before it.
    QStringList NewLines(int from) const { return Lines().mid(from); }

    TProgramHome Home;
    TZEPDataLog Log;
    QList<THidDeviceInfo> Attached = {Keyboard(), Controller()};
    int ControllerIndex = 1;
    QList<int> Ids;
    VirtualHidService* Service = nullptr;
    std::unique_ptr<TUSBCon> Con;
    int Connects = 0;
    int Disconnects = 0;
    QList<TZEPPacket> Packets;
    QList<int> PendingAtHandler;
    bool OnMainThread = true;
};

TEST_F(USBConTest, StartLogsArrivalsThenEnumerationAndConnectsOneSecondAfterTheMatch)
{
    Create();
    QElapsedTimer sinceMatch;
    sinceMatch.start();
    Con->Start();
    // The arrivals are logged first, then one enumeration pass. "Timer Enabled" falls between the
    // keyboard's and the controller's Enum lines.
    EXPECT_EQ(Lines(), (QStringList{"USBCon: Created", "USBCon: Arrival of 1133:USB Keyboard",
                                    "USBCon: Arrival of 0:ZEP500", "USBCon: Enum of 1133:USB Keyboard",
                                    "USBCon: Timer Enabled", "USBCon: Enum of 0:ZEP500", "USBCon: Started"}));
    EXPECT_FALSE(Con->IsConnected());
    EXPECT_EQ(Disconnects, 1); // Start shows the controller as not connected

    // The service's first device-set change repeats the enumeration; the running delay is not restarted.
    ASSERT_TRUE(WaitUntil([this] { return Connects == 1; }));
    // The check allows 900 ms rather than 1000 ms, so a slightly early timer still passes.
    EXPECT_GE(sinceMatch.elapsed(), 900); // coarse timers may fire a little early
    // Starting at index 7 skips the seven lines checked after Start.
    EXPECT_EQ(NewLines(7), (QStringList{"USBCon: Enum of 1133:USB Keyboard", "USBCon: Timer Enabled",
                                        "USBCon: Enum of 0:ZEP500"}));
    EXPECT_TRUE(Con->IsConnected());
    // Both attached devices are open, not only the controller.
    EXPECT_EQ(Con->OpenedDeviceCount(), 2);

    Con.reset();
    EXPECT_EQ(Lines().last(), "USBCon: Destroyed");
    EXPECT_EQ(Disconnects, 1); // destruction raises no disconnect notification
}

// Each case changes one property of a matching controller. The product must be "ZEP" plus the
// device number exactly, so "ZEP1" fails for 12, and product and manufacturer compare
// case-sensitively.
TEST_F(USBConTest, MatchesOnlyWhenAllFiveCriteriaHold)
{
    struct TCase {
        const char* Name;
        int DeviceNumber;
        THidDeviceInfo Device;
        bool Matched;
    };
    // Copies a matching controller and lets a case alter one field.
    auto with = [](auto change) {
        THidDeviceInfo info = Controller();
        change(info);
        return info;
    };
    const TCase cases[] = {
        {"ZEP500", 500, Controller(), true},
        {"ZEP12 for device 12", 12, Controller("ZEP12"), true},
        {"ZEP1 for device 12", 12, Controller("ZEP1"), false},
        {"product case", 500, Controller("zep500"), false},
        {"version 1", 500, with([](auto& i) { i.Version = 1; }), false},
        {"vendor 1", 500, with([](auto& i) { i.VendorId = 1; }), false},
        {"product ID 3", 500, with([](auto& i) { i.ProductId = 3; }), false},
        {"manufacturer case", 500, with([](auto& i) { i.Manufacturer = "larkspur electronica"; }), false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Attached = {c.Device};
        Create(c.DeviceNumber);
        Con->Start();
        EXPECT_EQ(Con->CurrentDevice() != nullptr, c.Matched);
        // A delay is pending exactly when a device matched.
        EXPECT_EQ(Con->ConnectPending(), c.Matched);
        EXPECT_EQ(Lines().contains("USBCon: Timer Enabled"), c.Matched);
        Con.reset();
        // Removing the log gives the next case an empty Lines().
        QFile::remove(Home.File("datalog.log"));
    }
}

TEST_F(USBConTest, UnrelatedDeviceWhileConnectedGivesASecondConnectWithoutDisconnect)
{
    Create();
    StartConnected();
    // A report already taken by the reading thread survives the change.
    Service->PushReport(Ids[1], Report({0x63, 0x01}));
    // Zero pending means the reading thread took the report. The short pause then separates that
    // from the plug, and the packet must still arrive once.
    ASSERT_TRUE(WaitUntil([this] { return Service->PendingReports(Ids[1]) == 0; }));
    QThread::msleep(20);
    const int from = int(Lines().size());
    Service->Plug({QString(), 1118, 7, 1, "Mouse", "Maker"});
    // Only the first five new lines are compared; the arrival comes before a full re-enumeration.
    EXPECT_EQ(NewLines(from).mid(0, 5), (QStringList{"USBCon: Arrival of 1118:Mouse", "USBCon: Enum of 1133:USB Keyboard",
                                           "USBCon: Timer Enabled", "USBCon: Enum of 0:ZEP500",
                                           "USBCon: Enum of 1118:Mouse"}));
    EXPECT_TRUE(Con->IsConnected());
    // The second connect comes without any disconnect in between.
    ASSERT_TRUE(WaitUntil([this] { return Connects == 2; }));
    EXPECT_EQ(Packets, (QList<TZEPPacket>{{0x63, 0x01}}));
    EXPECT_EQ(Disconnects, 1);
    EXPECT_TRUE(Con->IsConnected());
}

TEST_F(USBConTest, ARunningDelayIsNotRestartedByAnotherMatch)
{
    Create();
    QElapsedTimer sinceMatch;
    sinceMatch.start();
    Con->Start();
    RunEvents(600);
    const qint64 secondMatch = sinceMatch.elapsed();
    Service->Plug({QString(), 1118, 7, 1, "Mouse", "Maker"}); // matches the controller again
    ASSERT_TRUE(WaitUntil([this] { return Connects == 1; }));
    // One second after the first match; a restarted delay would end a second after this one.
    EXPECT_LT(sinceMatch.elapsed(), secondMatch + 1000);
    // The extra 300 ms would reveal a second connect from the later match.
    RunEvents(300);
    EXPECT_EQ(Connects, 1);
}

TEST_F(USBConTest, UnpluggingTheControllerDisconnectsAndSendsNothingAfterwards)
{
    Create();
    StartConnected();
    const int from = int(Lines().size());
    Service->Unplug(Ids[1]);
    // Removing the connected controller logs its removal, then the loss, then re-enumerates the
    // devices that remain.
    EXPECT_EQ(NewLines(from), (QStringList{"USBCon: Removal of 0:ZEP500", "USBCon: Connected device is removed",
                                           "USBCon: Enum of 1133:USB Keyboard"}));
    EXPECT_EQ(Disconnects, 2);
    EXPECT_FALSE(Con->IsConnected());
    const int after = int(Lines().size());
    // Sending without a controller fails, and the unchanged line count shows that nothing is
    // logged.
    EXPECT_FALSE(Con->SendPacket({0x6C}));
    EXPECT_EQ(Lines().size(), after);

    // Unplugging an unrelated device only logs it.
    Service->Unplug(Ids[0]);
    EXPECT_EQ(NewLines(after), QStringList{"USBCon: Removal of 1133:USB Keyboard"});
    EXPECT_EQ(Disconnects, 2);
}

TEST_F(USBConTest, ControllerRemovedDuringTheDelayIsNotAnnouncedAsConnected)
{
    Create();
    Con->Start();
    // The controller is unplugged right after Start, inside the one-second delay; 1300 ms covers
    // that delay with margin.
    Service->Unplug(Ids[1]);
    RunEvents(1300);
    EXPECT_EQ(Connects, 0);
    EXPECT_FALSE(Con->IsConnected());
}

TEST_F(USBConTest, ReportsReachTheWindowThreadInOrderWithTheReaderWaiting)
{
    Create();
    Con->Start();
    Service->PushReport(Ids[1], Report({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xAB}));
    Service->PushReport(Ids[1], QByteArray("\x00\x06", 2)); // short: dropped
    Service->PushReport(Ids[1], Report({0x6C, 0x05}));
    ASSERT_TRUE(WaitUntil([this] { return Packets.size() == 2; }));
    RunEvents(50);
    EXPECT_EQ(Packets, (QList<TZEPPacket>{{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xAB}, {0x6C, 0x05}}));
    EXPECT_TRUE(OnMainThread);
    // While the first packet was handled, the reading thread had not taken the next report.
    EXPECT_EQ(PendingAtHandler.value(0), 2);
    // By the second handler call, no reports are left for the reading thread.
    EXPECT_EQ(PendingAtHandler.value(1), 0);
    const QStringList lines = Lines();
    EXPECT_TRUE(lines.contains("ZEPCon: Rec. packet: 01  02  03  04  05  06  07  ab  "));
    EXPECT_TRUE(lines.contains("USBCon: Short report dropped (2 bytes)"));
    // The short report's line precedes the third packet's, so reports are handled in arrival
    // order.
    EXPECT_LT(lines.indexOf("USBCon: Short report dropped (2 bytes)"),
              lines.indexOf("ZEPCon: Rec. packet: 6c  05  00  00  00  00  00  00  "));
}

TEST_F(USBConTest, ReadErrorsAreLoggedAndReadingGoesOn)
{
    Create();
    Con->Start();
    Service->PushReadError(Ids[1], EIO);
    Service->PushReadError(Ids[1], EIO); // the same error again is not logged twice
    Service->PushReport(Ids[1], Report({0x63}));
    ASSERT_TRUE(WaitUntil([this] { return Packets.size() == 1; }));
    // Joining all "API Error" lines must yield exactly one line, showing that the repeated EIO was
    // collapsed.
    EXPECT_EQ(Lines().filter("API Error").join('|'), QString("USBCon: API Error (%1)").arg(EIO));
}

TEST_F(USBConTest, SendingWorksFromTheMatchOnAndWriteErrorsAreLogged)
{
    Create();
    Con->Start();
    ASSERT_FALSE(Con->IsConnected());
    // A matched controller accepts packets before the connect is announced.
    EXPECT_TRUE(Con->SendPacket({0x6C}));
    // The written report carries the zero report ID in front of the packet.
    EXPECT_EQ(Service->Written(Ids[1]), QList<QByteArray>{Report({0x6C})});
    EXPECT_EQ(Lines().last(), "USBCon: Sent packet: 6c  00  00  00  00  00  00  00  ");

    Service->FailWrites(Ids[1], EIO);
    EXPECT_FALSE(Con->SendPacket({0x40}));
    // A failed write is logged with the system's text for the error code.
    EXPECT_EQ(Lines().last(), "USBCon: Write error: Input/output error");
}

TEST_F(USBConTest, AControllerThatCannotBeOpenedIsReportedNotMatched)
{
    auto service = std::make_unique<VirtualHidService>();
    Service = service.get();
    const int id = Service->Plug(Controller(), false);
    // Opening this controller fails with EACCES.
    Service->FailOpens(id, EACCES);
    TUSBCon con(&Log, std::move(service));
    con.SetControllerCriteria(500);
    con.Start();
    // Skipping "Created" and the arrival line, the open failure is logged before the controller's
    // Enum line.
    EXPECT_EQ(Lines().mid(2, 2), (QStringList{"USBCon: Cannot open 0:ZEP500: Permission denied", "USBCon: Enum of 0:ZEP500"}));
    EXPECT_EQ(con.CurrentDevice(), nullptr);
    // A device that cannot be opened leaves nothing current and starts no delay.
    EXPECT_FALSE(con.ConnectPending());
}

TEST_F(USBConTest, WithoutDataLogTheTransportWorksSilently)
{
    auto service = std::make_unique<VirtualHidService>();
    const int id = service->Plug(Controller(), false);
    VirtualHidService* raw = service.get();
    // With no data log, sending and receiving must still work.
    TUSBCon con(nullptr, std::move(service));
    con.SetControllerCriteria(500);
    QList<TZEPPacket> got;
    con.OnPacket = [&](const TZEPPacket& p) { got << p; };
    con.Start();
    EXPECT_TRUE(con.SendPacket({0x06}));
    raw->PushReport(id, Report({0x62, 1}));
    EXPECT_TRUE(WaitUntil([&] { return got.size() == 1; }));
    // Nothing reaches the log file.
    EXPECT_EQ(Lines(), QStringList());
}

} // namespace
