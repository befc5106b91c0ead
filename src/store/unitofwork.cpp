/*
 * Runs one administration change in a transaction together with its audit trail rows. Watch
 * registers readers for the rows a change may touch. Run reads them before the work and again
 * after it, compares the two readings and writes the differences before the commit. ReadScalar
 * reads a single value.
 */
#include "unitofwork.h"

#include "storesession.h"

#include "common/translation.h"
#include "db/mydbconnector.h"

#include <QDateTime>

TUnitOfWork::TUnitOfWork(TStoreSession& session) : FSession(session) {}

void TUnitOfWork::Watch(const QString& kind, const QString& select, const QVariantList& values,
                        const QStringList& secretFields)
{
    // The string form wraps the SELECT and its values in a reader, so both overloads store the
    // same kind of watch.
    Watch(kind, [select, values](TMyDBConnector& db) { return TAuditTrail::ReadRows(db, select, values); }, secretFields);
}

void TUnitOfWork::Watch(const QString& kind, TReader read, const QStringList& secretFields)
{
    FWatches.push_back({kind, std::move(read), secretFields});
}

TStoreResult TUnitOfWork::Run(const TWork& work)
{
    TMyDBConnector* db = FSession.Database();
    if (!db || !db->IsConnected())
        return TStoreResult::Failed(Tr("The database is not connected."));
    QString refusal;
    bool refused = false;
    QString error;
    const bool done = db->RunInTransaction(QStringLiteral("administration"), LockWaitMs, [&](QString& failure) {
        // One snapshot per watch, in watch order, so before[i] pairs with FWatches[i] after the
        // work.
        QVector<TAuditRows> before;
        before.reserve(FWatches.size());
        for (const TWatch& watch : std::as_const(FWatches))
            before.push_back(watch.Read(*db));
        if (!work(*db, refusal)) {
            // An empty refusal means the work failed without a rule saying no; failure is then
            // left untouched and the result becomes a failure, not a refusal.
            refused = !refusal.isEmpty();
            if (refused)
                failure = refusal;
            return false;
        }
        QVector<TAuditChange> changes;
        // Each watch is read again after the work and compared with its snapshot, with its secret
        // fields passed along.
        for (int i = 0; i < FWatches.size(); ++i)
            changes += TAuditTrail::Compare(FWatches[i].Kind, before[i], FWatches[i].Read(*db), FWatches[i].Secret);
        // A change the trail cannot record is not made.
        return TAuditTrail::Write(*db, FSession.OperatorName(), changes);
    }, error);
    if (done)
        return TStoreResult::Done();
    if (refused)
        return TStoreResult::Refused(refusal);
    // The error that RunInTransaction filled in is preferred; when it is empty, the engine's last
    // message is used.
    return TStoreResult::Failed(error.isEmpty() ? db->GetLastError() : error);
}

QVariant ReadScalar(TMyDBConnector& db, const QString& sql, const QVariantList& values, bool* ok)
{
    std::unique_ptr<TMyQuery> query;
    const bool ran = db.Query(sql, values, query);
    if (ok)
        *ok = ran;
    // ok only says the statement ran, so an empty result gives ok true together with an invalid
    // QVariant.
    return ran && query->RecordCount() > 0 ? query->Field(0) : QVariant();
}
