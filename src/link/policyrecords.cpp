/*
 * Turns the controller's access-policy records into the texts the views show and the bytes that
 * are uploaded. Option bits and day masks become column texts. Profile data is cut into
 * fixed-length time windows, which are parsed or rebuilt. Rule references, counted from 1, are
 * looked up in the loaded lists.
 */
#include "policyrecords.h"

#include "linkinput.h"

#include "common/translation.h"

QString RuleOptionsText(uint8_t options)
{
    const QString noOut = Tr("No out res.");
    QString text = QStringLiteral("-");
    if (options & AGOption::NoOutRestriction)
        text = noOut;
    // The anti-passback detail bits count only when AntiPassback is set, so options 0x02 alone
    // give "-", and 0x0B gives "No out res.,APB (Absolute)".
    if (options & AGOption::AntiPassback) {
        text = (options & AGOption::NoOutRestriction) ? noOut + QLatin1Char(',') + Tr("APB") : Tr("APB");
        const bool absolute = options & AGOption::AntiPassbackAbsolute;
        const bool apbNoOut = options & AGOption::AntiPassbackNoOut;
        if (absolute || apbNoOut) {
            text += QStringLiteral(" (");
            if (absolute)
                text += Tr("Absolute");
            if (absolute && apbNoOut)
                text += QLatin1Char(',');
            if (apbNoOut)
                text += noOut;
            text += QLatin1Char(')');
        }
    }
    return text;
}

QString DayMaskText(int mask)
{
    // Any mask of 0x7F or more reads as all days.
    if (mask >= DayMask::AllDays)
        return Tr("All days");
    static const char* const days[7] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    QStringList parts;
    int covered = 0;
    // Week days take precedence over the weekend; a mask holding both is at least 0x7F and was
    // returned above. 0x61 gives "Weekend,Monday", and a mask of 0 gives an empty text.
    if ((mask & DayMask::WeekDays) == DayMask::WeekDays) {
        parts << Tr("Week days");
        covered = DayMask::WeekDays;
    } else if ((mask & DayMask::Weekend) == DayMask::Weekend) {
        parts << Tr("Weekend");
        covered = DayMask::Weekend;
    }
    for (int day = 0; day < 7; ++day)
        if ((mask & (1 << day)) && !(covered & (1 << day)))
            parts << Tr(days[day]);
    return parts.join(QLatin1Char(','));
}

QStringList ProfileWindows(const QString& profileData, int maxWindows)
{
    // Integer division drops a trailing partial window: 25 characters give two windows.
    int count = int(profileData.size()) / TimeWindowLength;
    if (maxWindows >= 0 && count > maxWindows)
        count = maxWindows;
    QStringList windows;
    for (int i = 0; i < count; ++i)
        windows << profileData.mid(i * TimeWindowLength, TimeWindowLength);
    return windows;
}

TTimeWindow ParseTimeWindow(const QString& window)
{
    TTimeWindow parts;
    parts.From = window.left(4);
    parts.To = window.mid(4, 4);
    bool ok = false;
    // Characters 8 and 9 hold the mask. From and To are taken unchecked, so a short window gives
    // shorter or empty parts.
    parts.Days = window.mid(8, 2).toInt(&ok, 16);
    if (!ok)
        parts.Days = 0;
    return parts;
}

QString TimeWindowText(const TTimeWindow& window)
{
    // Only the low byte of Days is written, so the text stays 10 characters long when From and To
    // have four characters each.
    return window.From + window.To + QString::asprintf("%02X", unsigned(window.Days & 0xFF));
}

bool TimeWindowBytes(const QString& window, std::array<uint8_t, 5>& bytes, QString& error)
{
    // A short window fails on an empty pair, and error then holds HexByte's conversion message.
    for (int i = 0; i < 5; ++i)
        if (!HexByte(window.mid(i * 2, 2), bytes[size_t(i)], error))
            return false;
    return true;
}

const TNodeGroup* RuleNodeGroup(const QVector<TNodeGroup>& groups, int ngid)
{
    // Position 1 is the first element; positions of 0, below 0 or beyond the list give null.
    return ngid >= 1 && ngid <= groups.size() ? &groups[ngid - 1] : nullptr;
}

const TTimeProfile* RuleAccessProfile(const QVector<TTimeProfile>& profiles, int profileId)
{
    return profileId >= 1 && profileId <= profiles.size() ? &profiles[profileId - 1] : nullptr;
}

QString RuleProfileText(const QVector<TTimeProfile>& profiles, int profileId)
{
    if (profileId <= 0)
        return Tr("Always");
    const TTimeProfile* profile = RuleAccessProfile(profiles, profileId);
    return profile ? profile->ProfileName : QStringLiteral("(%1)").arg(profileId);
}

QString RuleNodeGroupText(const QVector<TNodeGroup>& groups, int ngid)
{
    // A node group of 0 or less shows as the number itself, for example "0", not as a missing
    // position in brackets.
    if (ngid <= 0)
        return QString::number(ngid);
    const TNodeGroup* group = RuleNodeGroup(groups, ngid);
    return group ? group->NGName : QStringLiteral("(%1)").arg(ngid);
}
