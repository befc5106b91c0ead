// The HID backends other than the in-process one: the socket through which another process
// appears as USB HID devices (driven here by a small device side on a thread of the test),
// and the hidraw service of this machine.
#include "linktestutil.h"

#include "common/zepdatalog.h"
#include "link/hidapiservice.h"
#include "link/sockethidservice.h"
#include "link/usbcon.h"
#include "support/programhome.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <optional>
#include <thread>

namespace {

// The device side of the socket: listens, answers "hello" with its devices and "ready",
// then sends and receives lines on command.
class TDeviceSide {
public:
    explicit TDeviceSide(const QString& path, QList<QByteArray> attachLines)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        FPath = path.toLocal8Bit();
        std::copy(FPath.cbegin(), FPath.cend(), address.sun_path);
        FListen = ::socket(AF_UNIX, SOCK_STREAM, 0);
        EXPECT_EQ(::bind(FListen, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(FListen, 1), 0);
        FGreeter = std::thread([this, attachLines] {
            FFd = ::accept(FListen, nullptr, nullptr);
            FHello = ReadLine(2000);
            for (const QByteArray& line : attachLines)
                Send(line);
            Send(R"({"msg":"ready"})");
        });
    }
    ~TDeviceSide()
    {
        if (FGreeter.joinable())
            FGreeter.join();
        Close();
        ::close(FListen);
        ::unlink(FPath.constData());
    }
    // Waits until the workstation said hello.
    QByteArray Greeted()
    {
        FGreeter.join();
        return FHello;
    }
    void Send(const QByteArray& line)
    {
        const QByteArray data = line + '\n';
        EXPECT_EQ(::send(FFd, data.constData(), size_t(data.size()), MSG_NOSIGNAL), data.size());
    }
    // The next line from the workstation, or empty after the timeout.
    QByteArray ReadLine(int timeoutMs)
    {
        while (!FBuffer.contains('\n')) {
            pollfd fd{FFd, POLLIN, 0};
            if (::poll(&fd, 1, timeoutMs) <= 0)
                return {};
            char chunk[512];
            const ssize_t n = ::recv(FFd, chunk, sizeof chunk, 0);
            if (n <= 0)
                return {};
            FBuffer.append(chunk, n);
        }
        const qsizetype end = FBuffer.indexOf('\n');
        const QByteArray line = FBuffer.left(end);
        FBuffer.remove(0, end + 1);
        return line;
    }
    void Close()
    {
        if (FFd >= 0)
            ::close(FFd);
        FFd = -1;
    }

private:
    QByteArray FPath;
    int FListen = -1;
    int FFd = -1;
    QByteArray FHello;
    QByteArray FBuffer;
    std::thread FGreeter;
};

QJsonObject Json(const QByteArray& line)
{
    return QJsonDocument::fromJson(line).object();
}

TEST(HidBackendsTest, SocketDevicesBehaveLikeAttachedUSBDevices)
{
    TProgramHome home;
    TZEPDataLog log(home.File("datalog.log"));
    const QString path = home.File("zepsim.sock");
    std::optional<TDeviceSide> side;
    side.emplace(path, QList<QByteArray>{R"({"msg":"attach","id":7,"vendorId":1133,"productId":5,"version":1,"product":"Keys","manufacturer":"M"})",
                            R"({"msg":"attach","id":3,"vendorId":0,"productId":2,"version":0,"product":"ZEP500","manufacturer":"Larkspur Electronica"})"});
    qputenv(HidSocketVariable, path.toLocal8Bit());
    auto con = std::make_unique<TUSBCon>(&log);
    qunsetenv(HidSocketVariable);
    ASSERT_NE(dynamic_cast<SocketHidService*>(con->Service()), nullptr);
    EXPECT_EQ(side->Greeted(), R"({"msg":"hello"})");
    int connects = 0, disconnects = 0;
    QList<TZEPPacket> packets;
    con->OnConnect = [&] { ++connects; };
    con->OnDisconnect = [&] { ++disconnects; };
    con->OnPacket = [&](const TZEPPacket& p) { packets << p; };
    con->SetControllerCriteria(500);
    con->Start();
    ASSERT_NE(con->CurrentDevice(), nullptr);
    // The service's first device-set change re-opens the other device; the controller stays open.
    ASSERT_TRUE(WaitUntil([&] { return home.LogMessages("datalog.log").filter("Enum of 0:ZEP500").size() == 2; }));
    QList<QByteArray> opened;
    for (QByteArray line; !(line = side->ReadLine(200)).isEmpty();)
        opened << line;
    EXPECT_EQ(opened, (QList<QByteArray>{R"({"id":7,"msg":"open"})", R"({"id":3,"msg":"open"})",
                                         R"({"id":7,"msg":"close"})", R"({"id":7,"msg":"open"})"}));

    // Output reports go to the device, input reports come back through the reading thread.
    EXPECT_TRUE(con->SendPacket({0x6C}));
    const QJsonObject output = Json(side->ReadLine(2000));
    EXPECT_EQ(output["msg"].toString(), "output");
    EXPECT_EQ(output["id"].toInt(), 3);
    EXPECT_EQ(output["report"].toString(), "006c00000000000000");
    side->Send(R"({"msg":"input","id":3,"report":"000102030405060708ab"})");
    side->Send(R"(this is not a message)");
    ASSERT_TRUE(WaitUntil([&] { return packets.size() == 1; }));
    EXPECT_EQ(packets[0], (TZEPPacket{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}));
    ASSERT_TRUE(WaitUntil([&] { return connects == 1; }));

    // A device plugged in later is an arrival; unplugging the controller disconnects.
    side->Send(R"({"msg":"attach","id":9,"vendorId":4,"productId":4,"version":4,"product":"Pad","manufacturer":"M"})");
    ASSERT_TRUE(WaitUntil([&] { return home.LogMessages("datalog.log").contains("USBCon: Arrival of 4:Pad"); }));
    side->Send(R"({"msg":"detach","id":3})");
    ASSERT_TRUE(WaitUntil([&] { return disconnects == 2; }));
    EXPECT_EQ(con->CurrentDevice(), nullptr);
    EXPECT_FALSE(con->SendPacket({0x6C}));

    // The other side going away removes the remaining devices, and nothing crashes.
    side->Close();
    ASSERT_TRUE(WaitUntil([&] { return home.LogMessages("datalog.log").contains("USBCon: Removal of 4:Pad"); }));
    const QStringList lines = home.LogMessages("datalog.log");
    EXPECT_TRUE(lines.contains("USBCon: Device socket connected: " + path));
    EXPECT_TRUE(lines.contains("USBCon: Connected device is removed"));
    EXPECT_TRUE(lines.contains("USBCon: Device socket message not understood: this is not a message"));
    EXPECT_TRUE(lines.contains("USBCon: Removal of 1133:Keys"));

    // When the other side is back, the link finds the controller again.
    side.reset();
    side.emplace(path, QList<QByteArray>{R"({"msg":"attach","id":1,"vendorId":0,"productId":2,"version":0,"product":"ZEP500","manufacturer":"Larkspur Electronica"})"});
    ASSERT_TRUE(WaitUntil([&] { return connects == 2; }, 2 * SocketHidService::ReconnectIntervalMs + 2000));
    EXPECT_EQ(side->Greeted(), R"({"msg":"hello"})");
    EXPECT_TRUE(home.LogMessages("datalog.log").contains("USBCon: Arrival of 0:ZEP500"));
    con.reset();
}

TEST(HidBackendsTest, SocketThatIsNotThereMeansNoDevices)
{
    TProgramHome home;
    TZEPDataLog log(home.File("datalog.log"));
    SocketHidService service(home.File("nobody.sock"), &log);
    EXPECT_TRUE(service.Enumerate().isEmpty());
    EXPECT_FALSE(service.IsLinked());
    ASSERT_TRUE(WaitUntil([&] { return !home.LogMessages("datalog.log").isEmpty(); }));
    EXPECT_EQ(home.LogMessages("datalog.log"),
              QStringList{"USBCon: Device socket not available: " + home.File("nobody.sock")});
}

TEST(HidBackendsTest, HidrawEnumerationRunsAndSaysWhatItFound)
{
    TProgramHome home;
    TZEPDataLog log(home.File("datalog.log"));
    auto service = std::make_unique<HidapiService>(&log);
    const int found = int(service->Enumerate().size());
    const QStringList lines = home.LogMessages("datalog.log");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QString("USBCon: hidraw service, %1 HID device(s) attached, ").arg(found)))
        << lines[0].toStdString();
    // The transport starts over it and, without a controller here, keeps searching.
    TUSBCon con(&log, std::move(service));
    con.SetControllerCriteria(500);
    con.Start();
    RunEvents(50);
    EXPECT_EQ(con.CurrentDevice(), nullptr);
    EXPECT_FALSE(con.SendPacket({0x6C}));
}

TEST(HidBackendsTest, HidrawNodeReadsReportsAndNoticesTheDeviceGoing)
{
    // A packet socket keeps report boundaries the way a hidraw node does.
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends), 0);
    THidrawDevice device({"/dev/hidraw9", 0, 2, 0, "ZEP500", "Larkspur Electronica"}, ends[0]);
    QObject receiver;
    QList<QByteArray> reports;
    QList<int> errors;
    device.StartReading(&receiver, [&](const QByteArray& r) { reports << r; }, [&](int code) { errors << code; });

    const QByteArray packet = TZEPPacket{0x6C, 0x05, 0x00, 0x02, 0x05}.ToByteArray();
    ASSERT_EQ(::write(ends[1], packet.constData(), 8), 8);
    ASSERT_EQ(::write(ends[1], "\x06", 1), 1);
    ASSERT_TRUE(WaitUntil([&] { return reports.size() == 2; }));
    EXPECT_EQ(reports[0], QByteArray(1, '\0') + packet); // report ID 0 put in front
    EXPECT_EQ(reports[1], QByteArray("\x00\x06", 2));

    int code = 0;
    ASSERT_TRUE(device.Write(QByteArray(1, '\0') + packet, code));
    char written[16];
    EXPECT_EQ(::read(ends[1], written, sizeof written), 9);

    ::close(ends[1]); // the device goes away: one error, however often reading fails
    ASSERT_TRUE(WaitUntil([&] { return !errors.isEmpty(); }));
    RunEvents(250);
    EXPECT_EQ(errors, QList<int>{ENODEV});
    EXPECT_FALSE(device.Write(QByteArray(9, '\0'), code));
    EXPECT_EQ(code, EPIPE);

    QElapsedTimer stopping; // releasing does not wait for a read timeout
    stopping.start();
    device.StopReading();
    EXPECT_LT(stopping.elapsed(), 90);
}

} // namespace
