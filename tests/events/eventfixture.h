/*
 * Gives event tests a headless workstation. TEventTest builds the full schema on the TDbTest
 * database and wires a recording link, recording views, logs, nodes, profile and texts into one
 * TEventContext, which it hands to a packet dispatcher. Tests feed hexadecimal packets to that
 * dispatcher, then read back the tables, the packets the link sent and what the views received.
 * The dispatcher and server hold pointers to the fixture's own members, so they are only usable
 * after SetUp and for the fixture's lifetime.
 */
#pragma once
#include "db/dbfixture.h"

#include "common/texttables.h"
#include "common/zepactionlog.h"
#include "common/zepdatalog.h"
#include "common/zepprofile.h"
#include "db/dbschema.h"
#include "events/eventinterfaces.h"
#include "events/packetdispatcher.h"
#include "link/zepconnector.h"
#include "link/zepnode.h"
#include "link/zepserver.h"

#include <QElapsedTimer>

#include <vector>

// A link that records what the workstation sends, with the send moments.
class TRecordingLink : public TZEPConnector {
public:
    TRecordingLink() : TZEPConnector(nullptr) {}
    // Nothing reaches a device: each packet is kept and reported as sent, so the server and
    // dispatcher go on as if the link accepted it.
    bool SendPacket(const TZEPPacket& packet) override
    {
        Sent.push_back(packet);
        // Moments[i] belongs to Sent[i] and is read from Clock, which SetUp starts before the
        // server exists, so times count from the start of the test.
        Moments.push_back(Clock.elapsed());
        return true;
    }
    std::vector<TZEPPacket> Sent;
    std::vector<qint64> Moments;
    QElapsedTimer Clock;
};

// The views' side: rows shown and messages posted.
class TRecordingViews : public TMutationSink, public TBroadcaster, public TStatusDisplay {
public:
    // The caller gets the same shared pointer that Rows keeps, so a test can compare a posted
    // message's Row with Rows by identity.
    std::shared_ptr<const TMutationRow> AddMutationRow(const TMutationRow& row) override
    {
        auto shown = std::make_shared<const TMutationRow>(row);
        Rows.push_back(shown);
        return shown;
    }
    void Post(const TViewMessageData& message) override { Messages.push_back(message); }
    // The live text is evaluated at once; only its current string is kept.
    void SetDeviceStatus(const TLiveText& text) override { DeviceStatus = text(); }
    void ShowFireMode() override { ++FireBanners; }

    std::vector<std::shared_ptr<const TMutationRow>> Rows;
    std::vector<TViewMessageData> Messages;
    QString DeviceStatus;
    int FireBanners = 0;
};

// The event path headless, on a fresh database with the full schema, on either engine.
class TEventTest : public TDbTest {
protected:
    // Order matters: the connection must be open before the schema is created, and Context must be
    // filled before the dispatcher is built from it.
    void SetUp() override
    {
        TDbTest::SetUp();
        ASSERT_TRUE(Db->Connect()) << Db->GetLastError().toStdString();
        QString error;
        ASSERT_TRUE(CreateSchema(*Db, error)) << error.toStdString();
        ActionLog = std::make_unique<TZEPActionLog>(Home.File("actionlog.log"));
        DataLog = std::make_unique<TZEPDataLog>(Home.File("datalog.log"));
        Texts.Fill();
        Link.Clock.start();
        Server = std::make_unique<TZEPServer>(&Link, Db.get(), ActionLog.get());
        Context.Link = &Link;
        Context.Server = Server.get();
        Context.DB = Db.get();
        Context.ActionLog = ActionLog.get();
        Context.DataLog = DataLog.get();
        Context.Nodes = &Nodes;
        Context.Profile = &Profile;
        Context.Texts = &Texts;
        // One recording object serves as mutation sink, broadcaster and status display, so all
        // view traffic lands in Views.
        Context.Mutations = &Views;
        Context.Broadcaster = &Views;
        Context.Status = &Views;
        Dispatcher = std::make_unique<TPacketDispatcher>(Context);
    }

    // Feeds packets given as hexadecimal text ("05 12 34 56 78 00 2a 5c").
    void Feed(std::initializer_list<const char*> packets)
    {
        for (const char* text : packets) {
            // Spaces are stripped before decoding; for example "05 12" becomes the two bytes 0x05
            // and 0x12.
            const QByteArray bytes = QByteArray::fromHex(QByteArray(text).replace(' ', ""));
            // Packets are dispatched one by one in the order given, within this call.
            Dispatcher->DispatchPacket(TZEPPacket::FromBytes(bytes.constData(), int(bytes.size())));
        }
    }
    QStringList SentHex() const
    {
        QStringList out;
        for (const TZEPPacket& p : Link.Sent)
            out << QString::fromLatin1(p.ToByteArray().toHex(' '));
        return out;
    }
    TZEPNode& AddNode(const QString& number, const QString& name, uint8_t option3 = 0, uint8_t option10 = 0)
    {
        TZEPNode node;
        node.NodeNumber = number;
        node.NodeName = name;
        node.Option(3) = option3;
        node.Option(10) = option10;
        // The reference comes from Nodes.Add, so a test can reach the stored node, for example to
        // compare it with a message's Node.
        return Nodes.Add(node);
    }

    TRecordingLink Link;
    TRecordingViews Views;
    TNodeList Nodes;
    TZEPProfile Profile{QStringLiteral("test.ini")};
    TTextTables Texts;
    std::unique_ptr<TZEPActionLog> ActionLog;
    std::unique_ptr<TZEPDataLog> DataLog;
    std::unique_ptr<TZEPServer> Server;
    TEventContext Context;
    std::unique_ptr<TPacketDispatcher> Dispatcher;
};
