#pragma once
#include "reportrows.h"
#include "storeresult.h"

class TStoreSession;
struct TTextTables;

// The reports: the history, the live list's start, the attendance list (and the roll call
// made of it), the time-attendance report, and the card holders' names that follow them. Reads
// only; the clean-ups of what they show are TMutationStore's. Node texts come from the
// session's nodes.
class TReportStore {
public:
    explicit TReportStore(TStoreSession& session) : FSession(session) {}

    // The history: the mutations of the days from..to that pass the filter, oldest first, at most
    // HistoryRowLimit, with their texts (names left empty). False when nothing could be read:
    // the database is not there, the statement failed, or the filter's time is no time.
    bool History(const QDate& from, const QDate& to, const TMutationFilter& filter, const TTextTables& texts,
                 std::deque<std::shared_ptr<const TMutationRow>>& rows) const;
    // The newest `count` stored mutations, oldest first, with their card holders' names.
    std::vector<TMutationRow> NewestMutations(int count) const;
    // Everyone the attendance list holds as present; a failure says why.
    TStoreResult Attendance(std::vector<TAttendanceRow>& rows) const;
    // The time-attendance report of the period (and department, depId > 0); departments name
    // those the join does not find.
    void TimeAttendance(const TReportPeriod& period, int depId, const QVector<TDepartment>& departments,
                        std::vector<std::unique_ptr<TTimeCardHolder>>& rows) const;
    // Every card holder's name; empty when the database cannot be read.
    TCardNameIndex CardHolderNames() const;

private:
    // The connected database, or null.
    TMyDBConnector* Database() const;

    TStoreSession& FSession;
};
