/*
 * Keeps the workstation's picture of the controller and talks to it in one direction only.
 * HandleStatus takes over a 6C report, setting the versions and the model row, which picks the
 * capacity limits that LoadSettings and the uploads use. LoadSettings fills the policy tables and
 * their Stored copies from the database, and the uploads turn those tables into rule and
 * time-window packets. Commands and uploads hand packets to the link through Send and write a line
 * through LogAction, and both do nothing when their target is null.
 */
#include "zepserver.h"

#include "linkinput.h"
#include "zepconnector.h"

#include "common/translation.h"
#include "common/zepactionlog.h"
#include "db/mydbconnector.h"

#include <memory>

TZEPServer::TZEPServer(TZEPConnector* link, TMyDBConnector* db, TZEPActionLog* actionLog, TOperatorMessages* messages)
    : FLink(link)
    , FDB(db)
    , FActionLog(actionLog)
    , FMessages(messages)
{
    // No report has arrived yet, so this logs the defaults: HW 500.0, FW 1.0.
    LogAction(QStringLiteral("Loaded ZEPServer object, HW: %1.%2, FW: %3.%4")
                  .arg(HardwareMajor)
                  .arg(HardwareMinor)
                  .arg(FirmwareMajor)
                  .arg(FirmwareMinor));
}

const TCapacityLimits& TZEPServer::Limits() const
{
    // Any ModelIndex other than 1 falls back to row 0, so the index never reads outside the
    // two-row table.
    return CapacityLimits[ModelIndex == 1 ? 1 : 0];
}

void TZEPServer::Send(const TZEPPacket& packet)
{
    if (FLink)
        FLink->SendPacket(packet);
}

void TZEPServer::LogAction(const QString& line)
{
    if (FActionLog)
        FActionLog->Log(line);
}

void TZEPServer::HandleStatus(const TZEPPacket& packet)
{
    if (packet[0] == 0x6C) {
        // Byte 1 is scaled by 100, so a report with 5 in byte 1 and 0 in byte 2 reads as 500.0.
        HardwareMajor = packet[1] * 100;
        HardwareMinor = packet[2];
        FirmwareMajor = packet[3];
        FirmwareMinor = packet[4];
        StatusFlags = packet[5];
        StatusByte6 = packet[6];
        StatusByte7 = packet[7];
        // The larger model is told by its firmware: a major above 1 and a minor above 4.
        ModelIndex = (FirmwareMajor > 1 && FirmwareMinor > 4) ? 1 : 0;
        if (OnStatus)
            OnStatus();
    }
    LogAction(QStringLiteral("Updated ZEPServer status: HW:%1.%2, FW: %3.%4")
                  .arg(HardwareMajor)
                  .arg(HardwareMinor)
                  .arg(FirmwareMajor)
                  .arg(FirmwareMinor));
}

// ---- Commands ----------------------------------------------------------------

void TZEPServer::Command(const TZEPPacket& packet, const char* logLine)
{
    Send(packet);
    LogAction(QString::fromLatin1(logLine));
}

void TZEPServer::RequestStatus() { Command({0x6C}, "Requesting ZEP Server status"); }

void TZEPServer::ServiceOpen()
{
    // Each mode change is followed by a status request, so a fresh 6C report can refresh
    // StatusFlags and FireMode.
    Command({0x46, 0x00, 0x08, 0x0A}, "Sent service open command");
    RequestStatus();
}

void TZEPServer::ServiceReset()
{
    Command({0x46, 0x00, 0x08, 0x0B}, "Sent service reset command");
    RequestStatus();
}

void TZEPServer::FireOpen()
{
    Command({0x46, 0x00, 0x08, 0x08}, "Sent fire open command");
    RequestStatus();
}

void TZEPServer::FireReset()
{
    Command({0x46, 0x00, 0x08, 0x09}, "Sent fire reset command");
    RequestStatus();
}

void TZEPServer::PingNodes() { Command({0x46, 0x00, 0x10, 0x08}, "Sent ping nodes command"); }
void TZEPServer::ClearCardHolders() { Command({0x45, 0x01}, "!RESET! - Clearing cardholders"); }
void TZEPServer::ClearMutations() { Command({0x45, 0x02}, "!RESET! - Clearing mutations"); }
void TZEPServer::ClearAttendance() { Command({0x6B}, "Sent clear attendance command"); }
void TZEPServer::ResetAccessGroups() { Command({0x45, 0x03}, "!RESET! - Reset accessgroups"); }
void TZEPServer::ResetAccessProfiles() { Command({0x45, 0x04}, "!RESET! - Reset accessprofiles"); }
void TZEPServer::ResetOpenProfiles() { Command({0x45, 0x05}, "!RESET! - Reset timed-open profiles"); }
void TZEPServer::ResetAntiPassback() { Command({0x4C}, "!RESET! - Reset anti-passback"); }

// ---- Loading -------------------------------------------------------------------

namespace {
// Builds a row-limited SELECT: mysql takes LIMIT at the end, other types take TOP after SELECT;
// for n = 20 that gives "SELECT TOP 20 AGID, AGName FROM AccessGroup ORDER BY AGID ASC".
QString FirstRows(const TMyDBConnector& db, const QString& columns, const QString& rest, int n)
{
    if (db.GetDBType() == QLatin1String("mysql"))
        return QStringLiteral("SELECT ") + columns + rest + QStringLiteral(" LIMIT %1").arg(n);
    return QStringLiteral("SELECT TOP %1 ").arg(n) + columns + rest;
}
} // namespace

bool TZEPServer::ReadProfiles(TMyDBConnector& db, const QString& table, int limit, QVector<TTimeProfile>& profiles)
{
    // Cleared first, so a failed statement leaves an empty list, and a caller that reuses the
    // vector gets no old rows mixed in.
    profiles.clear();
    std::unique_ptr<TMyQuery> query;
    const bool ok = db.Query(FirstRows(db, QStringLiteral("ProfileID, ProfileName, ProfileData"),
                                       QStringLiteral(" FROM ") + table + QStringLiteral(" ORDER BY ProfileID ASC"), limit),
                             query);
    // Names longer than 20 characters are cut to 20; the ID and the data are kept as read.
    if (ok)
        for (query->First(); !query->Eof(); query->Next())
            profiles.append({query->FieldAsInteger(QStringLiteral("ProfileID")),
                             query->FieldAsString(QStringLiteral("ProfileName")).left(20),
                             query->FieldAsString(QStringLiteral("ProfileData"))});
    db.FreeQuery(query);
    return ok;
}

bool TZEPServer::ReadAccessGroups(TMyDBConnector& db, const TCapacityLimits& limits, QVector<TAccessGroup>& groups)
{
    groups.clear();
    std::unique_ptr<TMyQuery> query;
    if (!db.Query(FirstRows(db, QStringLiteral("AGID, AGName"), QStringLiteral(" FROM AccessGroup ORDER BY AGID ASC"),
                            limits.AccessGroups),
                  query))
        return false;
    for (query->First(); !query->Eof(); query->Next())
        groups.append({query->FieldAsInteger(QStringLiteral("AGID")), query->FieldAsString(QStringLiteral("AGName")), {}});
    db.FreeQuery(query);
    bool ok = true;
    for (TAccessGroup& group : groups) {
        std::unique_ptr<TMyQuery> rules;
        // One statement per group, each capped at RulesPerAccessGroup rows; a failing one makes
        // the result false, but the loop goes on with the next group.
        if (db.Query(FirstRows(db, QStringLiteral("AGID, NGID, ProfileID, AGOptions1, AGOptions2, AGOptions3, AGOptions4"),
                               QStringLiteral(" FROM AGRules WHERE AGID = %1").arg(group.AGID), limits.RulesPerAccessGroup),
                     rules)) {
            for (rules->First(); !rules->Eof(); rules->Next())
                group.Rules.append({group.AGID, rules->FieldAsInteger(QStringLiteral("NGID")),
                                    rules->FieldAsInteger(QStringLiteral("ProfileID")),
                                    uint8_t(rules->FieldAsInteger(QStringLiteral("AGOptions1"))),
                                    uint8_t(rules->FieldAsInteger(QStringLiteral("AGOptions2"))),
                                    uint8_t(rules->FieldAsInteger(QStringLiteral("AGOptions3"))),
                                    uint8_t(rules->FieldAsInteger(QStringLiteral("AGOptions4")))});
        } else {
            ok = false;
        }
        db.FreeQuery(rules);
    }
    return ok;
}

void TZEPServer::LoadSettings()
{
    // Without a connected database, or with a type other than access or mysql, the tables keep
    // what they held.
    if (!FDB || !FDB->IsConnected())
        return;
    const QString type = FDB->GetDBType();
    if (type != QLatin1String("access") && type != QLatin1String("mysql"))
        return;
    LogAction(QStringLiteral("Loading ZEPServer settings from database"));
    const TCapacityLimits& limits = Limits();
    std::unique_ptr<TMyQuery> query;

    // NodeGroups is replaced only when its statement succeeds, and it has no Stored copy.
    if (FDB->Query(FirstRows(*FDB, QStringLiteral("NGID, NGName"), QStringLiteral(" FROM NodeGroup ORDER BY NGID ASC"),
                             limits.NodeGroups),
                   query)) {
        NodeGroups.clear();
        for (query->First(); !query->Eof(); query->Next())
            NodeGroups.append({query->FieldAsInteger(QStringLiteral("NGID")),
                               query->FieldAsString(QStringLiteral("NGName")).left(20)});
    }
    FDB->FreeQuery(query);

    // The groups are taken when their list could be read, also when some rules could not.
    QVector<TAccessGroup> groups;
    // If even the group list fails, groups is empty and the model keeps its old groups.
    if (ReadAccessGroups(*FDB, limits, groups) || !groups.isEmpty())
        AccessGroups = StoredAccessGroups = groups;

    QVector<TTimeProfile> profiles;
    // The working table and its Stored copy take the same rows, so right after a load no record
    // counts as changed; the vector can be reused because ReadProfiles clears it.
    if (ReadProfiles(*FDB, QStringLiteral("AccessProfile"), limits.AccessProfiles, profiles))
        AccessProfiles = StoredAccessProfiles = profiles;
    if (ReadProfiles(*FDB, QStringLiteral("OpenProfile"), limits.OpenProfiles, profiles))
        OpenProfiles = StoredOpenProfiles = profiles;
}

// ---- Uploading -----------------------------------------------------------------

bool TZEPServer::UploadAccessGroups()
{
    // Slots per group come from the model's limits; rules are numbered from 1 in list order.
    const int ruleSlots = Limits().RulesPerAccessGroup;
    for (const TAccessGroup& group : std::as_const(AccessGroups)) {
        const uint8_t agid = uint8_t(group.AGID);
        // k ends at the rule count: with 3 rules and 20 slots, slots 1 to 3 carry rules and slots
        // 4 to 20 are sent with only type, group and slot.
        int k = 0;
        for (const TAccessGroupRule& rule : group.Rules) {
            ++k;
            // Only NGID, ProfileID and AGOptions1 travel; AGOptions2 to 4 are not sent, and bytes
            // 6 and 7 stay zero.
            Send({0x58, agid, uint8_t(k), uint8_t(rule.NGID), uint8_t(rule.ProfileID), rule.AGOptions1});
        }
        // Clear the controller's remaining rule slots.
        for (++k; k <= ruleSlots; ++k)
            Send({0x58, agid, uint8_t(k)});
    }
    LogAction(QStringLiteral("Saved accessgroups to ZEP"));
    return true;
}

bool TZEPServer::UploadProfiles(const QVector<TTimeProfile>& profiles, uint8_t type, int windows,
                                const char* sentLine, const char* refusedLine, QString* refusal)
{
    // Convert every window first: a bad one stops the upload before anything is sent.
    QVector<QVector<std::array<uint8_t, 5>>> converted;
    for (const TTimeProfile& profile : profiles) {
        QVector<std::array<uint8_t, 5>> bytes;
        for (const QString& window : ProfileWindows(profile.ProfileData, windows)) {
            std::array<uint8_t, 5> b{};
            QString error;
            // TimeWindowBytes fills five bytes per window or gives an error text; the first
            // failure returns before any Send.
            if (!TimeWindowBytes(window, b, error)) {
                LogAction(QString::fromLatin1(refusedLine) + error);
                const QString text =
                    TrFormat("Time window \"%s\" of profile \"%s\" is not valid (%s). Nothing was sent to the controller.",
                             {window, profile.ProfileName, error});
                // A caller that passes refusal shows the text itself; only otherwise is the
                // operator told, and with neither, nothing is shown beyond the log line.
                if (refusal)
                    *refusal = text;
                else if (FMessages)
                    FMessages->ShowError(text);
                return false;
            }
            bytes << b;
        }
        converted << bytes;
    }
    for (int p = 0; p < converted.size(); ++p) {
        // Profiles are addressed by their position in the list from 1, not by ProfileID, so the
        // controller's slot 1 gets the first profile in the list.
        const uint8_t position = uint8_t(p + 1);
        // Every slot up to the window limit is sent: with 2 windows and a limit of 7, windows 3 to
        // 7 go out empty to clear what the controller held.
        for (int k = 1; k <= windows; ++k) {
            if (k <= converted[p].size()) {
                const auto& b = converted[p][k - 1];
                Send({type, position, uint8_t(k), b[0], b[1], b[2], b[3], b[4]});
            } else {
                Send({type, position, uint8_t(k)});
            }
        }
    }
    LogAction(QString::fromLatin1(sentLine));
    return true;
}

bool TZEPServer::SendAccessProfiles(QString* refusal)
{
    // Access profiles use packet type 57 and the access window limit; open profiles below use 59
    // and their own limit.
    return UploadProfiles(AccessProfiles, 0x57, Limits().WindowsPerAccessProfile, "Saved accessprofiles to ZEP",
                          "Accessprofiles not sent to ZEP: ", refusal);
}

bool TZEPServer::SendOpenProfiles(QString* refusal)
{
    return UploadProfiles(OpenProfiles, 0x59, Limits().WindowsPerOpenProfile, "Saved timed-open profiles to ZEP",
                          "Timed-open profiles not sent to ZEP: ", refusal);
}
