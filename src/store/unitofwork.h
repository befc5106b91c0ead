#pragma once
#include "storeresult.h"

#include "db/audittrail.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

#include <functional>

class TMyDBConnector;
class TStoreSession;

// One change to the site's data: its statements and the audit trail's rows for it commit
// together or not at all. It runs under the administration lock, so no other workstation and no
// other save interleaves with it; the event path waits for it (briefly) like for any writer.
//
//     TUnitOfWork work(session);
//     work.Watch("Department", "SELECT DepID, DepName FROM Department WHERE DepID = ?", {depId});
//     return work.Run([&](TMyDBConnector& db, QString& refusal) {
//         return db.Execute("UPDATE Department SET DepName = ? WHERE DepID = ?", {name, depId});
//     });
//
// The work returns false to undo everything: with refusal set (a rule of the site, in the
// operator's words) the result is a refusal, else a failure with the engine's last message.
// The watched rows are read inside the transaction, before the work and after it; every field
// that differs becomes a row of AuditTrail in the same transaction. No event loop may run
// inside the work: the event path shares the connection.
class TUnitOfWork {
public:
    using TWork = std::function<bool(TMyDBConnector& db, QString& refusal)>;
    using TReader = std::function<TAuditRows(TMyDBConnector& db)>;

    explicit TUnitOfWork(TStoreSession& session);

    // Rows of a kind read by a SELECT whose first column is the key, values apart from the text.
    void Watch(const QString& kind, const QString& select, const QVariantList& values = {},
               const QStringList& secretFields = {});
    // Rows of a kind read by the caller (several tables, lists folded into one field).
    void Watch(const QString& kind, TReader read, const QStringList& secretFields = {});

    TStoreResult Run(const TWork& work);

    // How long a save waits for another writer before it gives up.
    static constexpr int LockWaitMs = 3000;

private:
    struct TWatch {
        QString Kind;
        TReader Read;
        QStringList Secret;
    };
    TStoreSession& FSession;
    QVector<TWatch> FWatches;
};

// Reads a value through the connector: the first field of the first row of the statement, or
// an invalid QVariant when the statement failed (ok false) or found nothing (ok true).
QVariant ReadScalar(TMyDBConnector& db, const QString& sql, const QVariantList& values, bool* ok = nullptr);
