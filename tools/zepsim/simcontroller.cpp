/*
 * Simulates the controller behind one or more fronts, whose packets all reach HandlePacket; it
 * dispatches on the type byte and either changes Tables, the selected card or the status flags, or
 * answers at once through SendNow, which offers the packet to every front. Script-driven methods
 * such as Present, Fire, Pay and Burst build two-packet events and hand them to PushEvent, which
 * queues them on FStack. Pump, Acknowledged and ResendDue then move FInFlight from 0 to 1 to 2 and
 * back to 0, one event at a time. The clock is a base time plus a running elapsed timer, and a
 * repeating timer checks the timed-open profiles every ProfileCheckMs.
 */
#include "simcontroller.h"

#include "simfronts.h"
#include "simlog.h"

#include "common/functionlib.h"

// The resend timer is single-shot and is restarted by every send, so it fires once per
// unacknowledged packet; the profile timer repeats.
TSimController::TSimController(TSimLog& log, int model, int firmwareMajor, int firmwareMinor, QObject* parent)
    : QObject(parent)
    , Tables(model == 600 ? 1 : 0)
    , FLog(log)
    , FModel(model)
    , FFirmwareMajor(firmwareMajor)
    , FFirmwareMinor(firmwareMinor)
{
    // The simulated clock starts at the host's local time until the workstation sets it with
    // packet 0x41 or the script calls SetClock.
    SetClock(QDateTime::currentDateTime());
    FResendTimer.setSingleShot(true);
    FResendTimer.setInterval(ResendIntervalMs);
    connect(&FResendTimer, &QTimer::timeout, this, &TSimController::ResendDue);
    connect(&FProfileTimer, &QTimer::timeout, this, &TSimController::FollowOpenProfiles);
    FProfileTimer.start(ProfileCheckMs);
}

void TSimController::AddFront(TSimFront* front)
{
    // Every front's signals go to the same slots, so with TCP and USB both listening, a packet
    // from either is handled alike.
    FFronts << front;
    connect(front, &TSimFront::PacketReceived, this, &TSimController::HandlePacket);
    connect(front, &TSimFront::Linked, this, &TSimController::LinkUp);
    connect(front, &TSimFront::Unlinked, this, &TSimController::LinkDown);
}

bool TSimController::IsLinked() const
{
    // The controller counts as linked while any one front is linked.
    for (const TSimFront* front : FFronts)
        if (front->IsLinked())
            return true;
    return false;
}

void TSimController::Unplug()
{
    for (TSimFront* front : FFronts)
        front->Unplug();
}

void TSimController::Plug()
{
    for (TSimFront* front : FFronts)
        front->Plug();
}

QDateTime TSimController::Now() const
{
    // The base is fixed at SetClock and the elapsed time is added at each call:
    // SetClock(10:00:00), then 1500 ms later Now() gives 10:00:01.500.
    return FClockBase.addMSecs(FClockRunning.elapsed());
}

void TSimController::SetClock(const QDateTime& time)
{
    FClockBase = time;
    FClockRunning.start();
}

void TSimController::SendNow(const TZEPPacket& packet)
{
    // Send comes before the || so every front gets the packet even after one has already sent it.
    bool sent = false;
    for (TSimFront* front : FFronts)
        sent = front->Send(packet) || sent;
    if (!sent)
        FLog.Line(QStringLiteral("no workstation linked, not sent: ") + packet.ToLogText());
}

void TSimController::LinkUp()
{
    // Whatever was in flight on an earlier link starts again with its first packet.
    FInFlight = 0;
    FResendTimer.stop();
    // Each node is reported with code 40, as AddNode does, so a new workstation learns the whole
    // bus before Pump resends the oldest event from its first packet.
    for (TSimNode& node : Tables.Nodes)
        Report(node, 40);
    Pump();
}

void TSimController::LinkDown()
{
    // While another front is still linked, the packet in flight and its resend timer are kept.
    if (IsLinked())
        return;
    FInFlight = 0;
    FResendTimer.stop();
}

// ---- incoming packets ----

uint32_t TSimController::CardAt(const TZEPPacket& p, int at)
{
    // Big-endian: bytes 12 34 56 78 at at..at+3 give 0x12345678.
    return uint32_t(p[at]) << 24 | uint32_t(p[at + 1]) << 16 | uint32_t(p[at + 2]) << 8 | p[at + 3];
}

void TSimController::PutCard(TZEPPacket& packet, int at, uint32_t card)
{
    // i = 0 shifts by 24, so the most significant byte goes first, the inverse of CardAt.
    for (int i = 0; i < 4; ++i)
        packet[at + i] = uint8_t(card >> (24 - 8 * i));
}

void TSimController::PutNode(TZEPPacket& packet, int at, uint16_t address)
{
    // High byte first: node 0x002A becomes 00 2A.
    packet[at] = uint8_t(address >> 8);
    packet[at + 1] = uint8_t(address);
}

TZEPPacket TSimController::StatusReport() const
{
    // model / 100 puts 5 or 6 in byte 1; main limits both firmware parts to 0..255, so they fit
    // their bytes unchanged.
    return {0x6C, uint8_t(FModel / 100), 0, uint8_t(FFirmwareMajor), uint8_t(FFirmwareMinor), FStatusFlags, 0, 0};
}

void TSimController::SetClockFrom(const TZEPPacket& p)
{
    // Byte 6 gives the year added to 2000, byte 5 the month and byte 4 the day; bytes 1 to 3 give
    // hour, minute and second.
    const QDate date(2000 + BcdToInt(p[6]), BcdToInt(p[5]), BcdToInt(p[4]));
    const QTime time(BcdToInt(p[1]), BcdToInt(p[2]), BcdToInt(p[3]));
    // Any invalid field leaves the clock as it was; the raw hour byte is also limited to 0x23 on
    // its own.
    if (!date.isValid() || !time.isValid() || p[1] > 0x23) {
        FLog.Line(QStringLiteral("time not understood, clock unchanged"));
        return;
    }
    SetClock(QDateTime(date, time));
    FLog.Line(QStringLiteral("clock set to ") + Now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss dddd")));
}

void TSimController::HandlePacket(const TZEPPacket& p)
{
    // Yields the selected card's entry only once 0x48 or 0x49 has named a card; a card named by
    // 0x48 but not in the table gives null, and the caller then ignores the packet without a log
    // line.
    const auto properties = [this](const char* what) {
        if (!FHaveCurrentCard)
            FLog.Line(QStringLiteral("%1 without a card to apply to, ignored").arg(QLatin1String(what)));
        return FHaveCurrentCard ? Tables.FindCard(FCurrentCard) : nullptr;
    };
    switch (p.Type()) {
    case 0x06:
        Acknowledged();
        break;
    case 0x40: // greeting: ask for the time
        // Byte 4 carries the weekday of the simulated clock, Qt's 1 for Monday to 7 for Sunday.
        SendNow({0x40, 0, 0, 0, uint8_t(Now().date().dayOfWeek()), 0, 0, 0});
        break;
    case 0x41:
        SetClockFrom(p);
        break;
    case 0x45:
        switch (p[1]) {
        case 1:
            // Clearing the cards also drops the anti-passback table and the selection, so later
            // 0x50 and 0x52 packets are ignored until a card is named again.
            Tables.Cards.clear();
            Tables.AntiPassback.clear();
            FHaveCurrentCard = false;
            FLog.Line(QStringLiteral("card table cleared"));
            break;
        case 2:
            ClearStack();
            FLog.Line(QStringLiteral("event stack cleared"));
            break;
        case 3:
            Tables.Rules.clear();
            FLog.Line(QStringLiteral("access groups cleared"));
            break;
        case 4:
            Tables.AccessProfiles.clear();
            FLog.Line(QStringLiteral("access profiles cleared"));
            break;
        case 5:
            Tables.OpenProfiles.clear();
            FLog.Line(QStringLiteral("timed-open profiles cleared"));
            break;
        default:
            FLog.Line(QStringLiteral("unknown clear command, ignored"));
        }
        break;
    case 0x46:
        HandleCommand46(p);
        break;
    case 0x48: {
        // The card becomes selected whether or not it is known; the answer is 1 for a card in the
        // table, 2 otherwise.
        FCurrentCard = CardAt(p, 1);
        FHaveCurrentCard = true;
        SendNow({0x48, uint8_t(Tables.FindCard(FCurrentCard) ? 1 : 2)});
        break;
    }
    case 0x49:
        FCurrentCard = CardAt(p, 1);
        FHaveCurrentCard = true;
        // A card that does not fit is unselected, so the properties that follow cannot land on an
        // earlier card.
        if (!Tables.AddCard(FCurrentCard)) {
            FHaveCurrentCard = false;
            FLog.Line(QStringLiteral("card table full, card %1 not added").arg(CardText(FCurrentCard)));
        }
        break;
    case 0x4A:
        if (!Tables.DeleteCard(CardAt(p, 1)))
            FLog.Line(QStringLiteral("card %1 is not in the card table").arg(CardText(CardAt(p, 1))));
        // Deleting the selected card unselects it, whether or not it was in the table.
        if (FHaveCurrentCard && FCurrentCard == CardAt(p, 1))
            FHaveCurrentCard = false;
        break;
    case 0x4C:
        Tables.AntiPassback.clear();
        FLog.Line(QStringLiteral("anti-passback table cleared"));
        break;
    case 0x50:
        if (TSimCard* card = properties("card properties")) {
            card->AccessGroup = p[1];
            card->ValidD1 = p[2];
            card->ValidD2 = p[3];
        }
        break;
    case 0x52:
        if (TSimCard* card = properties("credit balance"))
            card->Credit = p[1] << 8 | p[2];
        break;
    case 0x57:
    case 0x59:
        // 0x57 and 0x59 share one handler and differ only in the first argument; byte 1 is the
        // profile, byte 2 the window index, bytes 3 to 7 the window.
        if (!Tables.SetWindow(p.Type() == 0x59, p[1], p[2], {p[3], p[4], p[5], p[6], p[7]}))
            FLog.Line(QStringLiteral("profile %1 window %2 beyond the capacity, ignored").arg(p[1]).arg(p[2]));
        break;
    case 0x58: {
        // Byte 2 is the position of the rule within its access group and is passed separately from
        // the rule.
        TAccessGroupRule rule;
        rule.AGID = p[1];
        rule.NGID = p[3];
        rule.ProfileID = p[4];
        rule.AGOptions1 = p[5];
        if (!Tables.SetRule(rule, p[2]))
            FLog.Line(QStringLiteral("access group %1 rule %2 beyond the capacity, ignored").arg(p[1]).arg(p[2]));
        break;
    }
    case 0x5B: {
        const TSimCard* card = properties("credit request");
        const int credit = card ? card->Credit : 0;
        // No selected card, or one not in the table, answers a credit of 0.
        SendNow({0x5B, uint8_t(credit >> 8), uint8_t(credit)});
        break;
    }
    case 0x60:
        HandleNodeCommand(p);
        break;
    case 0x6B:
        FLog.Line(QStringLiteral("attendance cleared"));
        break;
    case 0x6C:
        SendNow(StatusReport());
        break;
    default:
        FLog.Line(QStringLiteral("unknown command, ignored"));
    }
}

void TSimController::HandleCommand46(const TZEPPacket& p)
{
    // Bytes 2 and 3 form the command word, high byte first; the fixed words are handled first, the
    // per-node words after the switch.
    const int command = p[2] << 8 | p[3];
    switch (command) {
    case 0x0808:
        // The command sets only FireOpenFlag, whereas Fire sets FireAlarmFlag; 0x0809 clears both,
        // and every node is reported with its FireOpenStatus bit changed.
        FStatusFlags |= FireOpenFlag;
        ReportAll(8, FireOpenStatus, 0);
        return;
    case 0x0809:
        FStatusFlags &= uint8_t(~(FireOpenFlag | FireAlarmFlag));
        ReportAll(9, 0, FireOpenStatus);
        return;
    case 0x080A:
        FStatusFlags |= ServiceOpenFlag;
        ReportAll(10, ServiceOpenStatus, 0);
        return;
    case 0x080B:
        FStatusFlags &= uint8_t(~ServiceOpenFlag);
        ReportAll(11, 0, ServiceOpenStatus);
        return;
    case 0x1008:
        // Reports every node again with code 40, as a new link does.
        for (TSimNode& node : Tables.Nodes)
            Report(node, 40);
        return;
    default:
        break;
    }
    // What remains must be byte 2 0x90 with byte 3 0x08 to 0x0B, naming the node in bytes 4 and 5.
    if (p[2] != 0x90 || p[3] < 0x08 || p[3] > 0x0B) {
        FLog.Line(QStringLiteral("unknown command, ignored"));
        return;
    }
    QString error;
    const uint16_t address = uint16_t(p[4] << 8 | p[5]);
    TSimNode* node = Node(address, error);
    if (!node) {
        FLog.Line(error + QStringLiteral(", command ignored"));
        return;
    }
    switch (p[3]) {
    case 0x08: { // open once: the door opens for the relay time
        Report(*node, 41);
        // The lambda captures the address, not the pointer, and looks the node up again, so a node
        // removed during the relay time reports nothing.
        QTimer::singleShot(node->RelayMilliseconds(), this, [this, address] {
            if (TSimNode* n = Tables.FindNode(address))
                Report(*n, 106);
        });
        break;
    }
    case 0x09:
        // The bit stays in the node's status, so every later report of the node carries it until
        // 0x0A clears it.
        node->Status |= ContinuousOpenStatus;
        Report(*node, 42);
        break;
    case 0x0A:
        node->Status &= uint8_t(~ContinuousOpenStatus);
        Report(*node, 73);
        break;
    case 0x0B:
        FLog.Line(QStringLiteral("node %1 acknowledged by the workstation").arg(node->Number()));
        break;
    }
}

void TSimController::HandleNodeCommand(const TZEPPacket& p)
{
    const uint16_t address = uint16_t(p[4] << 8 | p[5]);
    QString error;
    TSimNode* node = Node(address, error);
    // The node is looked up once before the branches so both can log the same reason; for options,
    // byte 6 is the index and byte 7 the value.
    if (p[1] == 0x00 && p[2] == 0x98 && p[3] == 0x08) {
        if (node)
            node->Options[p[6]] = p[7];
        else
            FLog.Line(error + QStringLiteral(", option ignored"));
    } else if (p[1] == 0x00 && p[2] == 0x80 && (p[3] == 0x08 || p[3] == 0x09)) {
        // The local card number is 16 bits from bytes 6 and 7; 0x08 adds it and 0x09 removes it.
        const uint16_t card = uint16_t(p[6] << 8 | p[7]);
        if (!node)
            FLog.Line(error + QStringLiteral(", local card ignored"));
        else if (p[3] == 0x08)
            node->LocalCards.insert(card);
        else
            node->LocalCards.remove(card);
    } else {
        FLog.Line(QStringLiteral("unknown node command, ignored"));
    }
}

// ---- node reports ----

TSimNode* TSimController::Node(uint16_t address, QString& error)
{
    TSimNode* node = Tables.FindNode(address);
    if (!node)
        error = QStringLiteral("node %1 is not on the bus").arg(address, 4, 16, QLatin1Char('0'));
    return node;
}

void TSimController::Report(TSimNode& node, uint8_t code)
{
    // Layout: type 0x44, byte 2 the code, bytes 3 and 4 the address, byte 5 status, byte 6
    // software, byte 7 type; it goes out at once, not through the event stack.
    TZEPPacket packet{0x44, 0x00, code};
    PutNode(packet, 3, node.Address);
    packet[5] = node.Status;
    packet[6] = uint8_t(node.Software);
    packet[7] = uint8_t(node.Type);
    SendNow(packet);
}

void TSimController::ReportAll(uint8_t code, uint8_t setStatus, uint8_t clearStatus)
{
    for (TSimNode& node : Tables.Nodes) {
        // Setting comes before clearing, so a bit named in both ends cleared.
        node.Status = uint8_t((node.Status | setStatus) & ~clearStatus);
        Report(node, code);
    }
}

void TSimController::FollowOpenProfiles()
{
    const QDateTime now = Now();
    for (TSimNode& node : Tables.Nodes) {
        // Profile 0 means none; a report goes only when the state changes, so a window gives one
        // 43 at its start and one 72 at its end, though the check runs every second.
        const int profile = node.TimedOpenProfile();
        const bool open = profile != 0 && Tables.ProfileActive(true, profile, now);
        if (open == bool(node.Status & TimedOpenStatus))
            continue;
        node.Status = uint8_t(open ? node.Status | TimedOpenStatus : node.Status & ~TimedOpenStatus);
        Report(node, open ? 43 : 72);
    }
}

void TSimController::AddNode(uint16_t node, int type, int software)
{
    Report(Tables.AddNode(node, type, software), 40);
}

bool TSimController::NodeReport(uint16_t address, uint8_t code, QString& error)
{
    TSimNode* node = Node(address, error);
    if (node)
        Report(*node, code);
    return node;
}

// ---- events ----

void TSimController::PushEvent(TZEPPacket first, uint8_t secondType, const QDateTime& now)
{
    // Cycles through 1..255 and never 0: from the initial 0 it becomes 1, and from 255 it becomes
    // 255 % 255 + 1 = 1.
    FPairing = uint8_t(FPairing % 255 + 1); // 1..255: a completed event leaves 0 behind at the workstation
    // Byte 7 of the first packet and byte 1 of the second carry the same number, which ties the
    // two halves of one event together.
    first[7] = FPairing;
    // The second packet stamps hour, minute, day, month and year less 2000 from the time passed
    // in, which Burst may set apart from the clock; no seconds are sent.
    const TZEPPacket second{secondType,
                            FPairing,
                            IntToBcd(now.time().hour()),
                            IntToBcd(now.time().minute()),
                            IntToBcd(now.date().day()),
                            IntToBcd(now.date().month()),
                            IntToBcd(now.date().year() - 2000),
                            0};
    FStack.push_back({first, second});
    Pump();
}

void TSimController::Pump()
{
    // Only one event is ever in flight; unlinked, events just stay on the stack until LinkUp pumps
    // again.
    if (FInFlight != 0 || FStack.empty() || !IsLinked())
        return;
    FInFlight = 1;
    SendNow(FStack.front().First);
    FResendTimer.start();
}

void TSimController::Acknowledged()
{
    // With CutAfterAcknowledgement(2) the second acknowledgement cuts the link before the event is
    // popped, so after Plug, LinkUp sends that event again from its first packet.
    if (FCutAfter != 0 && FInFlight == FCutAfter) {
        FLog.Line(QStringLiteral("link cut at the acknowledgement of packet %1").arg(FCutAfter));
        FCutAfter = 0;
        FInFlight = 0;
        FResendTimer.stop();
        Unplug();
        return;
    }
    // First packet acknowledged: the second of the same event follows, with a fresh resend timer.
    if (FInFlight == 1) {
        FInFlight = 2;
        SendNow(FStack.front().Second);
        FResendTimer.start();
    } else if (FInFlight == 2) {
        // Both packets acknowledged: the event leaves the stack and the next one, if any, starts
        // at once.
        FInFlight = 0;
        FResendTimer.stop();
        FStack.pop_front();
        if (FStack.empty())
            emit StackEmpty();
        Pump();
    } else {
        FLog.Line(QStringLiteral("acknowledgement without a packet waiting for it"));
    }
}

void TSimController::ResendDue()
{
    // A timeout that comes after a clear, an unlink or a completed event only resets the state; a
    // new link starts over through LinkUp anyway.
    if (FStack.empty() || !IsLinked() || FInFlight == 0) {
        FInFlight = 0;
        return;
    }
    // Only the unacknowledged packet goes again: a workstation that is merely slow then meets
    // a second packet whose message it already completed, and drops it instead of storing the
    // event twice. A new link starts over with the first packet (see LinkUp).
    FLog.Line(QStringLiteral("no acknowledgement, packet sent again (%1 event(s) waiting)").arg(FStack.size()));
    SendNow(FInFlight == 1 ? FStack.front().First : FStack.front().Second);
    FResendTimer.start();
}

void TSimController::ClearStack()
{
    // StackEmpty is emitted even when the stack was already empty.
    FStack.clear();
    FInFlight = 0;
    FResendTimer.stop();
    emit StackEmpty();
}

bool TSimController::Present(uint32_t card, uint16_t address, bool out, QString& error)
{
    TSimNode* node = Node(address, error);
    if (!node)
        return false;
    // The decision uses the simulated clock, and its Flags(out) gives the first packet's type byte
    // for that direction.
    const TSimDecision decision = Tables.Decide(card, *node, out, Now());
    FLog.Line(QStringLiteral("card %1 %2 at node %3: %4")
                  .arg(CardText(card), out ? QStringLiteral("out") : QStringLiteral("in"), node->Number(), decision.Text()));
    // First packet: card in bytes 1 to 4, node in bytes 5 and 6, and PushEvent fills the pairing
    // number into byte 7.
    TZEPPacket first{decision.Flags(out)};
    PutCard(first, 1, card);
    PutNode(first, 5, address);
    PushEvent(first, 0x3F);
    return true;
}

void TSimController::Enrol(uint32_t card)
{
    // A single packet without acknowledgement, so it is lost when no workstation is linked.
    TZEPPacket packet{0x42};
    PutCard(packet, 1, card);
    SendNow(packet);
}

bool TSimController::Fire(uint16_t address, bool reset, QString& error)
{
    if (!Node(address, error))
        return false;
    // Byte 1 is 9 for a reset and 8 for an alarm; the node goes in bytes 5 and 6, and the card
    // bytes stay 0.
    TZEPPacket first{0x01, uint8_t(reset ? 9 : 8)};
    PutNode(first, 5, address);
    PushEvent(first, 0x3F);
    if (reset) {
        FStatusFlags &= uint8_t(~(FireAlarmFlag | FireOpenFlag));
        ReportAll(9, 0, FireOpenStatus);
    } else {
        FStatusFlags |= FireAlarmFlag;
        ReportAll(8, FireOpenStatus, 0);
    }
    return true;
}

bool TSimController::Doorbell(uint16_t address, QString& error)
{
    return NodeReport(address, 136, error);
}

bool TSimController::Contact(uint16_t address, QString& error)
{
    // For an unknown node neither the 105 report nor the 0x9B event is sent.
    if (!NodeReport(address, 105, error))
        return false;
    TZEPPacket first{0x9B};
    PutNode(first, 5, address);
    PushEvent(first, 0x3F);
    return true;
}

bool TSimController::Door(uint16_t address, bool open, QString& error)
{
    return NodeReport(address, open ? 41 : 106, error);
}

bool TSimController::Pay(uint32_t card, uint16_t address, int cents, QString& error)
{
    if (!Node(address, error))
        return false;
    TSimCard* entry = Tables.FindCard(card);
    if (!entry) {
        error = QStringLiteral("card %1 is not in the card table, it cannot pay").arg(CardText(card));
        return false;
    }
    // Credit counts hundredths: with 500, paying 150 leaves 350, while paying 600 fails and leaves
    // the credit unchanged.
    if (entry->Credit < cents) {
        error = QStringLiteral("card %1 has %2 hundredths, not enough to pay %3").arg(CardText(card)).arg(entry->Credit).arg(cents);
        return false;
    }
    entry->Credit -= cents;
    TZEPPacket first{0x99};
    PutCard(first, 1, card);
    PutNode(first, 5, address);
    // A payment's second packet has type 0x9A instead of 0x3F.
    PushEvent(first, 0x9A);
    return true;
}

bool TSimController::Burst(int count, uint16_t address, int stepSeconds, QString& error)
{
    TSimNode* node = Node(address, error);
    if (!node)
        return false;
    std::vector<uint32_t> cards;
    // Cards are taken in the iteration order of Tables.Cards, by their key.
    for (const auto& entry : Tables.Cards)
        cards.push_back(entry.first);
    const QDateTime start = Now();
    for (int i = 0; i < count; ++i) {
        // With 3 cards and count 7: events 0 to 2 are the three cards in, 3 to 5 the same cards
        // out, 6 the first card in again; with an empty table, each event gets its own card from
        // 0x0B000000 up, alternating in and out.
        const uint32_t card = cards.empty() ? uint32_t(0x0B000000 + i) : cards[size_t(i) % cards.size()];
        const bool out = (i / std::max<size_t>(cards.size(), 1)) % 2 == 1;
        // With a positive step, times are spaced from the start and may lie ahead of the clock;
        // otherwise each event takes the current time.
        const QDateTime when = stepSeconds > 0 ? start.addSecs(qint64(i) * stepSeconds) : Now();
        // The decision is made at that event's time, so time profiles are judged as of then.
        const TSimDecision decision = Tables.Decide(card, *node, out, when);
        TZEPPacket first{decision.Flags(out)};
        PutCard(first, 1, card);
        PutNode(first, 5, address);
        // All events are queued at once; each PushEvent calls Pump, but only the first sends, and
        // the rest wait for the acknowledgements.
        PushEvent(first, 0x3F, when);
    }
    FLog.Line(QStringLiteral("burst of %1 events at node %2").arg(count).arg(node->Number()));
    return true;
}

QStringList TSimController::DumpState() const
{
    // The status flags appear as two hex digits, such as 05 for fire open plus service open.
    return {QStringLiteral("clock %1").arg(Now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
            QStringLiteral("model %1 firmware %2.%3 status %4").arg(FModel).arg(FFirmwareMajor).arg(FFirmwareMinor).arg(FStatusFlags, 2, 16, QLatin1Char('0')),
            QStringLiteral("linked %1 pending %2").arg(IsLinked() ? QStringLiteral("yes") : QStringLiteral("no")).arg(FStack.size())};
}
