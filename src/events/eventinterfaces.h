#pragma once
#include "mutationrow.h"

#include "common/translation.h"

#include <QString>

#include <memory>

struct TZEPNode;

// The live mutation list as the event handlers see it. Rows are shared so that a view told
// about a row later never reads one the list has dropped meanwhile.
class TMutationSink {
public:
    virtual ~TMutationSink() = default;
    // Appends the row (dropping the oldest at the list's limit) and returns it.
    virtual std::shared_ptr<const TMutationRow> AddMutationRow(const TMutationRow& row) = 0;
};

// Messages posted to every open view, after the handler that posts them has finished.
enum class TViewMessage {
    NodeState = 0x401,
    DoorContact = 0x402,
    Doorbell = 0x403,
    RefusedAccess = 0x404,
    GrantedAccess = 0x405,
    CreditBalance = 0x406,
};

struct TViewMessageData {
    TViewMessage Id = TViewMessage::NodeState;
    const TZEPNode* Node = nullptr;            // 0x401-0x403 (wParam), 0x404/0x405 (lParam; null when unknown)
    std::shared_ptr<const TMutationRow> Row;   // 0x404/0x405
    int Value = 0;                             // 0x406: the credit balance in hundredths
};

class TBroadcaster {
public:
    virtual ~TBroadcaster() = default;
    virtual void Post(const TViewMessageData& message) = 0;
};

// The main window's displays that the event path writes.
class TStatusDisplay {
public:
    virtual ~TStatusDisplay() = default;
    // Status bar panel 2 ("Device: %s"), in the language of the moment.
    virtual void SetDeviceStatus(const TLiveText& text) = 0;
    // The red fire-mode banner with its RESET button.
    virtual void ShowFireMode() = 0;
};

// What raises an alarm on the alarm desk; the codes are stored in table Alarms.
enum class TAlarmKind {
    Fire = 1,
    DoorContact = 2,
    RefusedCard = 3,
    LinkLost = 4,
    EventNotStored = 5,
};

// The alarm desk as the event handlers see it.
class TAlarmSink {
public:
    virtual ~TAlarmSink() = default;
    virtual void RaiseAlarm(TAlarmKind kind, const QString& nodeNr, const QString& card, const QString& text) = 0;
    // True when a refused card at the node raises an alarm.
    virtual bool AlarmOnRefusal(const QString& nodeNr) const = 0;
};
