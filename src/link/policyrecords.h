#pragma once
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <cstdint>

// The access-policy records the controller keeps in its own memory, as the workstation holds
// and edits them.

struct TNodeGroup {
    int NGID = 0;
    QString NGName; // at most 20 characters
};

// One rule of an access group. NGID and ProfileID are positions, counted from 1, in the
// controller model's NodeGroups and AccessProfiles; ProfileID 0 means "Always".
struct TAccessGroupRule {
    int AGID = 0;
    int NGID = 0;
    int ProfileID = 0;
    uint8_t AGOptions1 = 0;
    uint8_t AGOptions2 = 0; // AGOptions2 to 4 are held and stored, never shown or uploaded
    uint8_t AGOptions3 = 0;
    uint8_t AGOptions4 = 0;
};

struct TAccessGroup {
    int AGID = 0;
    QString AGName;
    QVector<TAccessGroupRule> Rules;
};

// An access profile or a timed-open profile: a weekly list of time windows.
struct TTimeProfile {
    int ProfileID = 0;
    QString ProfileName; // at most 20 characters
    QString ProfileData; // 10 characters per window: HHMM start, HHMM end, day mask in hex
};

// AGOptions1 bits.
namespace AGOption {
constexpr uint8_t AntiPassback = 0x01;        // anti-passback on
constexpr uint8_t AntiPassbackAbsolute = 0x02; // only with AntiPassback
constexpr uint8_t AntiPassbackNoOut = 0x04;    // anti-passback without out restriction
constexpr uint8_t NoOutRestriction = 0x08;     // no out restriction on the access profile
} // namespace AGOption

// Day mask bits: bit 0 Monday ... bit 6 Sunday.
namespace DayMask {
constexpr int WeekDays = 0x1F;
constexpr int Weekend = 0x60;
constexpr int AllDays = 0x7F;
} // namespace DayMask

// The "Options" column text of a rule ("-", "No out res.", "APB (Absolute,No out res.)", ...).
QString RuleOptionsText(uint8_t options);
// The "Days" column text of a day mask ("Week days", "Weekend,Monday", "All days", ...).
QString DayMaskText(int mask);

constexpr int TimeWindowLength = 10;

// One time window of ProfileData.
struct TTimeWindow {
    QString From; // HHMM
    QString To;   // HHMM
    int Days = 0; // day mask
};

// The whole windows of ProfileData, at most maxWindows of them (all when negative);
// characters after the last whole window are ignored.
QStringList ProfileWindows(const QString& profileData, int maxWindows = -1);
// A window's parts; a day mask that is not hexadecimal reads 0.
TTimeWindow ParseTimeWindow(const QString& window);
// The stored form of a window: From and To as four digits each, the mask as two uppercase hex digits.
QString TimeWindowText(const TTimeWindow& window);
// The uploaded form: the five character pairs read as hexadecimal bytes, so 08:00 travels as
// 08 00 (BCD) and the day mask as a plain bit byte. False, with the operator text in error,
// when a pair is not hexadecimal.
bool TimeWindowBytes(const QString& window, std::array<uint8_t, 5>& bytes, QString& error);

// The node group or access profile a rule refers to by position; null for "Always"
// (ProfileID 0) and for positions beyond the loaded list.
const TNodeGroup* RuleNodeGroup(const QVector<TNodeGroup>& groups, int ngid);
const TTimeProfile* RuleAccessProfile(const QVector<TTimeProfile>& profiles, int profileId);
// What a view shows for a rule's profile: "Always" (0 or less), the profile's name, or, for a
// position beyond the loaded list, the position in brackets ("(27)"). For a rule's node group:
// its name, the number itself when 0 or less (no group), or the position in brackets.
QString RuleProfileText(const QVector<TTimeProfile>& profiles, int profileId);
QString RuleNodeGroupText(const QVector<TNodeGroup>& groups, int ngid);
