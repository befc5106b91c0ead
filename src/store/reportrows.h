#pragma once
#include "departmentstore.h"
#include "reportstatements.h"

#include "events/mutationrow.h"

#include <QDateTime>
#include <QHash>

#include <deque>
#include <memory>
#include <vector>

class TMyDBConnector;
class TNodeList;
struct TTextTables;

// The rows of the reports read from a connector, without any widget: what the views show
// (through TReportStore), and what the benchmarks time.

// One present card holder as the Attendance table holds it.
struct TAttendanceRow {
    QString CardNumber;
    QString CardHolder;
    int DepID = 0;
    QDateTime LastSeen;
    QString LastNodeNumber;
    QString LastLocation;
};

// One closed stay of a card holder.
struct TTimeStay {
    double Seconds = 0; // |OutDate - InDate|
    QDateTime InDate;
    QDateTime OutDate;
    QString InNodeNr;
    QString InNodeName; // empty when the node is not known
    QString OutNodeNr;
    QString OutNodeName;
};

// One card holder of the time-attendance report (a card number under one department) with
// its stays.
struct TTimeCardHolder {
    QString CardNumber;
    QString Name; // filled by the name worker
    int DepID = 0;
    QString DepName;
    double Total = 0;
    QDateTime FirstIn; // of the first stay; invalid when none
    QDateTime LastOut; // of the last stay
    QString FirstInNodeNr = QStringLiteral("0000");
    QString FirstInNodeName;
    QString LastOutNodeNr = QStringLiteral("0000");
    QString LastOutNodeName;
    std::vector<TTimeStay> Stays;
    int Row = 0; // its position in the report's tree

    // Appends a stay: the first gives the first in, the last the last out; the total grows.
    void AddStay(const TTimeStay& stay);
};

// Every card holder's name by card number, read with one statement (deleted card holders
// included). Card numbers match whatever their letter case; where the table holds a number
// twice, the first row of the result wins.
class TCardNameIndex {
public:
    // Empty when the statement fails.
    static TCardNameIndex Read(TMyDBConnector& db);
    bool IsEmpty() const { return FIndex.isEmpty(); }
    // The name of the card, empty when it is not known.
    QString Find(const QString& card) const { return FIndex.value(card.toLower()); }

private:
    QHash<QString, QString> FIndex; // lower-case card number -> name
};

// The mutations of the history's statement, in its order, with their texts; the names are left
// empty. False when the statement fails or is empty (rows then empty).
bool LoadMutationRows(TMyDBConnector& db, const TReportStatement& statement, const TTextTables& texts, TNodeList& nodes,
                      std::deque<std::shared_ptr<const TMutationRow>>& rows);
// The newest `count` stored mutations, oldest first, with their card holders' names (the texts
// are the list's to fill): two statements, the names read only when there are rows.
std::vector<TMutationRow> LoadNewestMutations(TMyDBConnector& db, int count);
// Every row of the Attendance table. False when the query fails.
bool LoadAttendanceRows(TMyDBConnector& db, std::vector<TAttendanceRow>& rows);
// The card holders of the period (and department, depId > 0) with their closed stays, each card
// holder's stays in order of their start; two statements.
void LoadTimeAttendance(TMyDBConnector& db, const TReportPeriod& period, int depId, TNodeList& nodes,
                        const QVector<TDepartment>& departments, std::vector<std::unique_ptr<TTimeCardHolder>>& rows);
