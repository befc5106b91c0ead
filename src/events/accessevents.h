#pragma once
#include "eventcontext.h"
#include "mutationrow.h"

#include "link/zeppacket.h"

#include <QDateTime>

class TEventStore;
struct TStoredEvent;
struct TZEPNode;

// Completes the two-packet messages of the controller: card access events, fire messages,
// payments and door contact alerts. Each completed message becomes one stored mutation (access
// events also keep attendance and time attendance) and, once that is durable, one row of the
// live list.
class TAccessEvents {
public:
    TAccessEvents(const TEventContext& context, TEventStore& store) : FContext(context), FStore(store) {}

    // Each returns true when the event is durable (stored, or kept in the journal), and false
    // when it must not be acknowledged: the second packet's event time is not a valid moment
    // (dropped before anything is shown or stored), or the event could be held nowhere (the
    // controller sends it again).
    bool HandleAccessEvent(const TZEPPacket& first, const TZEPPacket& second);
    bool HandleFireMessage(const TZEPPacket& first, const TZEPPacket& second);
    bool HandlePayment(const TZEPPacket& first, const TZEPPacket& second);
    bool HandleDoorContactAlert(const TZEPPacket& first, const TZEPPacket& second);

    // Bytes 2-6 of a second packet: hour, minute, day, month, year - 2000 as BCD; seconds 0.
    static bool EventTime(const TZEPPacket& second, QDateTime& time);
    // Byte 0 of an access event: type and reason, and the direction from bit 4.
    static void DecodeEventFlags(uint8_t flags, uint8_t& type, uint8_t& reason, uint8_t& direction);
    // "yyyy-mm-dd hh:nn:ss", the form every stored moment takes.
    static QString DateText(const QDateTime& time);

private:
    // Fire messages, payments and door contact alerts: one row, one stored mutation.
    bool CompleteMessage(const TZEPPacket& first, const TZEPPacket& second, uint8_t type, uint8_t direction);
    TMutationRow NewRow(const TZEPPacket& first, const QDateTime& time, TZEPNode*& node) const;
    void LookupCardHolder(const QString& card, QString& name, int& depId) const;
    bool Connected() const;
    // The stored form of a row: the mutation, what attendance and time attendance need, and the
    // packets it came in.
    static TStoredEvent StoredEvent(const TMutationRow& row, const TZEPNode* node, int depId, const TZEPPacket& first,
                                    const TZEPPacket& second);
    QString TypeText(int type) const;
    QString ReasonText(int reason) const;

    const TEventContext& FContext;
    TEventStore& FStore;
};

// Card number (bytes 1-4, lowercase) and node number (bytes 5-6, lowercase) of a first packet.
QString PacketCardNumber(const TZEPPacket& packet);
QString PacketNodeNumber(const TZEPPacket& packet, int firstByte = 5);
// Both packets of a message as they came: 16 bytes.
QByteArray MessageBytes(const TZEPPacket& first, const TZEPPacket& second);
