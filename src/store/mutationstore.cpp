/*
 * Counts rows for the service desk and performs bulk deletions, each in its own TUnitOfWork.
 * Successful clean-ups are written to the session's action log. Clearing attendance also clears
 * the controller's list when the session has a controller. DeleteStay checks, inside its unit of
 * work, that the exact stay still exists before deleting it.
 */
#include "mutationstore.h"

#include "reportrows.h"
#include "storesession.h"
#include "unitofwork.h"

#include "common/translation.h"
#include "db/mydbconnector.h"
#include "link/zepserver.h"

bool TMutationStore::Count(TStoredCount what, int& count) const
{
    // Indexed by the TStoredCount value, so the order here must match the enum's order.
    static const QString statements[] = {
        QStringLiteral("SELECT COUNT(*) FROM Mutations"),
        QStringLiteral("SELECT COUNT(NodeID) FROM Node WHERE NOT Deleted"),
        QStringLiteral("SELECT COUNT(NodeID) FROM Node WHERE Deleted"),
        QStringLiteral("SELECT COUNT(CardNumber) FROM CardHolders WHERE NOT Deleted"),
        QStringLiteral("SELECT COUNT(CardNumber) FROM CardHolders WHERE Deleted"),
    };
    TMyDBConnector* db = FSession.Database();
    bool ok = false;
    // Without a database, ok stays false and the count fails.
    const QVariant value = db ? ReadScalar(*db, statements[int(what)], {}, &ok) : QVariant();
    // A read that succeeds but yields no value is still reported as a failure.
    if (!ok || !value.isValid())
        return false;
    count = TMyQuery::ToInteger(value);
    return true;
}

TStoreResult TMutationStore::Remove(const QString& sql, const QVariantList& values, const QString& done)
{
    // Nothing watched: these clean-ups are not part of the audit trail.
    const TStoreResult result = TUnitOfWork(FSession).Run([&](TMyDBConnector& db, QString&) { return db.ExecuteAny(sql, values); });
    // Only a successful unit of work is logged, with the caller's done text.
    if (result)
        FSession.LogAction(done);
    return result;
}

TStoreResult TMutationStore::RemoveMutationsBefore(const QDate& day)
{
    // "yyyy-mm-dd" sorts before every moment of the day on either engine.
    return Remove(QStringLiteral("DELETE * FROM Mutations WHERE MutDate < ?"), {day.toString(QStringLiteral("yyyy-MM-dd"))},
                  QStringLiteral("Removed mutations before ") + day.toString(Qt::ISODate));
}

TStoreResult TMutationStore::RemoveDeletedNodes()
{
    return Remove(QStringLiteral("DELETE * FROM Node WHERE Deleted"), {}, QStringLiteral("Removed deleted nodes"));
}

TStoreResult TMutationStore::RemoveDeletedCardHolders()
{
    return Remove(QStringLiteral("DELETE * FROM CardHolders WHERE Deleted"), {}, QStringLiteral("Removed deleted cardholders"));
}

TStoreResult TMutationStore::ClearAttendance()
{
    const TStoreResult result =
        TUnitOfWork(FSession).Run([](TMyDBConnector& db, QString&) { return db.ExecuteAny(QStringLiteral("DELETE * FROM Attendance"), {}); });
    // Any number of rows: an empty list is cleared in the controller all the same.
    if (result)
        if (TZEPServer* server = FSession.Controller())
            server->ClearAttendance();
    return result;
}

TStoreResult TMutationStore::DeleteStay(const QString& card, const TTimeStay& stay)
{
    const QString where = QStringLiteral("FROM TimeAttendance WHERE (CardNumber = ?) AND (InDate = ?) AND (InNodeNr = ?) "
                                         "AND (OutDate = ?) AND (OutNodeNr = ?)");
    // Every part of the stay identifies the row: both moments and both nodes must match exactly.
    const QVariantList values{card, stay.InDate, stay.InNodeNr, stay.OutDate, stay.OutNodeNr};
    const TStoreResult result = TUnitOfWork(FSession).Run([&](TMyDBConnector& db, QString& refusal) {
        bool read = false;
        const QVariant found = ReadScalar(db, QStringLiteral("SELECT COUNT(*) ") + where, values, &read);
        // A failed count read is a failure, while a count of zero is a refusal, so the caller can
        // tell a vanished stay from a database error.
        if (!read)
            return false;
        if (TMyQuery::ToInteger(found) == 0) {
            refusal = Tr("This stay is no longer in the database.");
            return false;
        }
        return db.ExecuteAny(QStringLiteral("DELETE * ") + where, values);
    });
    if (result)
        FSession.LogAction(QStringLiteral("Deleted time attendance of card ") + card + QStringLiteral(" from ")
                           + stay.InDate.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    return result;
}
