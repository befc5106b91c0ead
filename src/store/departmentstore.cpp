/*
 * Reads and changes the Department table. Reads go through the session's database only while it is
 * connected. Each change runs as a TUnitOfWork that watches the affected department rows (card
 * holder rows for a move) for the audit trail and writes inside Run. A change is logged when it
 * succeeds; Rename also logs its failure. Refusals explain a clash with another workstation, such
 * as a department deleted meanwhile or one still used by card holders.
 */
#include "departmentstore.h"

#include "storesession.h"
#include "unitofwork.h"

#include "common/translation.h"
#include "db/mydbconnector.h"

namespace {
// The kind under which the audit trail records department rows.
const QString Kind = QStringLiteral("Department");
// The base statement shared by reads and audit watches; callers append a WHERE or ORDER BY.
const QString Rows = QStringLiteral("SELECT DepID, DepName FROM Department");

// Counts only live card holders. It returns true only when the read succeeded and gave a value,
// such as 0 for an unused department.
bool Count(TMyDBConnector& db, int depId, int& count)
{
    bool ok = false;
    const QVariant value = ReadScalar(
        db, QStringLiteral("SELECT COUNT(*) FROM CardHolders WHERE (DepID = ?) AND (NOT Deleted)"), {depId}, &ok);
    count = TMyQuery::ToInteger(value);
    return ok && value.isValid();
}
} // namespace

QVector<TDepartment> TDepartmentStore::List(TDepartmentOrder order) const
{
    TMyDBConnector* db = FSession.Database();
    return db && db->IsConnected() ? Read(*db, order) : QVector<TDepartment>();
}

QVector<TDepartment> TDepartmentStore::Read(TMyDBConnector& db, TDepartmentOrder order)
{
    QVector<TDepartment> list;
    std::unique_ptr<TMyQuery> query;
    // Any order other than ById sorts by DepName.
    const QString sql = order == TDepartmentOrder::ById ? Rows + QStringLiteral(" ORDER BY DepID ASC")
                                                        : Rows + QStringLiteral(" ORDER BY DepName ASC");
    if (db.Query(sql, {}, query))
        for (query->First(); !query->Eof(); query->Next())
            list.push_back({query->FieldAsInteger(QStringLiteral("DepID")), query->FieldAsString(QStringLiteral("DepName")).left(50)});
    return list;
}

bool TDepartmentStore::CountCardHolders(int depId, int& count) const
{
    TMyDBConnector* db = FSession.Database();
    return db && db->IsConnected() && Count(*db, depId, count);
}

bool TDepartmentStore::Exists(int depId) const
{
    TMyDBConnector* db = FSession.Database();
    return db && db->IsConnected()
        && ReadScalar(*db, QStringLiteral("SELECT DepID FROM Department WHERE DepID = ?"), {depId}).isValid();
}

TStoreResult TDepartmentStore::Rename(const QVector<TDepartment>& changed)
{
    // Nothing to rename counts as success, without a unit of work or a log line.
    if (changed.isEmpty())
        return TStoreResult::Done();
    QVariantList ids;
    for (const TDepartment& department : changed)
        ids << department.DepID;
    TUnitOfWork work(FSession);
    // One mark per changed department, all bound from ids in the same order.
    work.Watch(Kind, Rows + QStringLiteral(" WHERE DepID IN (%1)").arg(TMyDBConnector::Marks(ids.size())), ids);
    const TStoreResult result = work.Run([&](TMyDBConnector& db, QString& refusal) {
        for (const TDepartment& department : changed) {
            // A department removed meanwhile at another workstation is not brought back.
            if (!db.Execute(QStringLiteral("UPDATE Department SET DepName = ? WHERE DepID = ?"),
                            {department.DepName.left(50), department.DepID})) {
                // A failed update is explained only when the department is confirmed absent: the
                // lookup ran (read is true) and returned null. The first failure stops the loop,
                // so no later department is tried.
                bool read = false;
                if (ReadScalar(db, Rows + QStringLiteral(" WHERE DepID = ?"), {department.DepID}, &read).isNull() && read)
                    refusal = TrFormat("Department \"%s\" no longer exists.", {department.DepName});
                return false;
            }
        }
        return true;
    });
    if (result)
        FSession.LogAction(QStringLiteral("Saved all departments"));
    else
        FSession.LogAction(QStringLiteral("Saving departments failed: ") + result.Reason());
    return result;
}

TStoreResult TDepartmentStore::Add(int* newId)
{
    TUnitOfWork work(FSession);
    // Watches every department with a positive id, since the new id is not known before the
    // insert.
    work.Watch(Kind, Rows + QStringLiteral(" WHERE DepID > ?"), {0});
    int id = 0;
    const TStoreResult result = work.Run([&](TMyDBConnector& db, QString&) {
        if (!db.Execute(QStringLiteral("INSERT INTO Department (DepName) VALUES (?)"), {QStringLiteral("New department")}))
            return false;
        // The new id is the highest DepID read back after the insert, within the same run.
        id = TMyQuery::ToInteger(ReadScalar(db, QStringLiteral("SELECT MAX(DepID) FROM Department"), {}));
        return true;
    });
    if (result) {
        FSession.LogAction(QStringLiteral("Added department"));
        if (newId)
            *newId = id;
    }
    return result;
}

TStoreResult TDepartmentStore::Remove(int depId)
{
    TUnitOfWork work(FSession);
    work.Watch(Kind, Rows + QStringLiteral(" WHERE DepID = ?"), {depId});
    QString name;
    const TStoreResult result = work.Run([&](TMyDBConnector& db, QString& refusal) {
        // The name is read first, so the refusal and the log can show it; it is empty if the
        // department is already gone.
        name = TMyQuery::ToText(ReadScalar(db, QStringLiteral("SELECT DepName FROM Department WHERE DepID = ?"), {depId}));
        int count = 0;
        // A failed count fails the removal without a reason. Any live card holder refuses it with
        // the count, for example "used by 3 cardholders".
        if (!Count(db, depId, count))
            return false;
        if (count != 0) {
            refusal = TrFormat("Cannot delete department \"%s\": the department is being used by %d cardholders.",
                               {name, QString::number(count)});
            return false;
        }
        return db.Execute(QStringLiteral("DELETE * FROM Department WHERE DepID = ?"), {depId});
    });
    if (result)
        FSession.LogAction(QStringLiteral("Deleted department ") + name);
    return result;
}

TStoreResult TDepartmentStore::MoveCardHolders(const TDepartment& from, const TDepartment& to)
{
    const int fromId = from.DepID;
    const int toId = to.DepID;
    TUnitOfWork work(FSession);
    // Watches the card holders of both departments, so the audit sees them leave one and join the
    // other.
    work.Watch(QStringLiteral("Card holder"), QStringLiteral("SELECT CardNumber, DepID FROM CardHolders WHERE DepID IN (?, ?)"),
               {fromId, toId});
    const TStoreResult result = work.Run([&](TMyDBConnector& db, QString& refusal) {
        // Another workstation may have removed the target meanwhile.
        bool read = false;
        // Null with read true means the target is gone, refused with its name. Null after a failed
        // read fails without a refusal.
        if (ReadScalar(db, QStringLiteral("SELECT DepID FROM Department WHERE DepID = ?"), {toId}, &read).isNull()) {
            if (read)
                refusal = TrFormat("Department \"%s\" no longer exists.", {to.DepName});
            return false;
        }
        // ExecuteAny lets a source department with no card holders still count as a successful
        // move.
        return db.ExecuteAny(QStringLiteral("UPDATE CardHolders SET DepID = ? WHERE DepID = ?"), {toId, fromId});
    });
    if (result)
        FSession.LogAction(QStringLiteral("Transfered cardholders ") + from.DepName + QStringLiteral(" -> ") + to.DepName);
    return result;
}

// Falls back to the id as text when the list has no such department; for example, 7 gives "7".
QString TDepartmentStore::Name(const QVector<TDepartment>& departments, int depId)
{
    for (const TDepartment& department : departments)
        if (department.DepID == depId)
            return department.DepName;
    return QString::number(depId);
}
