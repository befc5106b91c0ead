#pragma once
#include "simtables.h"

#include "link/zeppacket.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>

#include <deque>

class TSimFront;
class TSimLog;

// The controller: answers the workstation's commands from its fronts, keeps its tables and
// clock, decides on presented cards, and sends its events. Two-packet events go on the
// event stack and leave one packet at a time: the next packet only after the workstation
// acknowledged the previous one; a packet not acknowledged within ResendIntervalMs is sent
// again, and a new link starts the oldest event again from its first packet, so events made
// while nobody listens arrive later, in order, none lost. Single-packet messages (node
// reports, answers, enrolment cards) are not acknowledged and go out at once, or nowhere when
// nobody listens.
class TSimController : public QObject {
    Q_OBJECT
public:
    // model 500 or 600; the firmware version goes into the status report.
    TSimController(TSimLog& log, int model, int firmwareMajor, int firmwareMinor, QObject* parent = nullptr);

    TSimTables Tables;

    void AddFront(TSimFront* front);
    bool IsLinked() const;
    void Unplug();
    void Plug();
    // The link breaks when the first (packet 1) or the second (packet 2) packet of the next event
    // is acknowledged: after the first, before the second is sent; after the second, with the
    // acknowledgement lost, so the controller still holds the event. Back with Plug.
    void CutAfterAcknowledgement(int packet) { FCutAfter = packet; }

    QDateTime Now() const;
    void SetClock(const QDateTime& time);

    // What the script asks for. False, with the reason in error, for a node not on the bus.
    bool Present(uint32_t card, uint16_t node, bool out, QString& error);
    void Enrol(uint32_t card);
    bool Fire(uint16_t node, bool reset, QString& error);
    bool Doorbell(uint16_t node, QString& error);
    bool Contact(uint16_t node, QString& error);
    bool Door(uint16_t node, bool open, QString& error);
    bool Pay(uint32_t card, uint16_t node, int cents, QString& error);
    bool NodeReport(uint16_t node, uint8_t code, QString& error);
    // Puts a node on the bus; it reports itself.
    void AddNode(uint16_t node, int type, int software);
    // Count events at the node for the cards of the card table in turn (or made-up cards
    // when the table is empty), alternately in and out, all pushed on the stack at once.
    bool Burst(int count, uint16_t node, int stepSeconds, QString& error);

    int PendingEvents() const { return int(FStack.size()); }
    uint8_t StatusFlags() const { return FStatusFlags; }
    QStringList DumpState() const;

    static constexpr int ResendIntervalMs = 2000;
    static constexpr int ProfileCheckMs = 1000;
    // Status flags: fire open by command, fire alarm at a node, service open.
    static constexpr uint8_t FireOpenFlag = 0x01;
    static constexpr uint8_t FireAlarmFlag = 0x02;
    static constexpr uint8_t ServiceOpenFlag = 0x04;

signals:
    void StackEmpty(); // the last pending event was acknowledged or cleared

private:
    struct TEvent {
        TZEPPacket First;
        TZEPPacket Second;
    };
    void HandlePacket(const TZEPPacket& packet);
    void HandleCommand46(const TZEPPacket& packet);
    void HandleNodeCommand(const TZEPPacket& packet);
    void SetClockFrom(const TZEPPacket& packet);
    void SendNow(const TZEPPacket& packet);
    void LinkUp();
    void LinkDown();

    // The event stack.
    void PushEvent(TZEPPacket first, uint8_t secondType, const QDateTime& when);
    void PushEvent(TZEPPacket first, uint8_t secondType) { PushEvent(first, secondType, Now()); }
    void Pump();
    void Acknowledged();
    void ResendDue();
    void ClearStack();

    TSimNode* Node(uint16_t address, QString& error);
    void Report(TSimNode& node, uint8_t code);
    void ReportAll(uint8_t code, uint8_t setStatus, uint8_t clearStatus);
    TZEPPacket StatusReport() const;
    // Opens and closes the doors of nodes with a timed-open profile as its windows come and go.
    void FollowOpenProfiles();
    static void PutNode(TZEPPacket& packet, int at, uint16_t address);
    static void PutCard(TZEPPacket& packet, int at, uint32_t card);
    static uint32_t CardAt(const TZEPPacket& packet, int at);

    TSimLog& FLog;
    QList<TSimFront*> FFronts;
    int FModel;
    int FFirmwareMajor;
    int FFirmwareMinor;
    uint8_t FStatusFlags = 0;

    QDateTime FClockBase;
    QElapsedTimer FClockRunning;

    bool FHaveCurrentCard = false; // the card that properties and credits apply to
    uint32_t FCurrentCard = 0;

    std::deque<TEvent> FStack;
    int FInFlight = 0; // 0 nothing, 1 first packet, 2 second packet of the oldest event
    uint8_t FPairing = 0;
    QTimer FResendTimer;
    QTimer FProfileTimer;
    int FCutAfter = 0;
};
