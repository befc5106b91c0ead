/*
 * Holds the simulated controller's tables and makes its access decisions. Cards sit in a map keyed
 * by number and nodes in a vector in bus order. Rules and profile windows sit in maps keyed by
 * group or position, with each vector sized to the model's capacity. Decide ties these together:
 * it finds the card, finds the rule through RuleFor, checks the date through DecodeValidUntil and
 * the profile through ProfileActive, then checks the anti-passback table and records the passage.
 * The dump and parse functions turn the tables and the script's card and node numbers into text
 * and back.
 */
#include "simtables.h"

#include "common/functionlib.h"
#include "link/linkinput.h"
#include "link/zepserver.h"

// The lowest set bit wins: for example, option 5 = 0x0C has bits 2 and 3 set, so the result is 3.
int TSimNode::TimedOpenProfile() const
{
    for (int bit = 0; bit < 8; ++bit)
        if (Options[5] & (1 << bit))
            return bit + 1;
    return 0;
}

uint8_t TSimDecision::Flags(bool out) const
{
    uint8_t flags = 0;
    // Refusals map reason 1..5 to 0x00..0x04: reason 2 gives 0x01, reason 5 gives 0x04. The out
    // bit 0x10 is added afterwards, so "invalid group, out" (0x11) needs no extra bit.
    switch (Kind) {
    case Local:
        flags = 0x08;
        break;
    case Granted:
        flags = 0x05;
        break;
    case Refused:
        flags = uint8_t(Reason - 1);
        break;
    }
    if (out)
        flags |= 0x10;
    // Type 1 is a fire message: "invalid group, in" takes bit 5 along, which means nothing
    // to the receiver, so that the packet stays an access event.
    if (flags == 0x01)
        flags |= 0x20;
    return flags;
}

QString TSimDecision::Text() const
{
    static const char* const reasons[] = {"", "not in database", "invalid group", "out of date",
                                          "access profile not active", "anti-passback active"};
    switch (Kind) {
    case Local:
        return QStringLiteral("local");
    case Granted:
        return QStringLiteral("granted");
    case Refused:
        break;
    }
    // A reason outside 1..5 picks the empty text at index 0.
    return QStringLiteral("refused (%1 %2)").arg(Reason).arg(QLatin1String(reasons[Reason >= 1 && Reason <= 5 ? Reason : 0]));
}

TSimValidUntil DecodeValidUntil(uint8_t d1, uint8_t d2, int clockYear)
{
    TSimValidUntil result;
    // Both bytes zero means no limit, and Date stays invalid.
    if (d1 == 0 && d2 == 0)
        return result;
    result.Limited = true;
    // Bits 6–7 of d1 become year bits 3–4 and bits 5–7 of d2 become bits 0–2. Bit 4 is the low bit
    // of the tens digit and bits 0–3 are the units digit.
    const uint8_t yearBits = uint8_t(((d1 >> 3) & 0x18) | (d2 >> 5));
    const int day = BcdToInt(d1 & 0x3F);
    const int month = BcdToInt(d2 & 0x1F);
    const int units = yearBits & 0x0F;
    if (units > 9)
        return result; // not a BCD year: no real day
    const int yearMod20 = (yearBits & 0x10 ? 10 : 0) + units;
    // Picks the year in clockYear-15 .. clockYear+4 that matches modulo 20. Example: clockYear
    // 2030 and yearMod20 5 give 2015 + ((5-2015)%20+20)%20 = 2015 + 10 = 2025. The double modulo
    // keeps the C++ remainder non-negative.
    int year = clockYear - 15;
    year += ((yearMod20 - year) % 20 + 20) % 20;
    // A month or day that names no real date leaves Date invalid, which Decide treats as out of
    // date.
    result.Date = QDate(year, month, day);
    return result;
}

TSimTables::TSimTables(int modelIndex)
    : ModelIndex(modelIndex)
{
}

bool TSimTables::AddCard(uint32_t card)
{
    // A card already present returns true without using capacity, so adding a duplicate is
    // harmless.
    if (Cards.count(card))
        return true;
    if (int(Cards.size()) >= CapacityLimits[ModelIndex].CardHolders)
        return false;
    // operator[] creates a default card: group 0, no limit, no credit.
    Cards[card].Number = card;
    return true;
}

bool TSimTables::DeleteCard(uint32_t card)
{
    // The card's anti-passback record is dropped too, so a card that is added again starts with no
    // last passage.
    AntiPassback.remove(card);
    return Cards.erase(card) > 0;
}

TSimCard* TSimTables::FindCard(uint32_t card)
{
    const auto it = Cards.find(card);
    return it == Cards.end() ? nullptr : &it->second;
}

TSimNode* TSimTables::FindNode(uint16_t address)
{
    for (TSimNode& node : Nodes)
        if (node.Address == address)
            return &node;
    return nullptr;
}

// An existing node keeps its options and local cards; only its versions change. push_back can
// invalidate node pointers handed out earlier.
TSimNode& TSimTables::AddNode(uint16_t address, int type, int software)
{
    TSimNode* node = FindNode(address);
    if (!node) {
        Nodes.push_back({});
        node = &Nodes.back();
        node->Address = address;
    }
    node->Type = type;
    node->Software = software;
    return *node;
}

bool TSimTables::SetRule(const TAccessGroupRule& rule, int number)
{
    const TCapacityLimits& limits = CapacityLimits[ModelIndex];
    if (rule.AGID < 1 || rule.AGID > limits.AccessGroups || number < 1 || number > limits.RulesPerAccessGroup)
        return false;
    QVector<TAccessGroupRule>& rules = Rules[rule.AGID];
    // Every group's vector always has the model's full number of slots; slots that were never set
    // keep NGID 0, which marks them empty.
    rules.resize(limits.RulesPerAccessGroup);
    rules[number - 1] = rule;
    return true;
}

bool TSimTables::SetWindow(bool openProfile, int position, int number, const std::array<uint8_t, 5>& window)
{
    const TCapacityLimits& limits = CapacityLimits[ModelIndex];
    const int profiles = openProfile ? limits.OpenProfiles : limits.AccessProfiles;
    const int windows = openProfile ? limits.WindowsPerOpenProfile : limits.WindowsPerAccessProfile;
    if (position < 1 || position > profiles || number < 1 || number > windows)
        return false;
    QVector<std::array<uint8_t, 5>>& list = (openProfile ? OpenProfiles : AccessProfiles)[position];
    list.resize(windows);
    list[number - 1] = window;
    return true;
}

bool TSimTables::ProfileActive(bool openProfile, int position, const QDateTime& now) const
{
    const auto& profiles = openProfile ? OpenProfiles : AccessProfiles;
    const auto it = profiles.find(position);
    if (it == profiles.end())
        return false;
    // Windows hold BCD hour and minute; both ends count as inside.
    const int minute = now.time().hour() * 60 + now.time().minute();
    const int today = 1 << (now.date().dayOfWeek() - 1);                   // bit 0 Monday
    // This is yesterday's bit: Monday (1) gives (1+5)%7 = 6, Sunday's bit. Example: window
    // 22:00–06:00 with Monday's bit matches Tuesday 05:00 (300 ≤ 360).
    const int yesterday = 1 << ((now.date().dayOfWeek() + 5) % 7);
    for (const std::array<uint8_t, 5>& w : *it) {
        const int start = BcdToInt(w[0]) * 60 + BcdToInt(w[1]);
        const int end = BcdToInt(w[2]) * 60 + BcdToInt(w[3]);
        const int days = w[4];
        if (start <= end) {
            if ((days & today) && minute >= start && minute <= end)
                return true;
        } else if (((days & today) && minute >= start) || ((days & yesterday) && minute <= end)) {
            return true;
        }
    }
    return false;
}

const TAccessGroupRule* TSimTables::RuleFor(int accessGroup, int nodeGroup) const
{
    const auto it = Rules.find(accessGroup);
    // Node group 0 means the node has no group. Without this check it would match the empty slots,
    // whose NGID is also 0.
    if (it == Rules.end() || nodeGroup == 0)
        return nullptr;
    // The first slot with the node's group wins.
    for (const TAccessGroupRule& rule : *it)
        if (rule.NGID == nodeGroup)
            return &rule;
    return nullptr;
}

TSimDecision TSimTables::Decide(uint32_t card, TSimNode& node, bool out, const QDateTime& now)
{
    TSimDecision decision;
    const TSimCard* entry = FindCard(card);
    const auto refuse = [&decision](int reason) {
        decision.Kind = TSimDecision::Refused;
        decision.Reason = reason;
        return decision;
    };
    // A local key skips every check below but is still recorded for anti-passback at the end.
    if (node.AllowsLocalKeys() && node.LocalCards.contains(uint16_t(card & 0xFFFF))) {
        decision.Kind = TSimDecision::Local;
    } else {
        // The checks run in reason order, and the first failing check decides.
        if (!entry)
            return refuse(1);
        const TAccessGroupRule* rule = RuleFor(entry->AccessGroup, node.NodeGroup());
        if (!rule)
            return refuse(2);
        const TSimValidUntil valid = DecodeValidUntil(entry->ValidD1, entry->ValidD2, now.date().year());
        if (valid.Limited && (!valid.Date.isValid() || now.date() > valid.Date))
            return refuse(3);
        // With NoOutRestriction set, leaving ignores the access profile.
        const bool profileApplies = !(out && (rule->AGOptions1 & AGOption::NoOutRestriction));
        if (rule->ProfileID != 0 && profileApplies && !ProfileActive(false, rule->ProfileID, now))
            return refuse(4);
        if (rule->AGOptions1 & AGOption::AntiPassback) {
            const bool outFree = out && (rule->AGOptions1 & AGOption::AntiPassbackNoOut);
            const auto last = AntiPassback.constFind(card);
            // The card is refused only when its last passage went the same way as this one (in
            // after in, or out after out). A card with no record passes.
            if (!outFree && last != AntiPassback.cend() && last->In == !out) {
                const int seconds = node.AntiPassbackSeconds();
                // Even a repeat passage is allowed once the node's anti-passback time has elapsed,
                // unless the rule makes it absolute. A time of zero never expires.
                const bool timedOut = !(rule->AGOptions1 & AGOption::AntiPassbackAbsolute) && seconds > 0 &&
                                      last->When.secsTo(now) >= seconds;
                if (!timedOut)
                    return refuse(5);
            }
        }
        decision.Kind = TSimDecision::Granted;
    }
    // Only passing cards reach this line, because refusals return early.
    AntiPassback[card] = {!out, now};
    return decision;
}

QStringList TSimTables::DumpCards(int clockYear) const
{
    QStringList lines;
    // Cards come out in ascending number order from the map. The until field reads "-" for no
    // limit or "invalid" for an impossible date.
    for (const auto& [number, card] : Cards) {
        const TSimValidUntil valid = DecodeValidUntil(card.ValidD1, card.ValidD2, clockYear);
        const QString until = !valid.Limited        ? QStringLiteral("-")
                              : valid.Date.isValid() ? valid.Date.toString(Qt::ISODate)
                                                     : QStringLiteral("invalid");
        lines << QStringLiteral("card %1 group %2 until %3 credit %4")
                     .arg(CardText(number))
                     .arg(card.AccessGroup)
                     .arg(until)
                     .arg(card.Credit);
    }
    return lines;
}

QStringList TSimTables::DumpRules() const
{
    QStringList lines;
    for (auto it = Rules.cbegin(); it != Rules.cend(); ++it)
        for (int k = 0; k < it->size(); ++k) {
            const TAccessGroupRule& rule = (*it)[k];
            // Empty slots (NGID 0) are skipped. Options print as two hex digits.
            if (rule.NGID != 0)
                lines << QStringLiteral("rule %1 %2 nodegroup %3 profile %4 options %5")
                             .arg(it.key())
                             .arg(k + 1)
                             .arg(rule.NGID)
                             .arg(rule.ProfileID)
                             .arg(rule.AGOptions1, 2, 16, QLatin1Char('0'));
        }
    for (const bool open : {false, true}) {
        const auto& profiles = open ? OpenProfiles : AccessProfiles;
        for (auto it = profiles.cbegin(); it != profiles.cend(); ++it) {
            QString data;
            for (const std::array<uint8_t, 5>& window : *it)
                if (window != std::array<uint8_t, 5>{})
                    data += WindowText(window);
            if (!data.isEmpty())
                lines << QStringLiteral("%1 %2 %3").arg(open ? QStringLiteral("openprofile") : QStringLiteral("profile")).arg(it.key()).arg(data);
        }
    }
    return lines;
}

QStringList TSimTables::DumpNodes() const
{
    QStringList lines;
    for (const TSimNode& node : Nodes) {
        QStringList options;
        for (int i = 0; i < 256; ++i)
            if (node.Options[size_t(i)])
                options << QStringLiteral("%1=%2").arg(i).arg(node.Options[size_t(i)]);
        QStringList local;
        for (const uint16_t c : node.LocalCards)
            local << QStringLiteral("%1").arg(c, 4, 16, QLatin1Char('0'));
        // Sorted because QSet has no fixed order, so dumps of equal tables compare equal.
        local.sort();
        lines << QStringLiteral("node %1 type %2 software %3 status %4 options %5 local %6")
                     .arg(node.Number())
                     .arg(node.Type)
                     .arg(node.Software)
                     .arg(node.Status, 2, 16, QLatin1Char('0'))
                     .arg(options.isEmpty() ? QStringLiteral("-") : options.join(QLatin1Char(',')))
                     .arg(local.isEmpty() ? QStringLiteral("-") : local.join(QLatin1Char(',')));
    }
    return lines;
}

QString CardText(uint32_t card)
{
    return QStringLiteral("%1").arg(card, 8, 16, QLatin1Char('0'));
}

bool ParseCard(const QString& text, uint32_t& card)
{
    std::array<uint8_t, 4> bytes{};
    QString error;
    if (!CardNumberToBytes(text, bytes, error))
        return false;
    // The four bytes are assembled big-endian, the first byte being the most significant.
    card = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    return true;
}

bool ParseNodeNumber(const QString& text, uint16_t& address)
{
    TNodeNumberBytes bytes;
    QString error;
    // Only the exact four-character form is accepted.
    if (text.size() != 4 || !NodeNumberToBytes(text, bytes, error))
        return false;
    address = uint16_t(bytes.N1 << 8 | bytes.N2);
    return true;
}

QString WindowText(const std::array<uint8_t, 5>& w)
{
    // Hex output of the BCD bytes reproduces their digits, so 0x22 prints as "22". The days byte
    // prints in uppercase hex.
    return QString::asprintf("%02x%02x%02x%02x%02X", w[0], w[1], w[2], w[3], w[4]);
}
