// Helpers of the views that still write the database themselves; they go with the last of them.
#include "cardholderviews.h"

#include "db/mydbconnector.h"
#include "workstation/workstation.h"

QString AuditOperator(TWorkstation& workstation)
{
    return workstation.CurrentUser().SecUsername;
}

QString DeleteFrom(TMyDBConnector* db, const QString& table)
{
    return (db && db->GetDBType() == QLatin1String("mysql") ? QStringLiteral("DELETE FROM ") : QStringLiteral("DELETE * FROM "))
        + table;
}
