#pragma once
#include "accessevents.h"
#include "eventcontext.h"
#include "eventstore.h"
#include "nodereports.h"

#include "link/zeppacket.h"

#include <QDateTime>
#include <QString>

#include <deque>
#include <functional>
#include <utility>

// Receives every packet of the controller on the window thread, one at a time, in arrival
// order: pairs the two-packet messages, hands events to their handlers, answers the time
// request, keeps what the enrolment views poll, and acknowledges what the controller expects
// acknowledged — always after the packet was handled, so an event is stored before its ACK.
class TPacketDispatcher {
public:
    explicit TPacketDispatcher(const TEventContext& context);

    void ControllerConnected();
    void ControllerDisconnected();
    void DispatchPacket(const TZEPPacket& packet);

    // Events are handled only once the start-up is complete.
    std::function<bool()> StartupComplete = [] { return true; };
    // The workstation's clock (tests set their own).
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

    // State the enrolment views read and clear.
    QString LastPresentedCard;
    uint8_t CardStatusReply = 0;

    const TZEPPacket& FirstPacket() const { return FFirstPacket; }
    bool TimeRequestArmed() const { return FTimeRequestArmed; }
    TAccessEvents& AccessEvents() { return FAccessEvents; }
    TEventStore& EventStore() { return FStore; }
    TNodeReports& NodeReports() { return FNodeReports; }

    static const TZEPPacket Ack;

private:
    void Send(const TZEPPacket& packet);
    void HandleTimeRequest(const TZEPPacket& packet);
    void KeepFirst(const TZEPPacket& packet);
    // Completes the stored first packet with a second one when their pairing bytes match;
    // false when the event was dropped or held nowhere (no ACK then; the first packet stays
    // pending for the second packet sent again).
    bool Complete(const TZEPPacket& second, bool (TAccessEvents::*handler)(const TZEPPacket&, const TZEPPacket&));

    // The last messages completed: a controller that did not see an acknowledgement (the link
    // dropped in between) sends the same message again, pairing byte and all; such a repeat is
    // acknowledged but not stored twice. A new event always comes with a fresh pairing byte.
    static constexpr size_t RememberedMessages = 16;
    std::deque<std::pair<TZEPPacket, TZEPPacket>> FCompleted;
    // No message completed yet on this link (since the start or the last connect): the first
    // one may be the resend of the event whose acknowledgement a crash took, which only the
    // event store remembers.
    bool FNewLink = true;

    const TEventContext& FContext;
    TEventStore FStore;
    TAccessEvents FAccessEvents;
    TNodeReports FNodeReports;
    TZEPPacket FFirstPacket;
    // A first packet waits for its second one; a second packet completes only a pending first.
    bool FFirstPending = false;
    bool FTimeRequestArmed = false;
};
