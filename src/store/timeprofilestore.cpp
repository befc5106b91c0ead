/*
 * Saves the controller model's access profiles or timed-open profiles through SavePolicyTable.
 * Each TProfileTable names one kind's label, table, model members, capacity limit, upload method
 * and log lines, the members as member pointers, so one Save serves both kinds. Save turns a
 * description into the callbacks SavePolicyTable takes: the key, the equality test, the audit
 * reader, the loader, the per-row update and the upload.
 */
#include "timeprofilestore.h"

#include "policytable.h"

#include "link/zepserver.h"

namespace {

// One profile table: AccessProfile or OpenProfile.
struct TProfileTable {
    const char* Kind;
    const char* Name;
    QVector<TTimeProfile> TZEPServer::*Records;
    QVector<TTimeProfile> TZEPServer::*Stored;
    // Member pointer into the controller's capacity limits; the value it selects becomes the limit
    // handed to ReadProfiles.
    int TCapacityLimits::*Limit;
    bool (TZEPServer::*Upload)(QString&);
    const char* SavedLine;
    const char* FailedLine;
};

const TProfileTable AccessProfiles{"Access profile",
                                   "AccessProfile",
                                   &TZEPServer::AccessProfiles,
                                   &TZEPServer::StoredAccessProfiles,
                                   &TCapacityLimits::AccessProfiles,
                                   &TZEPServer::UploadAccessProfiles,
                                   "Saved accessprofiles to database",
                                   "Saving accessprofiles to database failed: "};
const TProfileTable OpenProfiles{"Timed-open profile",
                                 "OpenProfile",
                                 &TZEPServer::OpenProfiles,
                                 &TZEPServer::StoredOpenProfiles,
                                 &TCapacityLimits::OpenProfiles,
                                 &TZEPServer::UploadOpenProfiles,
                                 "Saved timed-open profiles to database",
                                 "Saving timed-open profiles to database failed: "};

TPolicySaveResult Save(TStoreSession& session, const TProfileTable& kind)
{
    TZEPServer* server = session.Controller();
    // Without a controller model there is nothing to save, so the save reports not connected
    // before the database is touched.
    if (!server)
        return PolicyNotConnected();
    const QString table = QString::fromLatin1(kind.Name);
    // The limit is read once here and captured by value in the loader, together with the table
    // name.
    const int limit = server->Limits().*kind.Limit;
    // The audit reader selects the key column first, as the audit rows expect, and then the two
    // fields a save may change.
    const QString columns = QStringLiteral("SELECT ProfileID, ProfileName, ProfileData FROM ") + table;
    // Two profiles count as equal when name and data match, while the ID serves as the key, so a
    // profile under the same ID with a new name or new windows is the one to write.
    return SavePolicyTable<TTimeProfile>(
        session,
        {QString::fromLatin1(kind.Kind), server->*kind.Records, server->*kind.Stored,
         [](const TTimeProfile& profile) { return profile.ProfileID; },
         [](const TTimeProfile& a, const TTimeProfile& b) { return a.ProfileName == b.ProfileName && a.ProfileData == b.ProfileData; },
         [columns](TMyDBConnector& db) { return TAuditTrail::ReadRows(db, columns); },
         [table, limit](TMyDBConnector& db, QVector<TTimeProfile>& profiles) {
             // The table name and limit are copies captured from Save's locals, so the lambda
             // keeps its own values.
             return TZEPServer::ReadProfiles(db, table, limit, profiles);
         },
         [table](TMyDBConnector& db, const TTimeProfile& profile) {
             // A profile row that is not there is no failure of the save.
             return db.ExecuteAny(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ProfileName = ?, ProfileData = ? WHERE ProfileID = ?"),
                                  {profile.ProfileName, profile.ProfileData, profile.ProfileID});
         },
         [server, upload = kind.Upload](QString& refusal) { return (server->*upload)(refusal); },
         QString::fromLatin1(kind.SavedLine), QString::fromLatin1(kind.FailedLine)});
}

} // namespace

TPolicySaveResult TTimeProfileStore::SaveAccessProfiles()
{
    // The two saves differ only in the table description they pass.
    return Save(FSession, AccessProfiles);
}

TPolicySaveResult TTimeProfileStore::SaveOpenProfiles()
{
    return Save(FSession, OpenProfiles);
}
