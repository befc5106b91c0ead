/*
 * Reads the reports' rows from the database into plain structures: the mutation history and the
 * newest mutations through one shared reader, the Attendance table, and the time-attendance card
 * holders with their stays. Each loader starts from empty output, runs its statement and builds
 * its rows. TMutationReader caches column indexes per result and node texts per node number.
 * TCardNameIndex supplies card holders' names from a single statement.
 */
#include "reportrows.h"

#include "common/texttables.h"
#include "db/mydbconnector.h"
#include "link/zepnode.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

// The columns of a mutation statement, found once per result.
struct TMutationColumns {
    // Looks each column up by name once, so every row is then read by index.
    explicit TMutationColumns(const TMyQuery& query)
        : Card(query.FieldIndex(QStringLiteral("CardNumber"))), Date(query.FieldIndex(QStringLiteral("MutDate"))),
          Type(query.FieldIndex(QStringLiteral("MutType"))), Direction(query.FieldIndex(QStringLiteral("MutDirection"))),
          Reason(query.FieldIndex(QStringLiteral("MutReason"))), Node(query.FieldIndex(QStringLiteral("NodeNr")))
    {
    }
    int Card, Date, Type, Direction, Reason, Node;
};

// The mutations' rows with their texts. Node texts repeat: each is made once and shared.
class TMutationReader {
public:
    // Without texts and nodes, the texts are left empty.
    TMutationReader(const TMyQuery& query, const TTextTables* texts, TNodeList* nodes)
        : FQuery(query), FColumns(query), FTexts(texts), FNodes(nodes)
    {
    }
    // The mutation of the query's current row.
    void Read(TMutationRow& row)
    {
        // Card numbers keep at most 8 characters and node numbers 4, cut the same way as in the
        // other loaders here.
        row.CardNumber = TMyQuery::ToText(FQuery.Field(FColumns.Card)).left(8);
        row.MutDate = TMyQuery::ToDateTime(FQuery.Field(FColumns.Date));
        row.MutType = uint8_t(TMyQuery::ToInteger(FQuery.Field(FColumns.Type)));
        row.MutDirection = uint8_t(TMyQuery::ToInteger(FQuery.Field(FColumns.Direction)));
        row.MutReason = uint8_t(TMyQuery::ToInteger(FQuery.Field(FColumns.Reason)));
        row.NodeNr = TMyQuery::ToText(FQuery.Field(FColumns.Node)).left(4);
        if (FTexts) {
            row.MutText = FTexts->MutationTypeText(row.MutType);
            row.AlertText = FTexts->MutationReasonText(row.MutReason);
        }
        // Without a node list the node text stays empty. The cache lives as long as the reader, so
        // texts are shared only among the rows of one result.
        if (FNodes) {
            auto text = FNodeTexts.constFind(row.NodeNr);
            if (text == FNodeTexts.constEnd())
                text = FNodeTexts.insert(row.NodeNr, NodeText(FindNode(*FNodes, row.NodeNr), row.NodeNr));
            row.NodeText = *text;
        }
    }

private:
    // Held by reference: the reader must not outlive its query, and Read takes whatever row the
    // caller has moved the query to.
    const TMyQuery& FQuery;
    const TMutationColumns FColumns;
    const TTextTables* FTexts;
    TNodeList* FNodes;
    // Node number to its text, filled as rows meet new nodes.
    QHash<QString, QString> FNodeTexts;
};

} // namespace

void TTimeCardHolder::AddStay(const TTimeStay& stay)
{
    // Only the first stay sets the first in, and every stay overwrites the last out. Stays must
    // therefore come in order of their start; LoadTimeAttendance sorts them first.
    if (Stays.empty()) {
        FirstIn = stay.InDate;
        FirstInNodeNr = stay.InNodeNr;
        FirstInNodeName = stay.InNodeName;
    }
    LastOut = stay.OutDate;
    LastOutNodeNr = stay.OutNodeNr;
    LastOutNodeName = stay.OutNodeName;
    // For example, stays of 1815 and 600 seconds give a total of 2415.
    Total += stay.Seconds;
    Stays.push_back(stay);
}

TCardNameIndex TCardNameIndex::Read(TMyDBConnector& db)
{
    TCardNameIndex names;
    std::unique_ptr<TMyQuery> query;
    // When the statement fails the index stays empty, and every Find returns an empty name.
    if (db.Query(QStringLiteral("SELECT CardNumber, CardHolder FROM CardHolders"), {}, query)) {
        names.FIndex.reserve(query->RecordCount());
        for (query->First(); !query->Eof(); query->Next()) {
            // Keys are lower-cased here and in Find, so "ab12" and "AB12" meet.
            const QString card = TMyQuery::ToText(query->Field(0)).toLower();
            if (!names.FIndex.contains(card)) // the first row of a number wins
                names.FIndex.insert(card, TMyQuery::ToText(query->Field(1)));
        }
    }
    return names;
}

bool LoadMutationRows(TMyDBConnector& db, const TReportStatement& statement, const TTextTables& texts, TNodeList& nodes,
                      std::deque<std::shared_ptr<const TMutationRow>>& rows)
{
    // Cleared first, so a failed or empty statement leaves no rows from an earlier call.
    rows.clear();
    std::unique_ptr<TMyQuery> query;
    if (statement.IsEmpty() || !db.Query(statement.Sql, statement.Values, query))
        return false;
    TMutationReader reader(*query, &texts, &nodes);
    for (query->First(); !query->Eof(); query->Next()) {
        auto row = std::make_shared<TMutationRow>();
        reader.Read(*row);
        rows.push_back(std::move(row));
    }
    return true;
}

std::vector<TMutationRow> LoadNewestMutations(TMyDBConnector& db, int count)
{
    std::vector<TMutationRow> rows;
    const TReportStatement statement = NewestMutationsStatement(db, count);
    std::unique_ptr<TMyQuery> query;
    // No rows or a failed statement: the name statement is never run.
    if (!db.Query(statement.Sql, statement.Values, query) || query->RecordCount() == 0)
        return rows;
    // All names with one statement, not one per row.
    const TCardNameIndex names = TCardNameIndex::Read(db);
    rows.reserve(size_t(query->RecordCount()));
    // No texts and no node list, so the rows keep empty texts for the caller to fill.
    TMutationReader reader(*query, nullptr, nullptr);
    // The statement returns the newest first. Walking from the last row back gives the oldest
    // first: rows 5, 4, 3 come out as 3, 4, 5. The loop stops once RecNo falls below 0.
    for (query->Last(); query->RecNo() >= 0; query->Prior()) {
        TMutationRow row;
        reader.Read(row);
        row.CardHolder = names.Find(row.CardNumber);
        rows.push_back(std::move(row));
    }
    return rows;
}

bool LoadAttendanceRows(TMyDBConnector& db, std::vector<TAttendanceRow>& rows)
{
    rows.clear();
    std::unique_ptr<TMyQuery> query;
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
    // Freed whether or not the query succeeded; on failure the rows stay empty.
    db.FreeQuery(query);
    return ok;
}

void LoadTimeAttendance(TMyDBConnector& db, const TReportPeriod& period, int depId, TNodeList& nodes,
                        const QVector<TDepartment>& departments, std::vector<std::unique_ptr<TTimeCardHolder>>& rows)
{
    // Cleared first, so a failed card statement leaves an empty report.
    rows.clear();
    const TReportStatement cards = TimeAttendanceCardStatement(db, period, depId);
    std::unique_ptr<TMyQuery> query;
    if (db.Query(cards.Sql, cards.Values, query)) {
        rows.reserve(size_t(query->RecordCount()));
        for (query->First(); !query->Eof(); query->Next()) {
            auto row = std::make_unique<TTimeCardHolder>();
            row->CardNumber = TMyQuery::ToText(query->Field(0)).left(8);
            row->DepID = TMyQuery::ToInteger(query->Field(1));
            // The left join gives a null name for a DepID with no Department row; the name is then
            // taken from the departments list passed in.
            row->DepName = query->Field(2).isNull() ? TDepartmentStore::Name(departments, row->DepID) : TMyQuery::ToText(query->Field(2));
            // FirstInNodeNr still holds its default "0000" here, so this names node 0000 when the
            // list has one. AddStay replaces both number and name once a stay is added.
            if (const TZEPNode* node = FindNode(nodes, row->FirstInNodeNr))
                row->FirstInNodeName = node->NodeName;
            rows.push_back(std::move(row));
        }
    }
    db.FreeQuery(query);
    // No card holders, so the stay statement is not run.
    if (rows.empty())
        return;
    // The stays of every card in one statement, each card's in order of their start.
    const TReportStatement stayStatement = TimeAttendanceStayStatement(db, period);
    // The stay statement has no department condition, so it returns the stays of every card in the
    // period. Stays of cards not among the rows are never added.
    if (db.Query(stayStatement.Sql, stayStatement.Values, query)) {
        QHash<QString, QString> nodeNames;
        // Each node number is looked up once; an unknown number is cached as an empty name.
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
            // Seconds between in and out, never negative: in at 08:00:00 and out at 08:30:15 gives
            // 1815.
            stay.Seconds = std::abs(double(stay.InDate.msecsTo(stay.OutDate)) / 1000.0);
            stay.InNodeNr = TMyQuery::ToText(query->Field(inNode)).left(4);
            stay.InNodeName = nodeName(stay.InNodeNr);
            stay.OutNodeNr = TMyQuery::ToText(query->Field(outNode)).left(4);
            stay.OutNodeName = nodeName(stay.OutNodeNr);
            // Grouped by lower-cased card number, so a row finds its stays whatever the letter
            // case of either number.
            stays[TMyQuery::ToText(query->Field(card)).toLower()].push_back(std::move(stay));
        }
        // Stable, so stays with the same start keep the statement's order; AddStay needs them in
        // order of their start.
        for (auto& list : stays)
            std::stable_sort(list.begin(), list.end(), [](const TTimeStay& a, const TTimeStay& b) { return a.InDate < b.InDate; });
        // A card listed under two departments gets its stays under both.
        for (auto& row : rows)
            for (const TTimeStay& stay : stays.value(row->CardNumber.toLower()))
                row->AddStay(stay);
    }
    db.FreeQuery(query);
}
