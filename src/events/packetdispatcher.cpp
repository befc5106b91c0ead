/*
 * Routes each controller packet by its type byte: first packets of two-packet messages are kept
 * until a second packet (type 63, or 154 for payments) completes them, and single-packet types are
 * handled on the spot. Completion checks for resends before the handler stores the event, and the
 * ACK is sent only after the handler succeeded, so a failed store leaves the ACK out.
 */
#include "packetdispatcher.h"

#include "eventinterfaces.h"

#include "common/functionlib.h"
#include "common/translation.h"
#include "common/zepactionlog.h"
#include "link/usbcon.h"
#include "link/zepconnector.h"
#include "link/zepserver.h"

#include <algorithm>

const TZEPPacket TPacketDispatcher::Ack{0x06};

// FAccessEvents receives a reference to FStore, so FStore must stay declared before it; the node
// reports' clock forwards to this object's Now, read on each call, so replacing Now here also
// drives node report times.
TPacketDispatcher::TPacketDispatcher(const TEventContext& context)
    : FContext(context)
    , FStore(context)
    , FAccessEvents(context, FStore)
    , FNodeReports(context)
{
    FNodeReports.Now = [this] { return Now(); };
}

void TPacketDispatcher::Send(const TZEPPacket& packet)
{
    if (FContext.Link)
        FContext.Link->SendPacket(packet);
}

void TPacketDispatcher::ControllerConnected()
{
    if (FContext.Status) {
        const auto* usb = qobject_cast<const TUSBCon*>(FContext.Link);
        const QString product = usb ? usb->MatchProduct : QString();
        FContext.Status->SetDeviceStatus([product] {
            return product.isEmpty() ? Tr("connected") : Tr("connected to ") + product + QStringLiteral(" (USB)");
        });
    }
    // A new link allows one time request to be answered and lets its first completed message be
    // checked against the store's last durable event.
    FTimeRequestArmed = true;
    FNewLink = true;
    Send({0x40});
    if (FContext.Server)
        FContext.Server->RequestStatus();
}

void TPacketDispatcher::ControllerDisconnected()
{
    if (FContext.Status)
        FContext.Status->SetDeviceStatus([] { return Tr("not connected"); });
}

void TPacketDispatcher::HandleTimeRequest(const TZEPPacket& packet)
{
    if (!FTimeRequestArmed)
        return;
    FTimeRequestArmed = false;
    // The request is consumed even when byte 4 is outside 1..7; such a request gets no reply.
    if (packet[4] < 1 || packet[4] > 7)
        return;
    const QDateTime now = Now();
    const QTime t = now.time();
    const QDate d = now.date();
    // The year goes out as year minus 2000 through IntToBcd, e.g. 2031 gives 31, and the weekday
    // as Qt's 1 (Monday) to 7 (Sunday).
    Send({0x41, IntToBcd(t.hour()), IntToBcd(t.minute()), IntToBcd(t.second()), IntToBcd(d.day()), IntToBcd(d.month()),
          IntToBcd(d.year() - 2000), uint8_t(d.dayOfWeek())});
}

bool TPacketDispatcher::Complete(const TZEPPacket& second,
                                 bool (TAccessEvents::*handler)(const TZEPPacket&, const TZEPPacket&))
{
    // A second packet whose pairing byte (byte 1) differs from byte 7 of the kept first packet, or
    // that arrives with no first packet pending, is acknowledged and dropped.
    if (!FFirstPending || second[1] != FFirstPacket[7])
        return true; // not ours: acknowledged, nothing else
    const std::pair<TZEPPacket, TZEPPacket> message(FFirstPacket, second);
    if (std::find(FCompleted.begin(), FCompleted.end(), message) != FCompleted.end()) {
        FFirstPacket[7] = 0;
        FFirstPending = false;
        return true; // a resend of a message already stored
    }
    // The first message of a link that is the last event made durable, byte for byte, is that
    // event sent again: a new event would come with the controller's next pairing byte.
    const bool resent = FNewLink && FStore.IsLastDurable(MessageBytes(FFirstPacket, second));
    if (!resent && !(FAccessEvents.*handler)(FFirstPacket, second))
        return false; // not a valid moment, or held nowhere: the first packet stays pending
    FNewLink = false;
    FCompleted.push_back(message);
    if (FCompleted.size() > RememberedMessages)
        FCompleted.pop_front();
    FFirstPacket[7] = 0;
    FFirstPending = false;
    return true;
}

void TPacketDispatcher::KeepFirst(const TZEPPacket& packet)
{
    FFirstPacket = packet;
    FFirstPending = true;
}

void TPacketDispatcher::DispatchPacket(const TZEPPacket& packet)
{
    const uint8_t type = packet.Type();
    // These single-packet types are served even during start-up; every other packet, event packets
    // included, is dropped unanswered until StartupComplete returns true.
    const bool guarded = !(type == 0x40 || type == 0x42 || (type >= 0x48 && type <= 0x4A) || type == 0x5B ||
                           type == 0x6A || type == 0x6C);
    if (guarded && !StartupComplete())
        return; // dropped without reply before the start-up is complete

    bool ack = true;
    // A type-63 second packet is routed by the kept first packet's type: 1 gives a fire message,
    // 155 a door contact alert, and any other type below 64 an access event.
    if (type == 1 || (type == 63 && FFirstPacket.Type() == 1)) {
        if (type == 1)
            KeepFirst(packet);
        else
            ack = Complete(packet, &TAccessEvents::HandleFireMessage);
    } else if (type == 155 || (type == 63 && FFirstPacket.Type() == 155)) {
        if (type == 155)
            KeepFirst(packet);
        else
            ack = Complete(packet, &TAccessEvents::HandleDoorContactAlert);
    } else if (type < 64) {
        if (type == 63)
            ack = Complete(packet, &TAccessEvents::HandleAccessEvent);
        else
            KeepFirst(packet);
    } else {
        switch (type) {
        case 0x40:
            HandleTimeRequest(packet);
            return;
        case 0x42:
            LastPresentedCard = PacketCardNumber(packet).toUpper();
            return;
        case 0x44:
            FNodeReports.HandleNodeReport(packet);
            return;
        case 0x48:
        case 0x49:
        case 0x4A:
            CardStatusReply = packet[1];
            return;
        case 0x5B:
            if (FContext.Broadcaster)
                FContext.Broadcaster->Post({TViewMessage::CreditBalance, nullptr, nullptr, packet[1] << 8 | packet[2]});
            return;
        case 0x6A:
            return;
        case 0x6C:
            if (FContext.Server)
                FContext.Server->HandleStatus(packet);
            return;
        case 153:
            KeepFirst(packet);
            break;
        case 154: {
            // A payment completes whatever the stored first packet is.
            ack = Complete(packet, &TAccessEvents::HandlePayment);
            break;
        }
        default:
            if (FContext.ActionLog)
                FContext.ActionLog->Log(QStringLiteral("Unknown packet, sending ACK"));
            break;
        }
    }
    if (ack)
        Send(Ack);
}
