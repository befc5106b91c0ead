#include "eventstore.h"

#include "accessevents.h"
#include "mutationrow.h"

#include "common/zepdatalog.h"
#include "db/mydbconnector.h"
#include "link/zepnode.h"

#include <QFileInfo>
#include <QSysInfo>
#include <QUuid>

namespace {

bool KeepsAttendance(const TZEPNode* node) { return node && (node->Option(3) & 0x10); }
bool KeepsTimeAttendance(const TZEPNode* node) { return node && (node->Option(10) & 0x01); }

// Access events that change attendance: granted.
bool AttendanceEvent(int type) { return type == MutGranted; }
// Access events that change time attendance: without a reason (granted or local).
bool TimeAttendanceEvent(int type, int reason) { return reason == 0 && (type == MutGranted || type == MutLocal); }

// How many days the keys of stored events are kept: long enough for any journal to be replayed.
constexpr int KeyDays = 62;

} // namespace

TEventStore::TEventStore(const TEventContext& context, QObject* parent)
    : QObject(parent)
    , FContext(context)
    , FStation(QSysInfo::machineHostName())
{
    FReplayTimer.setSingleShot(true);
    connect(&FReplayTimer, &QTimer::timeout, this, [this] {
        const int before = Waiting();
        const int stored = Replay();
        if (Waiting() > 0)
            ScheduleReplay(stored > 0 && stored == std::min(before, int(ReplaySlice)) ? 0 : RetryMs);
    });
}

TEventStore::~TEventStore() = default;

void TEventStore::SetJournalFile(const QString& path)
{
    FJournal = path.isEmpty() ? nullptr : std::make_unique<TEventJournal>(path);
    FStation = QSysInfo::machineHostName();
    if (!path.isEmpty())
        FStation = (FStation + QLatin1Char(':') + QFileInfo(path).absoluteFilePath()).right(255);
    // Events waiting in the journal are newer than anything in the database.
    FLastKnown = Waiting() > 0;
    FLastPackets = FLastKnown ? FJournal->LastPackets() : QByteArray();
    // Opened now, while there is room on the disk to set aside.
    QString error;
    if (FJournal && !FJournal->Prepare(error))
        Log(QStringLiteral("Error: ") + error);
    if (Waiting() > 0) {
        Log(QStringLiteral("Event journal holds %1 events of an earlier run").arg(Waiting()));
        SetState(QStringLiteral("events of an earlier run"), false);
        ScheduleReplay(0);
    } else {
        PruneKeys();
    }
}

QString TEventStore::JournalFile() const
{
    return FJournal ? FJournal->Path() : QString();
}

QString TEventStore::RefusedFile() const
{
    return FJournal ? FJournal->Path().section(QLatin1Char('.'), 0, -2) + QStringLiteral(".refused") : QString();
}

int TEventStore::Waiting() const
{
    return FJournal ? FJournal->Count() : 0;
}

void TEventStore::Log(const QString& line) const
{
    if (FContext.DataLog)
        FContext.DataLog->Log(line);
}

void TEventStore::SetState(const QString& problem, bool failing)
{
    if (problem == FProblem && failing == FFailing)
        return;
    FProblem = problem;
    FFailing = failing;
    emit StateChanged();
}

void TEventStore::ScheduleReplay(int delayMs)
{
    if (!FReplayTimer.isActive() || delayMs < FReplayTimer.remainingTime())
        FReplayTimer.start(delayMs);
}

bool TEventStore::IsLastDurable(const QByteArray& packets)
{
    FUnverified.clear();
    if (!FLastKnown && FContext.DB && FContext.DB->IsConnected())
        FLastKnown = ReadLast(*FContext.DB, FLastPackets);
    if (!FLastKnown) {
        FUnverified = packets;
        return false;
    }
    if (packets.isEmpty() || packets != FLastPackets)
        return false;
    LogResend(packets);
    return true;
}

void TEventStore::LogResend(const QByteArray& packets) const
{
    Log(QStringLiteral("Event %1 | %2 sent again after a restart or a new link: stored before, acknowledged, not stored again")
            .arg(QString::fromLatin1(packets.left(8).toHex(' ')), QString::fromLatin1(packets.mid(8).toHex(' '))));
}

bool TEventStore::Store(TStoredEvent event)
{
    if (!FContext.DB)
        return true; // a workstation without a database keeps nothing
    if (event.Key.isEmpty())
        event.Key = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!FUnverified.isEmpty() && event.Packets == FUnverified)
        event.MaybeResent = true;
    FUnverified.clear();
    bool durable = false;
    if (Waiting() > 0) {
        // While older events wait, a new one waits behind them.
        durable = Journal(event, FProblem);
    } else {
        QString error;
        bool transient = true;
        durable = Write(event, false, error, transient);
        if (durable && FFailing)
            SetState(QString(), false);
        if (!durable) {
            Log(QStringLiteral("Error: ") + error);
            if (!transient)
                event.Refusal = error;
            durable = Journal(event, error);
        }
    }
    if (durable) {
        FLastPackets = event.Packets;
        FLastKnown = true;
    }
    return durable;
}

bool TEventStore::Journal(const TStoredEvent& event, const QString& why)
{
    QString error = QStringLiteral("no journal");
    if (FJournal && FJournal->Append(event, error)) {
        Log(QStringLiteral("Event of card %1 at node %2 kept in the journal (%3 waiting)")
                .arg(event.CardNumber, event.NodeNr)
                .arg(Waiting()));
        SetState(why, false);
        ScheduleReplay(RetryMs);
        return true;
    }
    // Held nowhere: the controller keeps it and sends it again.
    Log(QStringLiteral("Error: event of card %1 at node %2 not stored and not acknowledged: %3")
            .arg(event.CardNumber, event.NodeNr, error));
    SetState(error, true);
    return false;
}

int TEventStore::Replay(int maxEvents)
{
    if (!FJournal)
        return 0;
    const QList<TStoredEvent> events = FJournal->Next(maxEvents);
    int done = 0;
    QString error;
    for (const TStoredEvent& event : events) {
        if (done >= maxEvents)
            break;
        bool transient = true;
        if (!Write(event, true, error, transient)) {
            if (transient || !SetAside(event, error))
                break; // the database is not ready: the journal waits
        }
        ++done;
    }
    if (done > 0) {
        QString removeError;
        if (!FJournal->RemoveFirst(done, removeError))
            Log(QStringLiteral("Error: ") + removeError); // stored all the same; their keys keep them single
        Log(QStringLiteral("Event journal: %1 events stored, %2 waiting").arg(done).arg(Waiting()));
    }
    if (Waiting() == 0) {
        SetState(QString(), false);
        PruneKeys();
    } else if (!error.isEmpty()) {
        SetState(error, false);
    }
    return done;
}

bool TEventStore::SetAside(const TStoredEvent& event, const QString& reason)
{
    TStoredEvent refused = event;
    refused.Refusal = reason;
    const QString path = RefusedFile();
    TEventJournal file(path);
    QString error;
    if (!file.Append(refused, error)) {
        Log(QStringLiteral("Error: ") + error);
        return false;
    }
    Log(QStringLiteral("Event of card %1 at node %2 refused by the database and set aside in %3: %4")
            .arg(event.CardNumber, event.NodeNr, path, reason));
    emit EventSetAside(reason);
    return true;
}

void TEventStore::PruneKeys()
{
    TMyDBConnector* db = FContext.DB;
    if (!db || !db->IsConnected())
        return;
    const QDateTime oldest = QDateTime::currentDateTime().addDays(-KeyDays);
    db->ExecuteAny(QStringLiteral("DELETE * FROM EventKeys WHERE StoredDate < \"%1\"").arg(TAccessEvents::DateText(oldest)));
}

bool TEventStore::Write(const TStoredEvent& e, bool checkKey, QString& error, bool& transient)
{
    TMyDBConnector* db = FContext.DB;
    if (!db || !db->IsConnected()) {
        error = db ? db->GetLastError() : QString();
        if (error.isEmpty())
            error = QStringLiteral("Not connected to the database");
        transient = true;
        return false;
    }
    // The statements of every event keep their values apart: the embedded engine prepares them once.
    const bool stored = db->RunInTransaction(QStringLiteral("card:") + e.CardNumber.toLower(), LockWaitMs, [&](QString&) {
        if (checkKey) {
            std::unique_ptr<TMyQuery> query;
            if (!db->Query(QStringLiteral("SELECT COUNT(*) FROM EventKeys WHERE EventKey = ?"), {e.Key}, query))
                return false;
            query->First();
            const bool known = TMyQuery::ToInteger(query->Field(0)) > 0;
            db->FreeQuery(query);
            if (known)
                return true; // stored before: nothing to write
        }
        if (e.MaybeResent) {
            QByteArray last;
            if (!ReadLast(*db, last))
                return false;
            if (!e.Packets.isEmpty() && last == e.Packets) {
                LogResend(e.Packets);
                return true; // the controller's resend of the last event stored
            }
        }
        return db->Execute(QStringLiteral("INSERT INTO Mutations (CardNumber, MutDate, MutType, MutDirection, MutReason, NodeNr) "
                                          "VALUES(?, ?, ?, ?, ?, ?)"),
                           {e.CardNumber, TAccessEvents::DateText(e.MutDate), e.MutType, e.MutDirection, e.MutReason, e.NodeNr})
            && db->Execute(QStringLiteral("INSERT INTO EventKeys (EventKey, StoredDate) VALUES(?, NOW())"), {e.Key})
            && KeepLast(*db, e) && KeepPresence(*db, e);
    }, error);
    // Rolling back leaves the engine's last error as the failure left it.
    if (!stored)
        transient = db->LastErrorTransient();
    return stored;
}

bool TEventStore::ReadLast(TMyDBConnector& db, QByteArray& packets)
{
    std::unique_ptr<TMyQuery> query;
    if (!db.Query(QStringLiteral("SELECT Packets FROM LastEvents WHERE Station = ?"), {FStation}, query))
        return false;
    query->First();
    packets = query->Eof() ? QByteArray() : QByteArray::fromHex(TMyQuery::ToText(query->Field(0)).toLatin1());
    db.FreeQuery(query);
    return true;
}

bool TEventStore::KeepLast(TMyDBConnector& db, const TStoredEvent& e)
{
    // One row per workstation, changed in place; made by its first event.
    const QString packets = QString::fromLatin1(e.Packets.toHex());
    return db.Execute(QStringLiteral("UPDATE LastEvents SET Packets = ? WHERE Station = ?"), {packets, FStation})
        || db.Execute(QStringLiteral("INSERT INTO LastEvents (Station, Packets) VALUES(?, ?)"), {FStation, packets});
}

bool TEventStore::KeepPresence(TMyDBConnector& db, const TStoredEvent& e)
{
    const bool attendance = e.Attendance && AttendanceEvent(e.MutType);
    const bool timeAttendance = e.TimeAttendance && TimeAttendanceEvent(e.MutType, e.MutReason);
    if (!attendance && !timeAttendance)
        return true;
    const QString& card = e.CardNumber;
    const QString moment = TAccessEvents::DateText(e.MutDate);

    // The card's events after this one: usually none; some when this one arrives late. Events
    // of the same minute count an "in" before an "out", whatever their order of arrival.
    bool laterAttendance = false;
    bool laterTimeAttendance = false;
    std::unique_ptr<TMyQuery> later;
    // The lower bound on its own lets the card-and-date index find them without reading the
    // card's whole history: the engine cannot see that two values apart are the same moment.
    if (!db.Query(QStringLiteral("SELECT MutType, MutReason, NodeNr FROM Mutations WHERE (CardNumber = ?) AND "
                                 "(MutDate >= ?) AND ((MutDate > ?) OR (MutDirection < ?))"),
                  {card, moment, moment, e.MutDirection}, later))
        return false;
    for (later->First(); !later->Eof(); later->Next()) {
        const int type = TMyQuery::ToInteger(later->Field(0));
        const int reason = TMyQuery::ToInteger(later->Field(1));
        const TZEPNode* node = FContext.Nodes ? FindNode(*FContext.Nodes, TMyQuery::ToText(later->Field(2))) : nullptr;
        laterAttendance = laterAttendance || (AttendanceEvent(type) && KeepsAttendance(node));
        laterTimeAttendance = laterTimeAttendance || (TimeAttendanceEvent(type, reason) && KeepsTimeAttendance(node));
    }
    db.FreeQuery(later);

    // The attendance list follows the card's latest granted event by event time.
    if (attendance && !laterAttendance) {
        if (!db.ExecuteAny(QStringLiteral("DELETE * FROM Attendance WHERE CardNumber = ?"), {card}))
            return false;
        if (e.MutDirection == 1
            && !db.ExecuteAny(QStringLiteral("INSERT INTO Attendance (CardNumber, CardHolder, DepID, LastSeen, "
                                             "LastNodeNumber, LastLocation) VALUES(?, ?, ?, NOW(), ?, ?)"),
                              {card, e.CardHolder, e.DepID, e.NodeNr, e.NodeName}))
            return false;
    }
    if (!timeAttendance)
        return true;
    if (laterTimeAttendance)
        return RebuildStays(db, e);

    if (e.MutDirection == 1) {
        // A new stay starts unless the card's latest one is still open.
        std::unique_ptr<TMyQuery> query;
        if (!db.Query(QStringLiteral("SELECT TOP 1 OutDate FROM TimeAttendance WHERE (CardNumber = ?) ORDER BY InDate DESC"),
                      {card}, query))
            return false;
        const bool open = query->RecordCount() > 0 && !query->FieldAsDateTime(QStringLiteral("OutDate")).isValid();
        db.FreeQuery(query);
        if (open)
            return true;
        return db.ExecuteAny(QStringLiteral("INSERT INTO TimeAttendance (CardNumber, DepID, InDate, OutDate, InNodeNr) "
                                            "VALUES(?, ?, ?, NULL, ?)"),
                             {card, e.DepID, moment, e.NodeNr});
    }
    // Close the latest stay, if it is open. The out moment is stored in the same fixed form as
    // every other moment, so reports read it back as the same time. The latest stay is read
    // straight from the card-and-start index; grouping on the start first would sort the card's
    // whole history on every "out". MySQL refuses a subquery on the table being updated unless
    // it is a derived table.
    const QString latest =
        db.GetDBType() == QLatin1String("mysql")
            ? QStringLiteral("SELECT InDate FROM (SELECT InDate FROM TimeAttendance WHERE (CardNumber = ?) "
                             "ORDER BY InDate DESC LIMIT 1) AS Latest")
            : QStringLiteral("SELECT TOP 1 InDate FROM TimeAttendance WHERE (CardNumber = ?) ORDER BY InDate DESC");
    return db.ExecuteAny(QStringLiteral("UPDATE TimeAttendance SET OutDate = ?, OutNodeNr = ? WHERE (CardNumber = ?) "
                                        "AND (OutDate IS NULL) AND (InDate = (%1))")
                             .arg(latest),
                         {moment, e.NodeNr, card, card});
}

// The card's stays from the one this event falls in onwards, made again from its stored events
// in event-time order (an "in" before an "out" of the same minute): an "in" opens a stay when
// none is open, an "out" closes the open one.
bool TEventStore::RebuildStays(TMyDBConnector& db, const TStoredEvent& e)
{
    const QString card = db.Quote(e.CardNumber);
    const QString moment = TAccessEvents::DateText(e.MutDate);
    std::unique_ptr<TMyQuery> query;
    if (!db.Query(QStringLiteral("SELECT MAX(InDate) FROM TimeAttendance WHERE (CardNumber = %1) AND (InDate <= \"%2\")")
                      .arg(card, moment),
                  query))
        return false;
    query->First();
    const QDateTime stayStart = TMyQuery::ToDateTime(query->Field(0));
    db.FreeQuery(query);
    const QString from = stayStart.isValid() ? TAccessEvents::DateText(stayStart) : moment;

    if (!db.Query(QStringLiteral("SELECT MutDate, MutDirection, MutType, MutReason, NodeNr FROM Mutations WHERE "
                                 "(CardNumber = %1) AND (MutDate >= \"%2\") ORDER BY MutDate, MutDirection DESC")
                      .arg(card, from),
                  query))
        return false;
    struct TStay {
        QString In, InNode, Out, OutNode;
    };
    QList<TStay> stays;
    bool open = false;
    for (query->First(); !query->Eof(); query->Next()) {
        const int type = TMyQuery::ToInteger(query->Field(2));
        const int reason = TMyQuery::ToInteger(query->Field(3));
        const QString nodeNr = TMyQuery::ToText(query->Field(4));
        if (!TimeAttendanceEvent(type, reason) || !KeepsTimeAttendance(FContext.Nodes ? FindNode(*FContext.Nodes, nodeNr) : nullptr))
            continue;
        const QString when = TAccessEvents::DateText(TMyQuery::ToDateTime(query->Field(0)));
        if (TMyQuery::ToInteger(query->Field(1)) == 1) {
            if (!open)
                stays.push_back({when, nodeNr, {}, {}});
            open = true;
        } else if (open) {
            stays.last().Out = when;
            stays.last().OutNode = nodeNr;
            open = false;
        }
    }
    db.FreeQuery(query);

    if (!db.ExecuteAny(QStringLiteral("DELETE * FROM TimeAttendance WHERE (CardNumber = %1) AND (InDate >= \"%2\")").arg(card, from)))
        return false;
    for (const TStay& stay : stays) {
        const QString out = stay.Out.isEmpty() ? QStringLiteral("NULL") : QLatin1Char('"') + stay.Out + QLatin1Char('"');
        const QString outNode = stay.Out.isEmpty() ? QStringLiteral("NULL") : db.Quote(stay.OutNode);
        if (!db.ExecuteAny(QStringLiteral("INSERT INTO TimeAttendance (CardNumber, DepID, InDate, OutDate, InNodeNr, "
                                          "OutNodeNr) VALUES(%1, %2, \"%3\", %4, %5, %6)")
                               .arg(card)
                               .arg(e.DepID)
                               .arg(stay.In, out, db.Quote(stay.InNode), outNode)))
            return false;
    }
    return true;
}
