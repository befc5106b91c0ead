#pragma once
// How the stores save one policy table of the controller model (access groups, access
// profiles, timed-open profiles); for the stores' own sources only.
#include "policysave.h"
#include "storesession.h"
#include "unitofwork.h"

#include "common/translation.h"
#include "db/mydbconnector.h"

#include <QSet>
#include <QVector>

#include <functional>

// One table: the model's records as the views edited them in place, the same records as the
// database held them when last loaded or saved here, and how to read, write and upload them.
template <class TRecord>
struct TPolicyTable {
    QString Kind; // of the audit trail
    QVector<TRecord>& Records;
    QVector<TRecord>& Stored;
    std::function<int(const TRecord&)> Key;
    // Equal in what the table keeps of a record.
    std::function<bool(const TRecord&, const TRecord&)> Same;
    TUnitOfWork::TReader Audit;
    // The records as the database holds them now; false when it cannot be read.
    std::function<bool(TMyDBConnector&, QVector<TRecord>&)> Read;
    std::function<bool(TMyDBConnector&, const TRecord&)> Write;
    // Sends the whole table; false, with the operator's reason, when the model will not.
    std::function<bool(QString& refusal)> Upload;
    QString SavedLine;
    QString FailedLine; // followed by the reason
};

// The result of a save that cannot reach the database (or has no controller model to save from).
inline TPolicySaveResult PolicyNotConnected()
{
    TPolicySaveResult result;
    result.Stored = TStoreResult::Failed(Tr("the database is not connected"));
    return result;
}

template <class TRecord>
const TRecord* FindPolicyRecord(const QVector<TRecord>& records, int key, const std::function<int(const TRecord&)>& keyOf)
{
    for (const TRecord& record : records)
        if (keyOf(record) == key)
            return &record;
    return nullptr;
}

// Writes the records the operator changed (those that differ from what was loaded or saved
// here, and from what the database holds now) in one unit of work with their audit rows. The
// records the operator left alone then take what the database holds, another workstation's
// change included, so that the model, and the upload that follows the commit while the link is
// up, are what the database has. Nothing is written, taken or sent when the unit fails.
template <class TRecord>
TPolicySaveResult SavePolicyTable(TStoreSession& session, const TPolicyTable<TRecord>& table)
{
    TMyDBConnector* connector = session.Database();
    if (!connector || !connector->IsConnected())
        return PolicyNotConnected();
    TPolicySaveResult result;
    QSet<int> changed;
    for (const TRecord& record : std::as_const(table.Records)) {
        const TRecord* loaded = FindPolicyRecord(table.Stored, table.Key(record), table.Key);
        if (!loaded || !table.Same(*loaded, record))
            changed.insert(table.Key(record));
    }
    QVector<TRecord> now;
    TUnitOfWork work(session);
    work.Watch(table.Kind, table.Audit);
    result.Stored = work.Run([&](TMyDBConnector& db, QString&) {
        if (!table.Read(db, now))
            return false;
        for (const TRecord& record : std::as_const(table.Records)) {
            if (!changed.contains(table.Key(record)))
                continue;
            const TRecord* stored = FindPolicyRecord(now, table.Key(record), table.Key);
            if ((!stored || !table.Same(*stored, record)) && !table.Write(db, record))
                return false;
        }
        return true;
    });
    if (!result.Stored) {
        session.LogAction(table.FailedLine + result.Stored.Reason());
        return result;
    }
    session.LogAction(table.SavedLine);
    for (TRecord& record : table.Records)
        if (!changed.contains(table.Key(record)))
            if (const TRecord* stored = FindPolicyRecord(now, table.Key(record), table.Key))
                record = *stored;
    table.Stored = table.Records;
    if (session.ControllerLinkUp()) {
        QString refusal;
        result.Sent = table.Upload(refusal);
        if (!result.Sent)
            result.NotSent = refusal;
    }
    return result;
}
