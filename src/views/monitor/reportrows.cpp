/*
 * Loads report rows through TMyDBConnector: mutation rows for the lists, the attendance table, and
 * the time-attendance card holders with their stays. Each loader clears its output first and frees
 * the query on every path. Card and node numbers are cut to eight and four characters. Node texts
 * and names are looked up once per node number and cached for the rest of the result.
 */
#include "reportrows.h"

#include "common/texttables.h"
#include "db/mydbconnector.h"
#include "link/zepnode.h"

#include <QHash>

#include <algorithm>
#include <cmath>

bool LoadMutationRows(TMyDBConnector& db, const QString& sql, const TTextTables& texts, TNodeList& nodes,
                      std::deque<std::shared_ptr<const TMutationRow>>& rows)
{
    rows.clear();
    std::unique_ptr<TMyQuery> query;
    // An empty statement fails like a failed query: rows stays empty and false is returned.
    if (sql.isEmpty() || !db.Query(sql, query)) {
        db.FreeQuery(query);
        return false;
    }
    // Node texts repeat: each is made once and shared by the rows.
    QHash<QString, QString> nodeTexts;
    // Columns are found by name once, not per row.
    const int card = query->FieldIndex(QStringLiteral("CardNumber"));
    const int date = query->FieldIndex(QStringLiteral("MutDate"));
    const int type = query->FieldIndex(QStringLiteral("MutType"));
    const int direction = query->FieldIndex(QStringLiteral("MutDirection"));
    const int reason = query->FieldIndex(QStringLiteral("MutReason"));
    const int node = query->FieldIndex(QStringLiteral("NodeNr"));
    for (query->First(); !query->Eof(); query->Next()) {
        auto row = std::make_shared<TMutationRow>();
        row->CardNumber = TMyQuery::ToText(query->Field(card)).left(8);
        row->MutDate = TMyQuery::ToDateTime(query->Field(date));
        row->MutType = uint8_t(TMyQuery::ToInteger(query->Field(type)));
        row->MutText = texts.MutationTypeText(row->MutType);
        row->MutDirection = uint8_t(TMyQuery::ToInteger(query->Field(direction)));
        row->MutReason = uint8_t(TMyQuery::ToInteger(query->Field(reason)));
        row->AlertText = texts.MutationReasonText(row->MutReason);
        row->NodeNr = TMyQuery::ToText(query->Field(node)).left(4);
        auto text = nodeTexts.constFind(row->NodeNr);
        // FindNode's result and the number both go to NodeText, and the text is stored for later
        // rows with the same node.
        if (text == nodeTexts.constEnd())
            text = nodeTexts.insert(row->NodeNr, NodeText(FindNode(nodes, row->NodeNr), row->NodeNr));
        row->NodeText = *text;
        rows.push_back(std::move(row));
    }
    db.FreeQuery(query);
    return true;
}

bool LoadAttendanceRows(TMyDBConnector& db, std::vector<TAttendanceRow>& rows)
{
    rows.clear();
    std::unique_ptr<TMyQuery> query;
    // SELECT *, so the fields are read by name.
    const bool ok = db.Query(QStringLiteral("SELECT * FROM Attendance"), query);
    if (ok) {
        rows.reserve(size_t(query->RecordCount()));
        for (query->First(); !query->Eof(); query->Next()) {
            TAttendanceRow row;
            row.CardNumber = query->FieldAsString(QStringLiteral("CardNumber")).left(8);
            row.CardHolder = query->FieldAsString(QStringLiteral("CardHolder"));
            row.DepID = query->FieldAsInteger(QStringLiteral("DepID"));
            row.LastSeen = query->FieldAsDateTime(QStringLiteral("LastSeen"));
            row.LastNodeNumber = query->FieldAsString(QStringLiteral("LastNodeNumber")).left(4);
            row.LastLocation = query->FieldAsString(QStringLiteral("LastLocation"));
            rows.push_back(std::move(row));
        }
    }
    db.FreeQuery(query);
    // An empty result still counts as success.
    return ok;
}

void LoadTimeAttendance(TMyDBConnector& db, const TReportPeriod& period, int depId, TNodeList& nodes,
                        const QVector<TDepartment>& departments, std::vector<std::unique_ptr<TTimeCardHolder>>& rows,
                        QStringList* statements)
{
    rows.clear();
    // Both statements are built before any query, so statements receives both even when a query
    // fails.
    const QString cardSql = TimeAttendanceCardStatement(db, period, depId);
    const QString staySql = TimeAttendanceStayStatement(db, period);
    if (statements)
        *statements = QStringList{cardSql, staySql};
    std::unique_ptr<TMyQuery> query;
    // If the card query fails or finds nothing, rows stays empty and the stay query is never run.
    if (db.Query(cardSql, query)) {
        rows.reserve(size_t(query->RecordCount()));
        for (query->First(); !query->Eof(); query->Next()) {
            auto row = std::make_unique<TTimeCardHolder>();
            row->CardNumber = TMyQuery::ToText(query->Field(0)).left(8);
            row->DepID = TMyQuery::ToInteger(query->Field(1));
            // A null department name is taken from the departments list by DepID.
            row->DepName = query->Field(2).isNull() ? TDepartmentStore::Name(departments, row->DepID) : TMyQuery::ToText(query->Field(2));
            if (const TZEPNode* node = FindNode(nodes, row->FirstInNodeNr))
                row->FirstInNodeName = node->NodeName;
            rows.push_back(std::move(row));
        }
    }
    db.FreeQuery(query);
    if (rows.empty())
        return;
    // The stays of every card in one statement, each card's in order of their start.
    if (db.Query(staySql, query)) {
        QHash<QString, QString> nodeNames;
        // Node names are cached per number; a node the list does not find caches an empty name.
        const auto nodeName = [&](const QString& number) {
            auto it = nodeNames.constFind(number);
            if (it == nodeNames.constEnd()) {
                const TZEPNode* node = FindNode(nodes, number);
                it = nodeNames.insert(number, node ? node->NodeName : QString());
            }
            return *it;
        };
        QHash<QString, std::vector<TTimeStay>> stays;
        const int card = query->FieldIndex(QStringLiteral("CardNumber"));
        const int in = query->FieldIndex(QStringLiteral("InDate"));
        const int inNode = query->FieldIndex(QStringLiteral("InNodeNr"));
        const int out = query->FieldIndex(QStringLiteral("OutDate"));
        const int outNode = query->FieldIndex(QStringLiteral("OutNodeNr"));
        for (query->First(); !query->Eof(); query->Next()) {
            TTimeStay stay;
            stay.InDate = TMyQuery::ToDateTime(query->Field(in));
            stay.OutDate = TMyQuery::ToDateTime(query->Field(out));
            // The absolute difference, with a millisecond fraction: in at 08:00:00.000 and out at
            // 16:30:00.500 gives 30600.5, and an out before the in still gives a positive value.
            stay.Seconds = std::abs(double(stay.InDate.msecsTo(stay.OutDate)) / 1000.0);
            stay.InNodeNr = TMyQuery::ToText(query->Field(inNode)).left(4);
            stay.InNodeName = nodeName(stay.InNodeNr);
            stay.OutNodeNr = TMyQuery::ToText(query->Field(outNode)).left(4);
            stay.OutNodeName = nodeName(stay.OutNodeNr);
            // Stays are grouped by lowercased card number, so cards that differ only in case
            // between the two results still match.
            stays[TMyQuery::ToText(query->Field(card)).toLower()].push_back(std::move(stay));
        }
        // A stable sort keeps the statement's order for stays with equal start times.
        for (auto& list : stays)
            std::stable_sort(list.begin(), list.end(), [](const TTimeStay& a, const TTimeStay& b) { return a.InDate < b.InDate; });
        // A card listed under two departments gets its stays under both.
        for (auto& row : rows)
            for (const TTimeStay& stay : stays.value(row->CardNumber.toLower()))
                row->AddStay(stay);
    }
    // Freed whether or not the stay query ran; card holders with no stays keep an empty list.
    db.FreeQuery(query);
}
