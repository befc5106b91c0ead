#pragma once
#include "storeresult.h"

#include "db/audittrail.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

class TStoreSession;

// One row of the audit trail as the operators read it.
struct TAuditEntry {
    QDateTime When;
    QString Operator;
    QString Kind; // as stored (the view shows it in the operator's language)
    QString Key;
    QString Field;
    QString Before;
    QString After;
};

// The audit trail as the operators read it.
class TAuditTrailStore {
public:
    explicit TAuditTrailStore(TStoreSession& session) : FSession(session) {}

    // The operators that ever changed something, also those removed since, by name; empty when
    // the trail cannot be read.
    QStringList Operators() const;
    // The newest rows that pass the filter (at most limit), newest first; a failure carries the
    // engine's message.
    TStoreResult Read(const TAuditFilter& filter, int limit, QVector<TAuditEntry>& rows) const;

private:
    TStoreSession& FSession;
};
