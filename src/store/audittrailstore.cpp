/*
 * Reads the audit trail for display through the session's database connection. Operators collects
 * the distinct operator names. Read gets its statement and bound values from
 * TAuditTrail::SelectStatement for the filter, then turns each result row into one TAuditEntry.
 */
#include "audittrailstore.h"

#include "storesession.h"

#include "common/translation.h"
#include "db/mydbconnector.h"

QStringList TAuditTrailStore::Operators() const
{
    QStringList names;
    TMyDBConnector* db = FSession.Database();
    if (!db || !db->IsConnected())
        return names;
    std::unique_ptr<TMyQuery> query;
    // Without a connection, or when the query fails, the list stays empty and no error is passed
    // on.
    if (db->Query(QStringLiteral("SELECT DISTINCT AuditOperator FROM AuditTrail ORDER BY AuditOperator"), {}, query))
        for (query->First(); !query->Eof(); query->Next())
            names << query->FieldAsString(QStringLiteral("AuditOperator"));
    return names;
}

TStoreResult TAuditTrailStore::Read(const TAuditFilter& filter, int limit, QVector<TAuditEntry>& rows) const
{
    // Cleared first, so a failed read never leaves rows from an earlier call in the caller's
    // vector.
    rows.clear();
    TMyDBConnector* db = FSession.Database();
    if (!db || !db->IsConnected())
        return TStoreResult::Failed(Tr("The database is not connected."));
    QVariantList values;
    const QString sql = TAuditTrail::SelectStatement(filter, limit, values);
    std::unique_ptr<TMyQuery> query;
    if (!db->Query(sql, values, query))
        return TStoreResult::Failed(db->GetLastError());
    rows.reserve(query->RecordCount());
    for (query->First(); !query->Eof(); query->Next())
        rows.push_back({query->FieldAsDateTime(QStringLiteral("AuditDate")), query->FieldAsString(QStringLiteral("AuditOperator")),
                        query->FieldAsString(QStringLiteral("AuditKind")), query->FieldAsString(QStringLiteral("AuditKey")),
                        query->FieldAsString(QStringLiteral("AuditField")), query->FieldAsString(QStringLiteral("AuditBefore")),
                        query->FieldAsString(QStringLiteral("AuditAfter"))});
    return TStoreResult::Done();
}
