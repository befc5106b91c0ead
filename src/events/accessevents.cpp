/*
 * Turns the controller's two-packet messages into mutation rows, stored events and alarms. Each
 * handler reads the event moment from the second packet and builds a row from the first packet's
 * node and card bytes. It then hands the stored form to the event store. Only when the store takes
 * it does the row reach the live list, the alarm sink and the broadcaster. Every collaborator in
 * the context may be absent, and is then skipped.
 */
#include "accessevents.h"

#include "eventinterfaces.h"
#include "eventstore.h"

#include "common/functionlib.h"
#include "common/texttables.h"
#include "common/translation.h"
#include "common/zepdatalog.h"
#include "common/zepprofile.h"
#include "db/mydbconnector.h"
#include "link/zepnode.h"

QString PacketCardNumber(const TZEPPacket& packet)
{
    // Eight lowercase hex digits from bytes 1 to 4: the bytes 0x12 0xAB 0x00 0x7F give "12ab007f".
    return QString::asprintf("%02x%02x%02x%02x", packet[1], packet[2], packet[3], packet[4]);
}

QString PacketNodeNumber(const TZEPPacket& packet, int firstByte)
{
    return QString::asprintf("%02x%02x", packet[firstByte], packet[firstByte + 1]);
}

QByteArray MessageBytes(const TZEPPacket& first, const TZEPPacket& second)
{
    return first.ToByteArray() + second.ToByteArray();
}

bool TAccessEvents::EventTime(const TZEPPacket& second, QDateTime& time)
{
    // Each field is BCD, so 0x23 reads as 23; an hour byte of 0x25 gives 25, which QTime rejects,
    // so the message is refused.
    const int hour = BcdToInt(second[2]);
    const int minute = BcdToInt(second[3]);
    const int day = BcdToInt(second[4]);
    const int month = BcdToInt(second[5]);
    const int year = 2000 + BcdToInt(second[6]);
    const QDate date(year, month, day);
    const QTime clock(hour, minute, 0);
    if (!date.isValid() || !clock.isValid())
        return false;
    time = QDateTime(date, clock);
    return true;
}

void TAccessEvents::DecodeEventFlags(uint8_t flags, uint8_t& type, uint8_t& reason, uint8_t& direction)
{
    // Bit 3 wins over everything else; otherwise the low three bits decide, with 0 to 4 a refusal
    // of reason 1 to 5 and 5 to 7 granted. Example: 0x15 has bit 3 clear and low bits 5, so it is
    // granted, and its set bit 4 gives direction 0; 0x02 is a refusal of reason 3 with direction
    // 1.
    if (flags & 0x08) {
        type = MutLocal;
        reason = 0;
    } else if ((flags & 0x07) <= 4) {
        type = MutNoAccess;
        reason = uint8_t((flags & 0x07) + 1);
    } else {
        type = MutGranted;
        reason = 0;
    }
    direction = (flags & 0x10) ? 0 : 1;
}

QString TAccessEvents::DateText(const QDateTime& time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString TAccessEvents::TypeText(int type) const
{
    return FContext.Texts ? FContext.Texts->MutationTypeText(type) : QString();
}

QString TAccessEvents::ReasonText(int reason) const
{
    return FContext.Texts ? FContext.Texts->MutationReasonText(reason) : QString();
}

bool TAccessEvents::Connected() const
{
    return FContext.DB && FContext.DB->IsConnected();
}

TMutationRow TAccessEvents::NewRow(const TZEPPacket& first, const QDateTime& time, TZEPNode*& node) const
{
    TMutationRow row;
    row.MutDate = time;
    row.NodeNr = PacketNodeNumber(first);
    // Without a node list, or for an unknown number, node stays null, and StoredEvent then reports
    // no attendance.
    node = FContext.Nodes ? FindNode(*FContext.Nodes, row.NodeNr) : nullptr;
    row.NodeText = NodeText(node, row.NodeNr);
    return row;
}

void TAccessEvents::LookupCardHolder(const QString& card, QString& name, int& depId) const
{
    // Both outputs are cleared first, so an unknown card, a failed query or no database all leave
    // an empty name and department 0; only the first matching row is read.
    name.clear();
    depId = 0;
    if (!Connected())
        return;
    std::unique_ptr<TMyQuery> query;
    if (FContext.DB->Query(QStringLiteral("SELECT CardHolder, DepID FROM CardHolders WHERE CardNumber = ?"), {card}, query) &&
        query->RecordCount() > 0) {
        name = TMyQuery::ToText(query->Field(0));
        depId = TMyQuery::ToInteger(query->Field(1));
    }
    FContext.DB->FreeQuery(query);
}

TStoredEvent TAccessEvents::StoredEvent(const TMutationRow& row, const TZEPNode* node, int depId, const TZEPPacket& first,
                                        const TZEPPacket& second)
{
    TStoredEvent event;
    event.Packets = MessageBytes(first, second);
    event.CardNumber = row.CardNumber;
    event.MutDate = row.MutDate;
    event.MutType = row.MutType;
    event.MutDirection = row.MutDirection;
    event.MutReason = row.MutReason;
    event.NodeNr = row.NodeNr;
    event.CardHolder = row.CardHolder;
    event.DepID = depId;
    // Both attendance flags come from node option bits, option 3 bit 0x10 and option 10 bit 0x01;
    // without a node both are false.
    event.Attendance = node && (node->Option(3) & 0x10);
    event.TimeAttendance = node && (node->Option(10) & 0x01);
    event.NodeName = node ? node->NodeName : QString();
    return event;
}

bool TAccessEvents::HandleAccessEvent(const TZEPPacket& first, const TZEPPacket& second)
{
    QDateTime time;
    // An invalid moment drops the message before any lookup or store, so nothing is shown and
    // nothing is acknowledged.
    if (!EventTime(second, time))
        return false;
    TZEPNode* node = nullptr;
    TMutationRow row = NewRow(first, time, node);
    row.CardNumber = PacketCardNumber(first);
    int depId = 0;
    LookupCardHolder(row.CardNumber, row.CardHolder, depId);
    DecodeEventFlags(first[0], row.MutType, row.MutReason, row.MutDirection);
    row.MutText = TypeText(row.MutType);
    if (row.MutReason > 0)
        row.AlertText = ReasonText(row.MutReason);

    // Shown and told once it is durable: an event held nowhere comes again.
    if (!FStore.Store(StoredEvent(row, node, depId, first, second)))
        return false;
    // Without a live list a private copy is made, so the broadcast below still carries a row.
    std::shared_ptr<const TMutationRow> shown =
        FContext.Mutations ? FContext.Mutations->AddMutationRow(row) : std::make_shared<TMutationRow>(row);
    // Only refusals raise this alarm, and only at nodes the sink marks. The text leads with the
    // holder's name when known, else with the card number.
    if (row.MutReason > 0 && FContext.Alarms && FContext.Alarms->AlarmOnRefusal(row.NodeNr))
        FContext.Alarms->RaiseAlarm(TAlarmKind::RefusedCard, row.NodeNr, row.CardNumber,
                                    (row.CardHolder.isEmpty() ? row.CardNumber : row.CardHolder) + QStringLiteral(": ")
                                        + row.AlertText + QStringLiteral(" (") + row.NodeText + QLatin1Char(')'));
    if (FContext.Broadcaster && FContext.Profile) {
        // A refusal is exactly a row with a reason, because DecodeEventFlags sets a reason only
        // for refusals; each outcome has its own profile switch.
        const bool refused = row.MutReason > 0;
        if (refused ? FContext.Profile->BroadcastNoAccess : FContext.Profile->BroadcastAccess)
            FContext.Broadcaster->Post({refused ? TViewMessage::RefusedAccess : TViewMessage::GrantedAccess, node,
                                        shown, 0});
    }
    return true;
}

bool TAccessEvents::CompleteMessage(const TZEPPacket& first, const TZEPPacket& second, uint8_t type, uint8_t direction)
{
    QDateTime time;
    if (!EventTime(second, time))
        return false;
    // Fire mode is shown as soon as the moment is valid, before the store is tried.
    if (type == MutFire && FContext.Status)
        FContext.Status->ShowFireMode();
    TZEPNode* node = nullptr;
    TMutationRow row = NewRow(first, time, node);
    // Only payments carry a card; the other messages store eight zeros as the card number.
    if (type == MutPayment) {
        row.CardNumber = PacketCardNumber(first);
        int depId = 0;
        LookupCardHolder(row.CardNumber, row.CardHolder, depId);
    } else {
        row.CardNumber = QStringLiteral("00000000");
    }
    row.MutType = type;
    row.MutText = TypeText(type);
    row.MutDirection = direction;
    // No node and department 0 are passed, so none of these messages counts for attendance,
    // payments included.
    if (!FStore.Store(StoredEvent(row, nullptr, 0, first, second)))
        return false;
    if (FContext.Mutations)
        FContext.Mutations->AddMutationRow(row);
    // Alarms only for what is durable: an event held nowhere comes again and raises it then.
    // Fire kind 9 ends a fire; it raises no alarm of its own.
    if (FContext.Alarms && type == MutDoorContact)
        FContext.Alarms->RaiseAlarm(TAlarmKind::DoorContact, row.NodeNr, QString(), row.NodeText);
    else if (FContext.Alarms && type == MutFire && first[1] != 9)
        FContext.Alarms->RaiseAlarm(TAlarmKind::Fire, row.NodeNr, QString(), row.NodeText);
    return true;
}

bool TAccessEvents::HandleFireMessage(const TZEPPacket& first, const TZEPPacket& second)
{
    // Fire kind 9 is stored as direction 0 (out), any other kind as 1 (in).
    return CompleteMessage(first, second, MutFire, first[1] == 9 ? 0 : 1);
}

bool TAccessEvents::HandlePayment(const TZEPPacket& first, const TZEPPacket& second)
{
    // Payments and door contact alerts are both stored with direction 0.
    return CompleteMessage(first, second, MutPayment, 0);
}

bool TAccessEvents::HandleDoorContactAlert(const TZEPPacket& first, const TZEPPacket& second)
{
    return CompleteMessage(first, second, MutDoorContact, 0);
}
