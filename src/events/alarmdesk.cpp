/*
 * Keeps operator alarms in table Alarms, plus a memory queue for those the database has not taken
 * yet. RaiseAlarm queues an alarm and tries to write the queue at once. Every five seconds the
 * refresh timer retries the queue and re-reads the open count and the refusal nodes. The open
 * count is the stored unacknowledged rows plus the queue, so moving an alarm from the queue to the
 * table leaves it unchanged. A single-shot timer turns a link loss that outlasts the delay into
 * one alarm, and the event store's signals raise alarms of their own.
 */
#include "alarmdesk.h"

#include "eventstore.h"

#include "common/translation.h"
#include "common/zepdatalog.h"
#include "db/mydbconnector.h"

#include <algorithm>

namespace {

QString DateText(const QDateTime& time)
{
    // The moment goes into SQL text as a literal in double quotes, to the second.
    return QLatin1Char('"') + time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char('"');
}

// The column order must match the field indices that AlarmFromRow reads.
const QString AlarmColumns = QStringLiteral(
    "AlarmID, AlarmRaised, AlarmKind, AlarmNode, AlarmCard, AlarmText, AlarmAckBy, AlarmAckAt, AlarmNote");

TAlarm AlarmFromRow(const TMyQuery& query)
{
    TAlarm alarm;
    alarm.AlarmID = TMyQuery::ToInteger(query.Field(0));
    alarm.Raised = TMyQuery::ToDateTime(query.Field(1));
    alarm.Kind = TAlarmKind(TMyQuery::ToInteger(query.Field(2)));
    alarm.NodeNr = TMyQuery::ToText(query.Field(3));
    alarm.CardNumber = TMyQuery::ToText(query.Field(4));
    alarm.Text = TMyQuery::ToText(query.Field(5));
    alarm.AckBy = TMyQuery::ToText(query.Field(6));
    // A NULL acknowledgment time becomes an invalid QDateTime, and that is what makes IsOpen true.
    alarm.AckAt = query.Field(7).isNull() ? QDateTime() : TMyQuery::ToDateTime(query.Field(7));
    alarm.Note = TMyQuery::ToText(query.Field(8));
    return alarm;
}

} // namespace

QString AlarmKindText(TAlarmKind kind)
{
    switch (kind) {
    case TAlarmKind::Fire:
        return Tr("Fire");
    case TAlarmKind::DoorContact:
        return Tr("Door contact alert");
    case TAlarmKind::RefusedCard:
        return Tr("Refused card");
    case TAlarmKind::LinkLost:
        return Tr("Controller link lost");
    case TAlarmKind::EventNotStored:
        return Tr("Event not stored");
    }
    // A kind value outside the listed ones is shown as its number.
    return QString::number(int(kind));
}

TAlarmDesk::TAlarmDesk(TMyDBConnector* db, TZEPDataLog* dataLog, QObject* parent)
    : QObject(parent), FDB(db), FDataLog(dataLog)
{
    // A single shot means one timeout per LinkDown, which keeps each loss to one alarm.
    FLinkTimer.setSingleShot(true);
    connect(&FLinkTimer, &QTimer::timeout, this, [this] {
        RaiseAlarm(TAlarmKind::LinkLost, QString(), QString(),
                   QStringLiteral("No controller link for %1 s").arg(FLinkLostSeconds));
    });
    connect(&FRefreshTimer, &QTimer::timeout, this, &TAlarmDesk::Refresh);
    FRefreshTimer.start(RefreshMs);
    bool ok = false;
    // The read result is ignored; with no connection the count stays at its initial 0.
    FStoredOpen = CountStoredOpen(ok);
    LoadRefusalNodes();
}

TAlarmDesk::~TAlarmDesk() = default;

bool TAlarmDesk::Connected() const
{
    return FDB && FDB->IsConnected();
}

void TAlarmDesk::Log(const QString& line) const
{
    if (FDataLog)
        FDataLog->Log(line);
}

int TAlarmDesk::CountStoredOpen(bool& ok) const
{
    ok = false;
    // On any failure the last known count is returned, so a lost connection does not make stored
    // open alarms vanish from OpenCount.
    if (!Connected())
        return FStoredOpen;
    std::unique_ptr<TMyQuery> query;
    int count = FStoredOpen;
    if (FDB->Query(QStringLiteral("SELECT COUNT(*) FROM Alarms WHERE AlarmAckAt IS NULL"), query)
        && query->RecordCount() > 0) {
        count = TMyQuery::ToInteger(query->Field(0));
        ok = true;
    }
    FDB->FreeQuery(query);
    return count;
}

void TAlarmDesk::LoadRefusalNodes()
{
    if (!Connected())
        return;
    std::unique_ptr<TMyQuery> query;
    if (FDB->Query(QStringLiteral("SELECT NodeNumber FROM AlarmNodes"), query)) {
        // The set is cleared only once the query has run, so a failed read keeps the previous set.
        // Numbers are lowercased because AlarmOnRefusal lowers its argument too.
        FRefusalNodes.clear();
        for (query->First(); !query->Eof(); query->Next())
            FRefusalNodes.insert(TMyQuery::ToText(query->Field(0)).toLower());
    }
    FDB->FreeQuery(query);
}

bool TAlarmDesk::Store(const TAlarm& alarm)
{
    if (!Connected())
        return false;
    // AlarmID and the acknowledgment columns are left to the table; the text is cut to 255
    // characters.
    const QString sql =
        QStringLiteral("INSERT INTO Alarms (AlarmRaised, AlarmKind, AlarmNode, AlarmCard, AlarmText) VALUES(%1, %2, %3, %4, %5)")
            .arg(DateText(alarm.Raised))
            .arg(int(alarm.Kind))
            .arg(FDB->Quote(alarm.NodeNr), FDB->Quote(alarm.CardNumber), FDB->Quote(alarm.Text.left(255)));
    if (FDB->Execute(sql))
        return true;
    Log(QStringLiteral("Error: ") + FDB->GetLastError());
    return false;
}

void TAlarmDesk::StorePending()
{
    // In the order raised; the first the database refuses keeps the rest waiting behind it.
    size_t stored = 0;
    // Example: with three alarms waiting and the second refused, one is written and erased,
    // FStoredOpen grows by one and two stay queued, so OpenCount is still three.
    while (stored < FPending.size() && Store(FPending[stored]))
        ++stored;
    if (stored == 0)
        return;
    FPending.erase(FPending.begin(), FPending.begin() + qsizetype(stored));
    FStoredOpen += int(stored);
}

void TAlarmDesk::RaiseAlarm(TAlarmKind kind, const QString& nodeNr, const QString& card, const QString& text)
{
    TAlarm alarm;
    alarm.Raised = Now();
    alarm.Kind = kind;
    alarm.NodeNr = nodeNr;
    alarm.CardNumber = card;
    alarm.Text = text;
    Log(QStringLiteral("Alarm raised: kind %1, node %2, card %3: %4").arg(int(kind)).arg(nodeNr, card, text));
    FPending.push_back(alarm);
    StorePending();
    // Changed is emitted even when the write failed, because the queued alarm already counts as
    // open.
    emit Changed();
}

bool TAlarmDesk::AlarmOnRefusal(const QString& nodeNr) const
{
    return FRefusalNodes.contains(nodeNr.toLower());
}

void TAlarmDesk::Refresh()
{
    // Changed is emitted only when the open count moved; a change in the refusal nodes alone emits
    // nothing.
    const int before = OpenCount();
    StorePending();
    bool ok = false;
    FStoredOpen = CountStoredOpen(ok);
    LoadRefusalNodes();
    if (OpenCount() != before)
        emit Changed();
}

bool TAlarmDesk::Acknowledge(qint64 alarmId, const QString& operatorName, const QString& note, QString& error)
{
    // A queued alarm still has AlarmID 0, so it cannot be acknowledged until it is written.
    if (alarmId <= 0) {
        error = Tr("The alarm is not stored yet; acknowledge it once the database takes it.");
        return false;
    }
    if (!Connected()) {
        error = Tr("not connected");
        return false;
    }
    // Only an open alarm: of two operators acknowledging at once, the second is told.
    const QString sql = QStringLiteral("UPDATE Alarms SET AlarmAckBy = %1, AlarmAckAt = %2, AlarmNote = %3 "
                                       "WHERE AlarmID = %4 AND AlarmAckAt IS NULL")
                            .arg(FDB->Quote(operatorName.left(50)), DateText(Now()), FDB->Quote(note.left(255)))
                            .arg(alarmId);
    // A negative count means the statement failed. Zero means no open row had that ID, for
    // instance because another operator acknowledged it first.
    const qint64 changed = FDB->ExecuteCount(sql);
    if (changed < 0) {
        error = FDB->GetLastError();
        Log(QStringLiteral("Error: ") + error);
        return false;
    }
    if (changed == 0) {
        error = Tr("The alarm was acknowledged already.");
        // Refresh brings the open count in line with the other acknowledgment.
        Refresh();
        return false;
    }
    Log(QStringLiteral("Alarm %1 acknowledged by %2").arg(alarmId).arg(operatorName));
    bool ok = false;
    FStoredOpen = CountStoredOpen(ok);
    emit Changed();
    return true;
}

bool TAlarmDesk::List(const TAlarmFilter& filter, std::vector<TAlarm>& alarms, QString& error) const
{
    alarms.clear();
    const auto wanted = [&filter](const TAlarm& alarm) {
        return filter.Kind == 0 || int(alarm.Kind) == filter.Kind;
    };
    // Queued alarms count as open and are listed newest first by walking the queue backwards. They
    // are returned even when the database cannot be read.
    if (filter.State != TAlarmState::Acknowledged)
        for (auto it = FPending.rbegin(); it != FPending.rend(); ++it)
            if (wanted(*it))
                alarms.push_back(*it);
    if (!Connected()) {
        error = Tr("not connected");
        return false;
    }
    const QString kind = filter.Kind ? QStringLiteral(" AND AlarmKind = %1").arg(filter.Kind) : QString();
    QStringList statements;
    if (filter.State != TAlarmState::Acknowledged)
        statements << QStringLiteral("SELECT %1 FROM Alarms WHERE AlarmAckAt IS NULL%2 ORDER BY AlarmRaised DESC, AlarmID DESC")
                          .arg(AlarmColumns, kind);
    // Acknowledged rows are capped at MaxAcknowledgedListed, newest first; open rows are not
    // capped.
    if (filter.State != TAlarmState::Open)
        statements << QStringLiteral("SELECT TOP %1 %2 FROM Alarms WHERE AlarmAckAt IS NOT NULL%3 "
                                     "ORDER BY AlarmRaised DESC, AlarmID DESC")
                          .arg(MaxAcknowledgedListed)
                          .arg(AlarmColumns, kind);
    for (const QString& sql : std::as_const(statements)) {
        std::unique_ptr<TMyQuery> query;
        // When a query fails, the rows already read stay in alarms.
        if (!FDB->Query(sql, query)) {
            error = FDB->GetLastError();
            FDB->FreeQuery(query);
            return false;
        }
        for (query->First(); !query->Eof(); query->Next())
            alarms.push_back(AlarmFromRow(*query));
        FDB->FreeQuery(query);
    }
    return true;
}

QStringList TAlarmDesk::RefusalNodes() const
{
    QStringList nodes(FRefusalNodes.begin(), FRefusalNodes.end());
    nodes.sort();
    return nodes;
}

bool TAlarmDesk::SetRefusalNodes(const QStringList& nodeNumbers, QString& error)
{
    if (!Connected()) {
        error = Tr("not connected");
        return false;
    }
    // All or nothing: a half-saved list would silence nodes nobody meant to silence.
    QSet<QString> nodes;
    // Numbers are lowercased into a set, so case variants and duplicates of one node become one
    // row.
    for (const QString& node : nodeNumbers)
        nodes.insert(node.toLower());
    // The in-memory set is replaced only after the transaction reports success, so a failure
    // leaves the set as it was.
    const bool saved = FDB->RunInTransaction(QStringLiteral("alarmnodes"), 2000, [&](QString&) {
        if (!FDB->ExecuteAny(QStringLiteral("DELETE FROM AlarmNodes")))
            return false;
        for (const QString& node : std::as_const(nodes))
            if (!FDB->Execute(QStringLiteral("INSERT INTO AlarmNodes (NodeNumber) VALUES(%1)").arg(FDB->Quote(node))))
                return false;
        return true;
    }, error);
    if (!saved)
        return false;
    FRefusalNodes = nodes;
    return true;
}

void TAlarmDesk::SetLinkLostDelay(int seconds)
{
    // A delay of 0 or less becomes 1 second; a watch already running keeps its old delay.
    FLinkLostSeconds = std::max(1, seconds);
}

void TAlarmDesk::LinkDown()
{
    // A link that keeps failing to come back reports each try: still the same loss.
    if (FLinkDown)
        return;
    // FLinkDown stays true after the timer fires, until LinkUp, so further failures within the
    // same loss start no second timer.
    FLinkDown = true;
    FLinkTimer.start(FLinkLostSeconds * 1000);
}

void TAlarmDesk::LinkUp()
{
    // The watch stops whether or not the alarm was raised, and the next LinkDown starts a fresh
    // one.
    FLinkDown = false;
    FLinkTimer.stop();
}

void TAlarmDesk::WatchEventStore(TEventStore& store)
{
    connect(&store, &TEventStore::EventSetAside, this,
            [this](const QString& reason) { RaiseAlarm(TAlarmKind::EventNotStored, QString(), QString(), reason); });
    connect(&store, &TEventStore::StateChanged, this, [this, &store] {
        // Only the change from working to failing raises an alarm, so re-sent events pass silently
        // while the store keeps failing. The next failure after a recovery raises a new alarm.
        if (store.Failing() && !FStoreFailing)
            RaiseAlarm(TAlarmKind::EventNotStored, QString(), QString(), store.Problem());
        FStoreFailing = store.Failing();
    });
}
