#pragma once
#include "link/policyrecords.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <cstdint>
#include <map>
#include <vector>

// One card of the controller's card table, as the workstation uploaded it.
struct TSimCard {
    uint32_t Number = 0;
    uint8_t AccessGroup = 0; // 0 until properties arrive
    uint8_t ValidD1 = 0;     // the two packed valid-until bytes as received
    uint8_t ValidD2 = 0;
    int Credit = 0;          // hundredths
};

// Node status bits.
constexpr uint8_t TimedOpenStatus = 0x01;
constexpr uint8_t FireOpenStatus = 0x02;
constexpr uint8_t ServiceOpenStatus = 0x04;
constexpr uint8_t ContinuousOpenStatus = 0x20;

// One node on the controller's bus, with the option bytes the workstation downloaded, by
// option index (index 3 is the node group).
struct TSimNode {
    uint16_t Address = 0;
    int Type = 2;     // hardware version
    int Software = 1; // software version
    uint8_t Status = 0;
    std::array<uint8_t, 256> Options{};
    QSet<uint16_t> LocalCards; // the last two bytes of each card

    QString Number() const { return QStringLiteral("%1").arg(Address, 4, 16, QLatin1Char('0')); }
    int NodeGroup() const { return Options[3]; }
    bool AllowsLocalKeys() const { return Options[2] & 0x08; }
    int TimedOpenProfile() const; // 0 = none, else the profile's position (lowest set bit of option 5)
    int AntiPassbackSeconds() const { return (Options[7] * 256 + Options[8]) * 2; }
    int RelayMilliseconds() const { return (Options[4] ? Options[4] : 4) * 250; }
};

// What the controller decided for a card presented at a node.
struct TSimDecision {
    enum TKind { Refused, Granted, Local };
    TKind Kind = Refused;
    int Reason = 0; // for Refused: 1 not in database, 2 invalid group, 3 out of date,
                    // 4 access profile not active, 5 anti-passback active
    // The event flags of the first packet (also its type).
    uint8_t Flags(bool out) const;
    QString Text() const;
};

// The valid-until date of a card from its two packed bytes. Only the low five bits of the
// year's BCD byte travel, so the year is known modulo 20: the controller takes the year of
// that kind that lies within 15 years before and 5 years after its own clock (a limit far
// in the future reads as already past: the card is refused rather than let in).
struct TSimValidUntil {
    bool Limited = false; // false: no limit
    QDate Date;           // invalid when the bytes name no real day (the card counts as out of date)
};
TSimValidUntil DecodeValidUntil(uint8_t d1, uint8_t d2, int clockYear);

// The controller's memory: card table, access groups with rules, access and timed-open
// profiles, nodes with their options and local cards, credits, and the anti-passback table;
// and the access decision made from them.
class TSimTables {
public:
    explicit TSimTables(int modelIndex = 0);

    int ModelIndex = 0;
    std::map<uint32_t, TSimCard> Cards;
    std::vector<TSimNode> Nodes; // in bus order
    QMap<int, QVector<TAccessGroupRule>> Rules; // by AGID, slots 1..20 at 0..19; NGID 0 = empty slot
    QMap<int, QVector<std::array<uint8_t, 5>>> AccessProfiles; // by position, windows 1..7
    QMap<int, QVector<std::array<uint8_t, 5>>> OpenProfiles;   // by position, windows 1..7
    struct TPassage {
        bool In = true;
        QDateTime When;
    };
    QHash<uint32_t, TPassage> AntiPassback;

    bool AddCard(uint32_t card); // false when the table is full
    bool DeleteCard(uint32_t card);
    TSimCard* FindCard(uint32_t card);
    TSimNode* FindNode(uint16_t address);
    TSimNode& AddNode(uint16_t address, int type, int software);

    // False when the group, the rule number or the profile position lies beyond the model's capacity.
    bool SetRule(const TAccessGroupRule& rule, int number);
    bool SetWindow(bool openProfile, int position, int number, const std::array<uint8_t, 5>& window);

    // Whether one of the profile's windows holds the moment; windows that end before they
    // start run on into the next day.
    bool ProfileActive(bool openProfile, int position, const QDateTime& now) const;

    // Decides for a card presented at a node and, when it may pass, records the passage for
    // anti-passback.
    TSimDecision Decide(uint32_t card, TSimNode& node, bool out, const QDateTime& now);

    QStringList DumpCards(int clockYear) const;
    QStringList DumpRules() const;
    QStringList DumpNodes() const;

private:
    const TAccessGroupRule* RuleFor(int accessGroup, int nodeGroup) const;
};

// Text forms used by the script and the dumps.
QString CardText(uint32_t card);
bool ParseCard(const QString& text, uint32_t& card);
bool ParseNodeNumber(const QString& text, uint16_t& address);
QString WindowText(const std::array<uint8_t, 5>& window);
