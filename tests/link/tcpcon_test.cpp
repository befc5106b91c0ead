// The TCP transport against a server on loopback: packets back to back in both directions,
// a dropped connection, and the retry every two seconds until the server is back.
#include "linktestutil.h"

#include "common/zepdatalog.h"
#include "link/tcpcon.h"
#include "support/programhome.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

class TCPConTest : public ::testing::Test {
protected:
    TCPConTest()
        : Log(Home.File("datalog.log"))
    {
        EXPECT_TRUE(Server.listen(QHostAddress::LocalHost));
        Port = Server.serverPort();
        Con = std::make_unique<TTCPCon>("127.0.0.1", Port, &Log);
        Con->OnConnect = [this] { ++Connects; };
        Con->OnDisconnect = [this] { ++Disconnects; };
        Con->OnPacket = [this](const TZEPPacket& p) { Packets << p; };
    }
    // Starts the link and waits until both ends stand.
    QTcpSocket* Accept(int connects)
    {
        EXPECT_TRUE(WaitUntil([&] { return Server.hasPendingConnections() && Connects == connects; }, 5000));
        return Server.nextPendingConnection();
    }
    QStringList Lines() const { return Home.LogMessages("datalog.log"); }

    TProgramHome Home;
    TZEPDataLog Log;
    QTcpServer Server;
    quint16 Port = 0;
    std::unique_ptr<TTCPCon> Con;
    int Connects = 0;
    int Disconnects = 0;
    QList<TZEPPacket> Packets;
};

TEST_F(TCPConTest, CarriesPacketsBackToBackInBothDirections)
{
    EXPECT_FALSE(Con->SendPacket({0x40})); // not connected: dropped silently
    Con->Start();
    QTcpSocket* peer = Accept(1);
    ASSERT_NE(peer, nullptr);
    EXPECT_TRUE(Con->IsConnected());
    EXPECT_EQ(Disconnects, 1); // Start shows the link as not connected first

    // Two packets split at an odd place arrive whole and in order.
    const QByteArray two = TZEPPacket{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xAB}.ToByteArray() +
                           TZEPPacket{0x6C, 0x05}.ToByteArray();
    peer->write(two.left(5));
    peer->flush();
    RunEvents(30);
    peer->write(two.mid(5) + QByteArray("\x06", 1)); // and the first byte of a third
    peer->flush();
    ASSERT_TRUE(WaitUntil([&] { return Packets.size() == 2; }));
    EXPECT_EQ(Packets, (QList<TZEPPacket>{{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xAB}, {0x6C, 0x05}}));

    EXPECT_TRUE(Con->SendPacket({0x06}));
    EXPECT_TRUE(Con->SendPacket({0x6C}));
    ASSERT_TRUE(WaitUntil([&] { return peer->bytesAvailable() >= 16; }));
    EXPECT_EQ(peer->readAll(), TZEPPacket{0x06}.ToByteArray() + TZEPPacket{0x6C}.ToByteArray());

    const QString address = "127.0.0.1:" + QString::number(Port);
    const QStringList expected = {"TCPCon: Created", "TCPCon: Started", "TCPCon: Connected to " + address,
                                  "ZEPCon: Rec. packet: 01  02  03  04  05  06  07  ab  ",
                                  "ZEPCon: Rec. packet: 6c  05  00  00  00  00  00  00  ",
                                  "TCPCon: Sent packet: 06  00  00  00  00  00  00  00  ",
                                  "TCPCon: Sent packet: 6c  00  00  00  00  00  00  00  "};
    EXPECT_EQ(Lines(), expected);
    Con.reset();
    EXPECT_EQ(Lines().last(), "TCPCon: Destroyed");
    EXPECT_EQ(Disconnects, 1);
}

TEST_F(TCPConTest, AHandlerThatRunsTheEventLoopGetsTheNextPacketOnlyAfterwards)
{
    Con->Start();
    QPointer<QTcpSocket> peer = Accept(1);
    int depth = 0, deepest = 0;
    Con->OnPacket = [&](const TZEPPacket& p) {
        ++depth;
        deepest = std::max(deepest, depth);
        Packets << p;
        if (p.Type() == 0x01) { // the next packet arrives while this handler waits
            peer->write(TZEPPacket{0x02}.ToByteArray());
            peer->flush();
            RunEvents(100);
        }
        --depth;
    };
    peer->write(TZEPPacket{0x01}.ToByteArray());
    peer->flush();
    ASSERT_TRUE(WaitUntil([&] { return Packets.size() == 2; }));
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(Packets[1], TZEPPacket{0x02});
}

TEST_F(TCPConTest, ALostConnectionIsRetriedEveryTwoSeconds)
{
    Con->Start();
    QTcpSocket* peer = Accept(1);
    ASSERT_NE(peer, nullptr);

    // The server goes away entirely: the loss is announced and sending stops.
    Server.close();
    peer->abort();
    ASSERT_TRUE(WaitUntil([&] { return Disconnects == 2; }));
    EXPECT_FALSE(Con->IsConnected());
    EXPECT_FALSE(Con->SendPacket({0x40}));
    RunEvents(2 * TTCPCon::RetryIntervalMs + 300); // two refused attempts

    // Back again on the same port: the next attempt connects.
    ASSERT_TRUE(Server.listen(QHostAddress::LocalHost, Port));
    ASSERT_NE(Accept(2), nullptr);
    EXPECT_TRUE(Con->IsConnected());
    EXPECT_EQ(Disconnects, 2);
    const QString address = "127.0.0.1:" + QString::number(Port);
    const QStringList lines = Lines();
    EXPECT_TRUE(lines.contains("TCPCon: Connection to " + address + " lost"));
    EXPECT_EQ(lines.filter("TCPCon: Cannot connect to " + address).size(), 1); // repeated refusals logged once
    EXPECT_EQ(lines.last(), "TCPCon: Connected to " + address);
}

// A faulty controller floods the link: at most MaxWaitingPackets wait, the excess is dropped with
// one data-log line, the backlog is handed over in slices with the event loop running between
// them, and the stream keeps its 8-byte rhythm for what comes after.
TEST_F(TCPConTest, AFloodIsBoundedAndHandedOverInSlices)
{
    Con->Start();
    QTcpSocket* peer = Accept(1);
    ASSERT_NE(peer, nullptr);
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(0);
    QList<int> ticksAtPacket;
    Con->OnPacket = [&](const TZEPPacket& p) {
        Packets << p;
        ticksAtPacket << ticks;
    };
    QByteArray flood;
    for (int i = 0; i < 20000; ++i)
        flood += TZEPPacket{0x44, 0x00, uint8_t(i), uint8_t(i >> 8)}.ToByteArray();
    flood += QByteArray(3, '\x01'); // the start of a packet that follows the flood
    peer->write(flood);
    peer->flush();
    EXPECT_TRUE(WaitUntil([&] { return !Lines().filter("excess is dropped").isEmpty(); }, 10000));
    EXPECT_TRUE(WaitUntil([&] { return !peer->bytesToWrite() && Packets.size() > 0; }, 10000));
    EXPECT_LT(Packets.size(), 20000);
    EXPECT_GE(Packets.size(), TTCPCon::MaxWaitingPackets);
    ASSERT_GT(ticksAtPacket.size(), TTCPCon::SlicePackets);
    EXPECT_GT(ticksAtPacket.last(), ticksAtPacket.first()); // the window had its turns meanwhile
    // The rest of that packet arrives after a quiet while: it is read whole, and the flood's
    // total is logged.
    WaitUntil([] { return false; }, TTCPCon::FloodQuietMs + 200);
    Packets.clear();
    peer->write(QByteArray::fromHex("0203040506"));
    peer->flush();
    ASSERT_TRUE(WaitUntil([&] { return Packets.size() == 1; }));
    EXPECT_EQ(Packets.first().ToByteArray().toHex(), "0101010203040506");
    EXPECT_EQ(Lines().filter("excess is dropped").size(), 1);
    EXPECT_EQ(Lines().filter("Flood over").size(), 1);
}

} // namespace
