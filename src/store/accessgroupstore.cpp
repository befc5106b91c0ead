/*
 * Saves the access groups through the shared policy-table routine and handles the card holders
 * that belong to a group. Save hands SavePolicyTable the model and Stored tables together with the
 * functions it needs: the AGID key, an equality test on name and rules, an audit reader, a
 * database reader bound to the model's limits, a per-group writer and the controller upload. The
 * card holder helpers read or update CardHolders directly, and the move runs inside a unit of
 * work.
 */
#include "accessgroupstore.h"

#include "policytable.h"

#include "link/zepserver.h"

#include <QMap>

namespace {

// The groups as the audit trail records them: the name and the rules in their order, one field
// per rule.
TAuditRows AuditedGroups(TMyDBConnector& db)
{
    // Rules join each group's row as extra fields; the per-group counter numbers them, so a
    // group's first rule is "Rule 1" and its second is "Rule 2".
    TAuditRows rows = TAuditTrail::ReadRows(db, QStringLiteral("SELECT AGID, AGName FROM AccessGroup"));
    std::unique_ptr<TMyQuery> query;
    QMap<QString, int> numbers;
    if (db.Query(QStringLiteral("SELECT AGID, NGID, ProfileID, AGOptions1 FROM AGRules"), {}, query))
        for (query->First(); !query->Eof(); query->Next()) {
            const QString agid = query->FieldAsString(QStringLiteral("AGID"));
            rows[agid].push_back({QStringLiteral("Rule %1").arg(++numbers[agid]),
                                  QStringLiteral("NGID %1, ProfileID %2, AGOptions1 %3")
                                      .arg(query->FieldAsInteger(QStringLiteral("NGID")))
                                      .arg(query->FieldAsInteger(QStringLiteral("ProfileID")))
                                      .arg(query->FieldAsInteger(QStringLiteral("AGOptions1")))});
        }
    return rows;
}

// A rule as the table keeps it: AGOptions2 to 4 are not written.
bool SameRules(const QVector<TAccessGroupRule>& a, const QVector<TAccessGroupRule>& b)
{
    // Order counts: the same rules in another order are a change, while a change only in
    // AGOptions2 to 4 is not, since those are never written.
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i].NGID != b[i].NGID || a[i].ProfileID != b[i].ProfileID || a[i].AGOptions1 != b[i].AGOptions1)
            return false;
    return true;
}

// The group's rules are deleted and inserted again in model order, so the table ends with exactly
// the model's rules.
bool WriteGroup(TMyDBConnector& db, const TAccessGroup& group)
{
    // A group row that is not there is no failure: its rules are written all the same.
    if (!db.ExecuteAny(QStringLiteral("UPDATE AccessGroup SET AGName = ? WHERE AGID = ?"), {group.AGName, group.AGID})
        || !db.ExecuteAny(QStringLiteral("DELETE * FROM AGRules WHERE AGID = ?"), {group.AGID}))
        return false;
    for (const TAccessGroupRule& rule : group.Rules)
        if (!db.Execute(QStringLiteral("INSERT INTO AGRules (AGID, NGID, ProfileID, AGOptions1) VALUES(?, ?, ?, ?)"),
                        {group.AGID, rule.NGID, rule.ProfileID, int(rule.AGOptions1)}))
            return false;
    return true;
}

bool CountIn(TMyDBConnector& db, int agid, int& count)
{
    bool ok = false;
    const QVariant value = ReadScalar(
        db, QStringLiteral("SELECT COUNT(*) FROM CardHolders WHERE (AGID = ?) AND (NOT Deleted)"), {agid}, &ok);
    // count is set even when the read failed; the result is true only when the statement ran and
    // gave a value.
    count = TMyQuery::ToInteger(value);
    return ok && value.isValid();
}

} // namespace

TPolicySaveResult TAccessGroupStore::Save()
{
    TZEPServer* server = FSession.Controller();
    if (!server)
        return PolicyNotConnected();
    // The limits are copied so that the reader lambda keeps them by value.
    const TCapacityLimits limits = server->Limits();
    return SavePolicyTable<TAccessGroup>(
        FSession,
        {QStringLiteral("Access group"), server->AccessGroups, server->StoredAccessGroups,
         [](const TAccessGroup& group) { return group.AGID; },
         [](const TAccessGroup& a, const TAccessGroup& b) { return a.AGName == b.AGName && SameRules(a.Rules, b.Rules); },
         AuditedGroups,
         [limits](TMyDBConnector& db, QVector<TAccessGroup>& groups) { return TZEPServer::ReadAccessGroups(db, limits, groups); },
         WriteGroup, [server](QString&) { return server->UploadAccessGroups(); },
         QStringLiteral("Saved accessgroups to database"), QStringLiteral("Saving accessgroups to database failed: ")});
}

bool TAccessGroupStore::CountCardHolders(int agid, int& count) const
{
    TMyDBConnector* db = FSession.Database();
    return db && db->IsConnected() && CountIn(*db, agid, count);
}

TStoreResult TAccessGroupStore::MoveCardHolders(int fromAgid, const QString& fromName, int toAgid, const QString& toName)
{
    TUnitOfWork work(FSession);
    work.Watch(QStringLiteral("Card holder"), QStringLiteral("SELECT CardNumber, AGID FROM CardHolders WHERE AGID IN (?, ?)"),
               {fromAgid, toAgid});
    // Several card holders change at once, or none: success is a statement without error.
    const TStoreResult result = work.Run([&](TMyDBConnector& db, QString&) {
        return db.ExecuteAny(QStringLiteral("UPDATE CardHolders SET AGID = ? WHERE AGID = ?"), {toAgid, fromAgid});
    });
    // The transfer is logged only when the unit of work succeeded.
    if (result)
        FSession.LogAction(QStringLiteral("Transfered cardholders ") + fromName + QStringLiteral(" -> ") + toName);
    return result;
}
