#pragma once
#include "events/eventinterfaces.h"

#include <QEvent>

// A message of the event path (node state, door contact, doorbell, refused or granted access,
// credit balance) posted to every open view. Its type is QEvent::User + (id - 0x400).
class TViewMessageEvent : public QEvent {
public:
    explicit TViewMessageEvent(const TViewMessageData& data)
        : QEvent(TypeOf(data.Id)), Data(data) {}
    static QEvent::Type TypeOf(TViewMessage id) { return QEvent::Type(QEvent::User + (int(id) - 0x400)); }
    static bool Is(const QEvent* event)
    {
        return event->type() >= TypeOf(TViewMessage::NodeState) && event->type() <= TypeOf(TViewMessage::CreditBalance);
    }
    TViewMessageData Data;
};
