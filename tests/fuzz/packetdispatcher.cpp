// The packet dispatcher fed a packet sequence from the controller: every 8 bytes of the input
// are one packet, handled as the link hands them over, against a real embedded database in a
// temporary program folder (a known card holder and a door that keeps attendance and time
// attendance, so events take the whole write path). Beyond the sanitizers, it checks that a
// healthy database takes every event the packets make: one that goes to the journal or is
// set aside means a statement built from packet data that the database refuses.
#include "fuzzsupport.h"

#include "common/texttables.h"
#include "common/zepactionlog.h"
#include "common/zepdatalog.h"
#include "common/zepprofile.h"
#include "db/dbschema.h"
#include "db/mymsaccess.h"
#include "events/eventinterfaces.h"
#include "events/packetdispatcher.h"
#include "link/zepconnector.h"
#include "link/zepnode.h"
#include "link/zepserver.h"
#include "support/programhome.h"

#include <QFile>

#include <memory>

namespace {

constexpr size_t PacketSize = sizeof(TZEPPacket::Bytes);

class TNullLink : public TZEPConnector {
public:
    TNullLink() : TZEPConnector(nullptr) {}
    bool SendPacket(const TZEPPacket& packet) override
    {
        Acks += packet[0] == 0x06 ? 1 : 0;
        return true;
    }
    int Acks = 0;
};

class TNullViews : public TMutationSink, public TBroadcaster, public TStatusDisplay {
public:
    std::shared_ptr<const TMutationRow> AddMutationRow(const TMutationRow& row) override
    {
        return std::make_shared<const TMutationRow>(row);
    }
    void Post(const TViewMessageData&) override {}
    void SetDeviceStatus(const TLiveText& text) override { text(); }
    void ShowFireMode() override {}
};

// The program folder, the database and the logs, made once for the whole run.
struct TStation {
    TStation()
    {
        fuzz::StartQt();
        QString error;
        FUZZ_CHECK(TMyMSAccess::CreateDatabaseFile(Home.File(QStringLiteral("fuzz.accdb")), error), error);
        Db = std::make_unique<TMyMSAccess>(QStringLiteral("fuzz.accdb"));
        FUZZ_CHECK(Db->Connect(), Db->GetLastError());
        FUZZ_CHECK(CreateSchema(*Db, error), error);
        FUZZ_CHECK(Db->ExecuteAny(QStringLiteral("INSERT INTO CardHolders (CardNumber, CardHolder, DepID, AGID, Deleted) "
                                                 "VALUES (\"12345678\", \"O\"\"Brien\", 3, 1, 0)")),
                   Db->GetLastError());
        ActionLog = std::make_unique<TZEPActionLog>(Home.File(QStringLiteral("actionlog.log")));
        DataLog = std::make_unique<TZEPDataLog>(Home.File(QStringLiteral("datalog.log")));
        Texts.Fill();
    }
    // What one input wrote goes again, so every input starts from the same database.
    void Clean()
    {
        for (const char* table : {"Mutations", "Attendance", "TimeAttendance", "EventKeys", "Node", "AGRules"})
            FUZZ_CHECK(Db->ExecuteAny(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table))), Db->GetLastError());
    }

    TProgramHome Home;
    std::unique_ptr<TMyMSAccess> Db;
    std::unique_ptr<TZEPActionLog> ActionLog;
    std::unique_ptr<TZEPDataLog> DataLog;
    TTextTables Texts;
    TZEPProfile Profile{QStringLiteral("fuzz.ini")};
};

TStation& Station()
{
    static TStation station;
    return station;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TStation& station = Station();
    TNullLink link;
    TNullViews views;
    TNodeList nodes;
    TZEPNode door;
    door.NodeNumber = QStringLiteral("002a");
    door.NodeName = QStringLiteral("Main door");
    door.Option(3) = 0x10;  // keeps attendance
    door.Option(10) = 0x01; // keeps time attendance
    nodes.Add(door);
    TZEPServer server(&link, station.Db.get(), station.ActionLog.get());
    TEventContext context;
    context.Link = &link;
    context.Server = &server;
    context.DB = station.Db.get();
    context.ActionLog = station.ActionLog.get();
    context.DataLog = station.DataLog.get();
    context.Nodes = &nodes;
    context.Profile = &station.Profile;
    context.Texts = &station.Texts;
    context.Mutations = &views;
    context.Broadcaster = &views;
    context.Status = &views;
    {
        TPacketDispatcher dispatcher(context);
        const QString journal = station.Home.File(QStringLiteral("data/fuzz.journal"));
        dispatcher.EventStore().SetJournalFile(journal);
        QString setAside;
        QObject::connect(&dispatcher.EventStore(), &TEventStore::EventSetAside,
                         [&setAside](const QString& reason) { setAside = reason; });
        dispatcher.Now = [] { return QDateTime(QDate(2011, 4, 3), QTime(14, 5, 9)); };
        dispatcher.ControllerConnected();
        for (size_t at = 0; at + PacketSize <= size; at += PacketSize)
            dispatcher.DispatchPacket(TZEPPacket::FromBytes(reinterpret_cast<const char*>(data + at), int(PacketSize)));
        FUZZ_CHECK(setAside.isEmpty(), QStringLiteral("an event was refused by a healthy database: ") + setAside);
        FUZZ_CHECK(dispatcher.EventStore().Waiting() == 0 && !dispatcher.EventStore().Failing(),
                   QStringLiteral("an event went to the journal with a healthy database: ") +
                       dispatcher.EventStore().Problem());
        dispatcher.ControllerDisconnected();
        QFile::remove(journal);
        QFile::remove(dispatcher.EventStore().RefusedFile());
    }
    station.Clean();
    return 0;
}
