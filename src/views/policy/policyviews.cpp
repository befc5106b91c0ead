#include "policyviews.h"

#include "frmaccessgroups.h"
#include "frmtimeprofiles.h"

#include "views/cardholders/cardholderviews.h"

#include "workstation/workstation.h"
#include "common/translation.h"
#include "db/audittrail.h"
#include "db/mydbconnector.h"
#include "link/zepconnector.h"
#include "link/zepserver.h"
#include "ui/dialogservice.h"
#include "ui/viewhost.h"

void InstallPolicyViews(TWorkstation& workstation, TViewHost& host)
{
    const unsigned rights = workstation.Rights();
    if (rights & RightAccessGroups)
        host.RegisterView(QStringLiteral("cmdAccessGroups"), TfrmAccessGroups::staticMetaObject,
                          [&workstation, &host]() -> QWidget* { return new TfrmAccessGroups(workstation, host); });
    if (rights & RightTimeProfiles)
        host.RegisterView(QStringLiteral("cmdTimeProfiles"), TfrmTimeProfiles::staticMetaObject,
                          [&workstation, &host]() -> QWidget* { return new TfrmTimeProfiles(workstation, host); });
}

namespace {
// The access groups as recorded: the name and the rules in their order, one field per rule.
TAuditRows ReadAccessGroups(TMyDBConnector& db)
{
    TAuditRows rows = TAuditTrail::ReadRows(db, QStringLiteral("SELECT AGID, AGName FROM AccessGroup"));
    std::unique_ptr<TMyQuery> query;
    QMap<QString, int> numbers;
    if (db.Query(QStringLiteral("SELECT AGID, NGID, ProfileID, AGOptions1 FROM AGRules"), query))
        for (query->First(); !query->Eof(); query->Next()) {
            const QString agid = query->FieldAsString(QStringLiteral("AGID"));
            rows[agid].push_back({QStringLiteral("Rule %1").arg(++numbers[agid]),
                                  QStringLiteral("NGID %1, ProfileID %2, AGOptions1 %3")
                                      .arg(query->FieldAsInteger(QStringLiteral("NGID")))
                                      .arg(query->FieldAsInteger(QStringLiteral("ProfileID")))
                                      .arg(query->FieldAsInteger(QStringLiteral("AGOptions1")))});
        }
    db.FreeQuery(query);
    return rows;
}
} // namespace

void WatchPolicy(TAuditTrail& audit, TMyDBConnector* db, TPolicyKind kind)
{
    if (!db)
        return;
    switch (kind) {
    case TPolicyKind::AccessGroups:
        audit.Watch(QStringLiteral("Access group"), [db] { return ReadAccessGroups(*db); });
        break;
    case TPolicyKind::AccessProfiles:
        audit.Watch(QStringLiteral("Access profile"), QStringLiteral("SELECT ProfileID, ProfileName, ProfileData FROM AccessProfile"));
        break;
    case TPolicyKind::OpenProfiles:
        audit.Watch(QStringLiteral("Timed-open profile"), QStringLiteral("SELECT ProfileID, ProfileName, ProfileData FROM OpenProfile"));
        break;
    }
}

void SavePolicy(TWorkstation& workstation, QWidget* parent, TPolicyKind kind)
{
    TZEPServer* server = workstation.ZEPServer();
    if (!server)
        return;
    const bool connected = workstation.Link() && workstation.Link()->IsConnected();
    const bool groups = kind == TPolicyKind::AccessGroups;
    if (!connected)
        ShowWarning(parent, groups ? Tr("There is no connection with the ZEP server, groups are only saved into the database!")
                                   : Tr("There is no connection with the ZEP server, profiles are only saved into the database!"));
    QString error;
    bool saved = false;
    {
        TAuditTrail audit(workstation.DBConnector(), AuditOperator(workstation));
        WatchPolicy(audit, workstation.DBConnector(), kind);
        audit.Begin();
        switch (kind) {
        case TPolicyKind::AccessGroups: saved = server->SaveAccessGroupsToDatabase(&error); break;
        case TPolicyKind::AccessProfiles: saved = server->SaveAccessProfilesToDatabase(&error); break;
        case TPolicyKind::OpenProfiles: saved = server->SaveOpenProfilesToDatabase(&error); break;
        }
        if (!audit.Commit() && saved) {
            saved = false;
            error = workstation.DBConnector() ? workstation.DBConnector()->GetLastError() : QString();
        }
    }
    if (connected) {
        switch (kind) {
        case TPolicyKind::AccessGroups: server->UploadAccessGroups(); break;
        case TPolicyKind::AccessProfiles: server->UploadAccessProfiles(); break;
        case TPolicyKind::OpenProfiles: server->UploadOpenProfiles(); break;
        }
    }
    // A save the database did not take is no success, whatever reached the controller.
    if (!saved) {
        ShowError(parent, groups ? TrFormat("The access groups were not saved to the database: %s", {error})
                                 : TrFormat("The profiles were not saved to the database: %s", {error}));
        return;
    }
    switch (kind) {
    case TPolicyKind::AccessGroups: ShowInformation(parent, Tr("Saved all access groups")); break;
    case TPolicyKind::AccessProfiles: ShowInformation(parent, Tr("Saved all access profiles")); break;
    case TPolicyKind::OpenProfiles: ShowInformation(parent, Tr("Saved all timed open profiles")); break;
    }
}
