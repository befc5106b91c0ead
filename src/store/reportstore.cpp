/*
 * Answers the report queries by handing the session's database to the report loaders and statement
 * builders. Each method clears or defaults its output first, so a missing connection leaves an
 * empty result. Most methods go through Database(), which also checks the link, while Attendance
 * turns a load failure into a result carrying the engine's message.
 */
#include "reportstore.h"

#include "storesession.h"

#include "common/translation.h"
#include "db/mydbconnector.h"

TMyDBConnector* TReportStore::Database() const
{
    TMyDBConnector* db = FSession.Database();
    // A database that exists but is not connected counts as none, so callers need only one null
    // test.
    return db && db->IsConnected() ? db : nullptr;
}

bool TReportStore::History(const QDate& from, const QDate& to, const TMutationFilter& filter, const TTextTables& texts,
                           std::deque<std::shared_ptr<const TMutationRow>>& rows) const
{
    rows.clear();
    TMyDBConnector* db = Database();
    return db && LoadMutationRows(*db, MutationHistoryStatement(*db, from, to, filter), texts, FSession.Nodes(), rows);
}

std::vector<TMutationRow> TReportStore::NewestMutations(int count) const
{
    TMyDBConnector* db = Database();
    return db ? LoadNewestMutations(*db, count) : std::vector<TMutationRow>();
}

TStoreResult TReportStore::Attendance(std::vector<TAttendanceRow>& rows) const
{
    rows.clear();
    // Unlike the other methods, this one tests only that a database exists, not that it is
    // connected; a load that fails is reported with GetLastError.
    TMyDBConnector* db = FSession.Database();
    if (!db)
        return TStoreResult::Failed(Tr("not connected"));
    return LoadAttendanceRows(*db, rows) ? TStoreResult::Done() : TStoreResult::Failed(db->GetLastError());
}

void TReportStore::TimeAttendance(const TReportPeriod& period, int depId, const QVector<TDepartment>& departments,
                                  std::vector<std::unique_ptr<TTimeCardHolder>>& rows) const
{
    rows.clear();
    if (TMyDBConnector* db = Database())
        LoadTimeAttendance(*db, period, depId, FSession.Nodes(), departments, rows);
}

TCardNameIndex TReportStore::CardHolderNames() const
{
    TMyDBConnector* db = Database();
    return db ? TCardNameIndex::Read(*db) : TCardNameIndex();
}
