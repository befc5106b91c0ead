#include "eventfixture.h"

#include "common/functionlib.h"
#include "events/eventjournal.h"
#include "events/eventstore.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <sys/mount.h>

namespace {

const TZEPPacket AckPacket{0x06};

// The event path with its journal, on either engine: node 0001 keeps attendance and time
// attendance, node 0003 neither.
class TEventStoreTest : public TEventTest {
protected:
    void SetUp() override
    {
        TEventTest::SetUp();
        AddNode("0001", "Entrance", 0x10, 0x01);
        AddNode("0003", "Store room");
        JournalFile = Home.File("data/main.journal");
        Store().SetJournalFile(JournalFile);
    }
    TEventStore& Store() { return Dispatcher->EventStore(); }
    // The workstation started again on the same database and journal: nothing of the earlier
    // run's memory is left.
    void Restart()
    {
        Dispatcher = std::make_unique<TPacketDispatcher>(Context);
        Store().SetJournalFile(JournalFile);
    }
    void ReplayAll()
    {
        while (Store().Waiting() > 0 && Store().Replay() > 0) {
        }
    }

    // One access event as the controller sends it; flags 05 granted in, 15 granted out.
    void Present(const QString& card, uint8_t flags, const QDateTime& when, const QString& node = "0001")
    {
        Feed(First(card, flags, node));
        Feed(Second(when));
    }
    void Feed(const TZEPPacket& packet) { Dispatcher->DispatchPacket(packet); }
    using TEventTest::Feed;
    TZEPPacket First(const QString& card, uint8_t flags, const QString& node)
    {
        Pairing = uint8_t(Pairing % 255 + 1);
        const QByteArray c = QByteArray::fromHex(card.toLatin1());
        const QByteArray n = QByteArray::fromHex(node.toLatin1());
        return {flags, uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]), uint8_t(c[3]), uint8_t(n[0]), uint8_t(n[1]), Pairing};
    }
    TZEPPacket Second(const QDateTime& when) const
    {
        const QTime t = when.time();
        const QDate d = when.date();
        return {0x3F, Pairing, IntToBcd(t.hour()), IntToBcd(t.minute()), IntToBcd(d.day()), IntToBcd(d.month()),
                IntToBcd(d.year() - 2000), 0};
    }
    int Acks() const { return int(std::count(Link.Sent.begin(), Link.Sent.end(), AckPacket)); }
    int Stored(const QString& card = {}) const
    {
        return Count(card.isEmpty() ? QStringLiteral("SELECT COUNT(*) FROM Mutations")
                                    : QStringLiteral("SELECT COUNT(*) FROM Mutations WHERE CardNumber = \"%1\"").arg(card));
    }
    // A card's stays as "in-out in-node out-node", oldest first.
    QStringList Stays(const QString& card) const
    {
        std::unique_ptr<TMyQuery> q;
        QStringList out;
        if (!Db->Query(QStringLiteral("SELECT InDate, OutDate, InNodeNr, OutNodeNr FROM TimeAttendance WHERE "
                                      "CardNumber = \"%1\" ORDER BY InDate")
                           .arg(card),
                       q))
            return {QStringLiteral("error: ") + Db->GetLastError()};
        for (q->First(); !q->Eof(); q->Next())
            out << QStringLiteral("%1-%2 %3 %4")
                       .arg(q->FieldAsDateTime("InDate").toString("HH:mm"), q->FieldAsDateTime("OutDate").toString("HH:mm"),
                            q->FieldAsString("InNodeNr"), q->FieldAsString("OutNodeNr"));
        return out;
    }
    bool IsPresent(const QString& card) const
    {
        return Count(QStringLiteral("SELECT COUNT(*) FROM Attendance WHERE CardNumber = \"%1\"").arg(card)) == 1;
    }

    QString JournalFile;
    uint8_t Pairing = 0;
};

QDateTime At(int hour, int minute) { return QDateTime(QDate(2026, 3, 2), QTime(hour, minute)); }

} // namespace

// Whatever keeps the database from taking an event (no connection, another workstation's lock
// held past the short wait), the event is acknowledged only once it is in the journal, shown,
// and stored exactly once when the database takes writes again; meanwhile the store says why.
TEST_P(TEventStoreTest, EventsTheDatabaseCannotTakeWaitInTheJournal)
{
    auto other = NewConnector();
    ASSERT_TRUE(other->Connect());
    const struct {
        const char* Name;
        std::function<void()> Fault, Heal;
    } faults[] = {
        {"not connected", [&] { Db->Disconnect(); }, [&] { ASSERT_TRUE(Db->Connect()); }},
        {"locked by another workstation", [&] { ASSERT_TRUE(other->BeginTransaction("card:11223344", 0)); },
         [&] { other->RollbackTransaction(); }},
    };
    int hour = 7;
    for (const auto& f : faults) {
        SCOPED_TRACE(f.Name);
        const int stored = Stored();
        Link.Sent.clear();
        f.Fault();
        Present("11223344", 0x05, At(++hour, 0));
        Present("11223344", 0x15, At(hour, 30));
        EXPECT_EQ(Acks(), 4); // both packets of both events
        EXPECT_EQ(Store().Waiting(), 2);
        EXPECT_FALSE(Store().Problem().isEmpty());
        EXPECT_FALSE(Store().Failing());
        EXPECT_EQ(Stored(), stored);
        // Replayed once the database takes writes again, in order, then the store is quiet.
        f.Heal();
        EXPECT_EQ(Store().Replay(), 2);
        EXPECT_EQ(Store().Waiting(), 0);
        EXPECT_TRUE(Store().Problem().isEmpty());
        EXPECT_EQ(Stored(), stored + 2);
        EXPECT_FALSE(IsPresent("11223344"));
    }
    EXPECT_EQ(Stays("11223344"), QStringList({"08:00-08:30 0001 0001", "09:00-09:30 0001 0001"}));
    EXPECT_EQ(Views.Rows.size(), 4u);
    const QStringList log = Home.LogMessages("datalog.log");
    EXPECT_FALSE(log.filter("kept in the journal").isEmpty());
    EXPECT_FALSE(log.filter("Event journal: 2 events stored, 0 waiting").isEmpty());
}

// An event that cannot be held anywhere (no database and no journal) is not acknowledged and not
// shown; the controller's second try, once the database is back, stores it once.
TEST_P(TEventStoreTest, EventHeldNowhereIsNotAcknowledgedAndComesAgain)
{
    Home.WriteText("plainfile", "not a folder");
    Store().SetJournalFile(Home.File("plainfile/main.journal"));
    Db->Disconnect();
    QSignalSpy changes(&Store(), &TEventStore::StateChanged);
    const TZEPPacket first = First("0a0b0c0d", 0x05, "0003");
    const TZEPPacket second = Second(At(10, 0));
    Feed(first);
    Feed(second);
    EXPECT_EQ(Acks(), 1); // the first packet only
    EXPECT_TRUE(Views.Rows.empty());
    EXPECT_TRUE(Store().Failing());
    EXPECT_GE(changes.count(), 1);
    ASSERT_TRUE(Db->Connect());
    Feed(second); // sent again by the controller
    EXPECT_EQ(Acks(), 2);
    EXPECT_EQ(Stored("0a0b0c0d"), 1);
    EXPECT_EQ(Views.Rows.size(), 1u);
    EXPECT_FALSE(Store().Failing());
    Feed(second); // a repeat of a stored message: acknowledged, not stored again
    EXPECT_EQ(Acks(), 3);
    EXPECT_EQ(Stored("0a0b0c0d"), 1);
}

// A crash after the replayed events were stored and before the journal was emptied offers them
// again at the next start: their keys show they are stored, nothing is doubled.
TEST_P(TEventStoreTest, ReplayAfterACrashStoresNothingTwice)
{
    Db->Disconnect();
    Present("11223344", 0x05, At(8, 0));
    Present("55667788", 0x05, At(8, 1), "0003");
    ASSERT_EQ(Store().Waiting(), 2);
    QFile journal(JournalFile);
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    const QByteArray beforeReplay = journal.readAll();
    journal.close();
    ASSERT_TRUE(Db->Connect());
    EXPECT_EQ(Store().Replay(), 2);
    ASSERT_EQ(Stored(), 2);
    Home.WriteText("data/main.journal", beforeReplay); // the journal as the crash left it
    Store().SetJournalFile(JournalFile);
    EXPECT_EQ(Store().Waiting(), 2);
    EXPECT_EQ(Store().Replay(), 2);
    EXPECT_EQ(Store().Waiting(), 0);
    EXPECT_EQ(Stored(), 2);
    EXPECT_EQ(Stays("11223344"), QStringList{"08:00- 0001 "});
}

// The workstation crashes after an event is durable and before its acknowledgement left; the
// controller sends the event again, pairing byte and all, as the first of the next link. Made
// durable in the database or in the journal, and met by a database in or out of reach, it is
// acknowledged and stored once; the next event, with the controller's next pairing byte, is new.
TEST_P(TEventStoreTest, EventSentAgainAfterACrashIsStoredOnce)
{
    const struct {
        const char* Name;
        bool Journaled;        // the database was out of reach when the event came first
        bool OutOfReachAfter;  // and when it came again
    } cases[] = {
        {"stored, sent again", false, false},
        {"stored, sent again with the database out of reach", false, true},
        {"journaled, sent again", true, false},
        {"journaled, sent again with the database still out of reach", true, true},
    };
    int minute = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString card = QStringLiteral("abcd00%1").arg(++minute, 2, 10, QLatin1Char('0'));
        Restart();
        if (c.Journaled)
            Db->Disconnect();
        const TZEPPacket first = First(card, 0x05, "0001");
        const TZEPPacket second = Second(At(8, minute));
        Feed(first);
        Feed(second);
        Restart(); // the acknowledgement never left
        if (c.OutOfReachAfter) {
            Db->Disconnect();
        } else if (!Db->IsConnected()) {
            ASSERT_TRUE(Db->Connect());
        }
        Link.Sent.clear();
        Feed(first);
        Feed(second);
        EXPECT_EQ(Acks(), 2);
        if (!Db->IsConnected()) {
            ASSERT_TRUE(Db->Connect());
        }
        ReplayAll();
        EXPECT_EQ(Store().Waiting(), 0);
        EXPECT_EQ(Stored(card), 1);
        EXPECT_EQ(Stays(card), QStringList{QStringLiteral("08:%1- 0001 ").arg(minute, 2, 10, QLatin1Char('0'))});
        // The link goes on with the controller's next event.
        Present(card, 0x15, At(9, minute));
        EXPECT_EQ(Stored(card), 2);
    }
    EXPECT_EQ(Home.LogMessages("datalog.log").filter("sent again after a restart").size(), 4);

    // After a restart, a first event that differs from the last one stored only by its pairing
    // byte is a new event.
    const TZEPPacket first = First("abcd0099", 0x05, "0001");
    Feed(first);
    Feed(Second(At(10, 0)));
    Restart();
    TZEPPacket next = first;
    next[7] = uint8_t(first[7] % 255 + 1);
    Pairing = next[7];
    Feed(next);
    Feed(Second(At(10, 0)));
    EXPECT_EQ(Stored("abcd0099"), 2);
}

// An event the database refuses as it is does not hold up the controller or the events after
// it: it is acknowledged, kept, and after the next refusal set aside in its own file.
TEST_P(TEventStoreTest, EventRefusedOnEveryTryIsSetAsideAndTheOthersGoOn)
{
    Run("DROP TABLE Attendance"); // events at node 0001 now fail, those at 0003 do not
    QSignalSpy setAside(&Store(), &TEventStore::EventSetAside);
    Present("11223344", 0x05, At(8, 0));
    Present("55667788", 0x05, At(8, 1), "0003");
    EXPECT_EQ(Acks(), 4);
    EXPECT_EQ(Store().Waiting(), 2);
    EXPECT_EQ(Store().Replay(), 2);
    EXPECT_EQ(Store().Waiting(), 0);
    EXPECT_EQ(setAside.count(), 1);
    EXPECT_EQ(Stored("11223344"), 0);
    EXPECT_EQ(Stored("55667788"), 1);
    const QList<TStoredEvent> refused = TEventJournal(Store().RefusedFile()).Events();
    ASSERT_EQ(refused.size(), 1);
    EXPECT_EQ(refused.first().CardNumber, "11223344");
    EXPECT_FALSE(refused.first().Refusal.isEmpty());
}

// Presence comes out the same whatever the order in which a card's events arrive: stays by
// event time, an "in" before an "out" of the same minute (an "in" while a stay is open and an
// "out" with none open change nothing), and the card present exactly when its latest granted
// event is an "in".
TEST_P(TEventStoreTest, PresenceIsTheSameWhateverTheOrderOfArrival)
{
    const QList<QPair<uint8_t, QDateTime>> day = {
        {0x05, At(8, 0)},  {0x15, At(12, 0)}, {0x05, At(12, 30)}, {0x05, At(12, 45)},
        {0x15, At(17, 0)}, {0x15, At(17, 5)}, {0x05, At(18, 0)},  {0x15, At(18, 0)}, {0x05, At(19, 0)},
    };
    const QList<QList<int>> orders = {
        {0, 1, 2, 3, 4, 5, 6, 7, 8}, {8, 7, 6, 5, 4, 3, 2, 1, 0}, {3, 0, 8, 5, 1, 7, 2, 4, 6}, {1, 0, 4, 3, 2, 6, 5, 8, 7},
    };
    const QStringList expected = {"08:00-12:00 0001 0001", "12:30-17:00 0001 0001", "18:00-18:00 0001 0001",
                                  "19:00- 0001 "};
    for (int o = 0; o < orders.size(); ++o) {
        const QString card = QStringLiteral("c0c0c0%1").arg(o, 2, 10, QLatin1Char('0'));
        for (const int i : orders[o])
            Present(card, day[i].first, day[i].second);
        EXPECT_EQ(Stays(card), expected) << card.toStdString();
        EXPECT_TRUE(IsPresent(card)) << card.toStdString();
    }
    // A late "in" before the latest "out" leaves the card absent.
    Present("d0d0d0d0", 0x15, At(9, 0));
    Present("d0d0d0d0", 0x05, At(8, 0));
    EXPECT_FALSE(IsPresent("d0d0d0d0"));
    EXPECT_EQ(Stays("d0d0d0d0"), QStringList{"08:00-09:00 0001 0001"});
}

ZEP_INSTANTIATE_ENGINES(TEventStoreTest);

namespace {

TStoredEvent NumberedEvent(int n)
{
    TStoredEvent event;
    event.Key = QString::number(n);
    event.CardNumber = QStringLiteral("%1").arg(n, 8, 16, QLatin1Char('0'));
    event.MutDate = At(8, 0).addSecs(60 * n);
    event.NodeNr = QStringLiteral("0001");
    event.Packets = QByteArray(16, char(n));
    return event;
}

QStringList Keys(const QList<TStoredEvent>& events)
{
    QStringList keys;
    for (const TStoredEvent& event : events)
        keys << event.Key;
    return keys;
}

// The file's lines, without the room set aside.
QByteArray Content(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QByteArray bytes = file.readAll();
    bytes.truncate(bytes.indexOf('\0') < 0 ? bytes.size() : bytes.indexOf('\0'));
    return bytes;
}

} // namespace

// The journal keeps how far its replay came: after a restart only the events after the last
// position on the disk are offered, in order, also those appended behind it; a position line cut
// short by a crash leaves the one before it in force (its events come again and their keys find
// them stored); once nothing waits the file is emptied; a line of an earlier release is read.
TEST(TEventJournalTest, ReplayPositionOutlastsARestart)
{
    TProgramHome home;
    const QString path = home.File("data/main.journal");
    QString error;
    {
        TEventJournal journal(path);
        for (int n = 0; n < 250; ++n)
            ASSERT_TRUE(journal.Append(NumberedEvent(n), error)) << error.toStdString();
        ASSERT_TRUE(journal.RemoveFirst(100, error)) << error.toStdString();
        ASSERT_TRUE(journal.RemoveFirst(50, error)) << error.toStdString();
        ASSERT_TRUE(journal.Append(NumberedEvent(250), error)) << error.toStdString();
        EXPECT_EQ(journal.Count(), 101);
    }
    const QByteArray content = Content(path);
    {
        TEventJournal journal(path);
        EXPECT_EQ(journal.Count(), 101);
        EXPECT_EQ(Keys(journal.Next(2)), QStringList({"150", "151"}));
        EXPECT_EQ(journal.Events().size(), 101);
        EXPECT_EQ(journal.LastPackets(), NumberedEvent(250).Packets);
    }
    // The second position line cut short.
    const qsizetype lastPosition = content.lastIndexOf("\nZP\t") + 1;
    home.WriteText("data/main.journal", content.left(lastPosition + 4));
    {
        TEventJournal journal(path);
        EXPECT_EQ(journal.Count(), 150);
        EXPECT_EQ(Keys(journal.Next(1)), QStringList{"100"});
        ASSERT_TRUE(journal.RemoveFirst(150, error)) << error.toStdString();
        EXPECT_EQ(journal.Count(), 0);
        EXPECT_TRUE(Content(path).isEmpty());
        ASSERT_TRUE(journal.Append(NumberedEvent(251), error));
    }
    EXPECT_EQ(Keys(TEventJournal(path).Events()), QStringList{"251"});

    home.WriteText("data/earlier.journal",
                   "Z1\tkey-z1\t0a0b0c0d\t2026-03-02 08:00:00\t2\t1\t0\t0001\tAnna\t3\t3\tEntrance\t\t900fb36c\n");
    const QList<TStoredEvent> earlier = TEventJournal(home.File("data/earlier.journal")).Events();
    ASSERT_EQ(earlier.size(), 1);
    EXPECT_EQ(earlier[0].CardNumber, "0a0b0c0d");
    EXPECT_TRUE(earlier[0].TimeAttendance);
    EXPECT_TRUE(earlier[0].Packets.isEmpty());
}

namespace {

// A small file system of its own when the tests may mount one (they run as root), else none.
class TSmallFileSystem {
public:
    explicit TSmallFileSystem(const QString& path, int kilobytes) : FPath(path)
    {
        QDir().mkpath(path);
        FMounted = ::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", 0,
                           QStringLiteral("size=%1k").arg(kilobytes).toLatin1().constData())
            == 0;
    }
    ~TSmallFileSystem()
    {
        if (FMounted)
            ::umount2(QFile::encodeName(FPath).constData(), MNT_DETACH);
    }
    bool Mounted() const { return FMounted; }
    // Fills the file system to the last byte.
    void Fill()
    {
        QFile filler(FPath + "/filler");
        filler.open(QIODevice::WriteOnly);
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    void Free() { QFile::remove(FPath + "/filler"); }

private:
    QString FPath;
    bool FMounted = false;
};

} // namespace

// The database, its journal and the data log on a file system that fills up: the journal's room
// set aside takes the events the database cannot, each acknowledged only once it is held, and the
// log that cannot be written stops nothing; once space is free again every acknowledged event is
// stored exactly once and the log entries of the full time are written.
TEST(TEventStoreDiskFull, AcknowledgedEventsAreStoredOnceSpaceIsFree)
{
    TProgramHome home;
    TSmallFileSystem small(home.File("small"), 2048);
    QString error;
    const QString file = home.File("small/main.accdb");
    ASSERT_TRUE(TMyMSAccess::CreateDatabaseFile(file, error)) << error.toStdString();
    TMyMSAccess db(file);
    ASSERT_TRUE(db.Connect());
    ASSERT_TRUE(CreateSchema(db, error)) << error.toStdString();
    TZEPDataLog dataLog(home.File("small/datalog.log"));
    QStringList logProblems;
    dataLog.SetWriteErrorHandler([&](const QString& problem) { logProblems << problem; });
    TRecordingLink link;
    TRecordingViews views;
    TEventContext context;
    context.Link = &link;
    context.DB = &db;
    context.DataLog = &dataLog;
    context.Mutations = &views;
    TPacketDispatcher dispatcher(context);
    dispatcher.EventStore().SetJournalFile(home.File("small/main.journal"));
    if (small.Mounted())
        small.Fill();
    else
        db.SimulateFullDisk(true); // no mount here: the engine's own disk-full error instead

    bool warned = false;
    for (int i = 0; i < 20; ++i) {
        const uint8_t pairing = uint8_t(i + 1);
        dispatcher.DispatchPacket({0x05, 0x11, 0x22, 0x33, uint8_t(i), 0x00, 0x03, pairing});
        dispatcher.DispatchPacket({0x3F, pairing, 0x08, IntToBcd(i), 0x02, 0x03, 0x26, 0x00});
        warned = warned || dispatcher.EventStore().Waiting() > 0;
    }
    const int acknowledged = int(std::count(link.Sent.begin(), link.Sent.end(), AckPacket)) / 2;
    EXPECT_EQ(acknowledged, 20);
    EXPECT_TRUE(warned);

    small.Free();
    db.SimulateFullDisk(false);
    while (dispatcher.EventStore().Waiting() > 0 && dispatcher.EventStore().Replay() > 0) {
    }
    EXPECT_EQ(dispatcher.EventStore().Waiting(), 0);
    EXPECT_EQ(TMyQuery::ToInteger(DbScalar(db, "SELECT COUNT(*) FROM Mutations")), acknowledged);
    EXPECT_EQ(TMyQuery::ToInteger(DbScalar(db, "SELECT COUNT(DISTINCT CardNumber) FROM Mutations")), acknowledged);
    if (small.Mounted()) {
        // Told once that the log failed and once that it is written again; nothing of the full
        // time is missing from it.
        ASSERT_EQ(logProblems.size(), 2) << logProblems.join('|').toStdString();
        EXPECT_TRUE(logProblems.first().contains("No space left")) << logProblems.first().toStdString();
        EXPECT_TRUE(logProblems.last().isEmpty());
        QFile log(home.File("small/datalog.log"));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_GE(log.readAll().count("kept in the journal"), 20);
    }
    db.Disconnect();
}
