#pragma once
#include "reportstatements.h"
#include "timeattendancemodel.h"

#include "events/mutationrow.h"

#include <deque>
#include <memory>
#include <vector>

class TMyDBConnector;
class TNodeList;
struct TTextTables;

// The rows of the three reports read from the database, without any widget: what the views
// show, and what the benchmarks time.

// One present card holder as the Attendance table holds it.
struct TAttendanceRow {
    QString CardNumber;
    QString CardHolder;
    int DepID = 0;
    QDateTime LastSeen;
    QString LastNodeNumber;
    QString LastLocation;
};

// The mutations of the history's statement, in its order, with their texts; the names are left
// empty. False when the statement fails (rows then empty).
bool LoadMutationRows(TMyDBConnector& db, const QString& sql, const TTextTables& texts, TNodeList& nodes,
                      std::deque<std::shared_ptr<const TMutationRow>>& rows);
// Every row of the Attendance table. False when the query fails.
bool LoadAttendanceRows(TMyDBConnector& db, std::vector<TAttendanceRow>& rows);
// The card holders of the period (and department, depId > 0) with their closed stays, each card
// holder's stays in order of their start; two statements. statements receives them.
void LoadTimeAttendance(TMyDBConnector& db, const TReportPeriod& period, int depId, TNodeList& nodes,
                        const QVector<TDepartment>& departments, std::vector<std::unique_ptr<TTimeCardHolder>>& rows,
                        QStringList* statements = nullptr);
