// The reports through their store: each engine's form of the statements with every value apart
// from the text, filters that find exactly their rows whatever the text, and names as stored.
#include "storefixture.h"

#include "common/texttables.h"

#include <algorithm>

namespace {

// Checks the statement text and bound values without any database, in the Access and MySQL
// dialects.
TEST(ReportStatements, HistoryInBothFormsWithEveryValueApartFromTheText)
{
    TMyMSAccess access;
    TMyMySQL mysql;
    TMutationFilter filter;
    filter.TimeFilter = true;
    filter.TimeFrom = "8:00";
    filter.TimeTo = "17:00";
    filter.Types = {4, 6};
    filter.Nodes = {"0010", "0011"};
    // This card contains quotes and an OR; it must appear only in Values, while Sql holds one
    // placeholder per card.
    filter.Cards = {"0a0b0c0d", "x\") OR (\"1\"=\"1"};
    const QDate from(2026, 3, 1), to(2026, 3, 31);
    // Times are widened to whole minutes: "8:00" becomes "08:00:00" and "17:00" becomes
    // "17:00:59", so a mutation at 17:00:30 still counts as up to 17:00.
    const TReportStatement history = MutationHistoryStatement(access, from, to, filter);
    EXPECT_EQ(history.Sql,
              "SELECT TOP 100000 CardNumber, MutDate, MutType, MutDirection, MutReason, NodeNr FROM Mutations "
              "WHERE (MutDate >= ?) AND (DateValue(MutDate) <= ?) AND (TimeValue(MutDate) >= ?) AND (TimeValue(MutDate) <= ?) "
              "AND (MutType IN (?, ?)) AND (NodeNr IN (?, ?)) AND (CardNumber IN (?, ?)) ORDER BY MutDate ASC");
    // Values follow the placeholders in order: the two dates, the two times, then types, nodes and
    // cards.
    EXPECT_EQ(history.Values, (QVariantList{"2026-03-01", "2026-03-31", "08:00:00", "17:00:59", 4, 6, "0010", "0011", "0a0b0c0d",
                                            "x\") OR (\"1\"=\"1"}));
    // The MySQL form has DATE() and a trailing LIMIT where Access has DateValue and TOP; with an
    // empty filter only the two date bounds are bound.
    const TReportStatement unfiltered = MutationHistoryStatement(mysql, from, to, {});
    EXPECT_EQ(unfiltered.Sql, "SELECT CardNumber, MutDate, MutType, MutDirection, MutReason, NodeNr FROM Mutations "
                              "WHERE (MutDate >= ?) AND (DATE(MutDate) <= ?) ORDER BY MutDate ASC LIMIT 100000");
    EXPECT_EQ(unfiltered.Values, (QVariantList{"2026-03-01", "2026-03-31"}));
    // A time that is no time loads nothing rather than a broken statement.
    filter.TimeTo = "25:00";
    // An hour of 25 does not parse, so the whole statement comes back empty instead of carrying a
    // bad value.
    EXPECT_TRUE(MutationHistoryStatement(access, from, to, filter).IsEmpty());
}

// Rows go in through raw SQL and come back through the store, so a mangling on either side shows
// as a mismatch.
class TReportStoreTest : public TStoreTest {
protected:
    void SetUp() override
    {
        TStoreTest::SetUp();
        Texts.Fill();
    }
    TReportStore& Reports() { return Store->Reports(); }
    void Insert(const QString& sql, const QVariantList& values)
    {
        ASSERT_TRUE(Db->ExecuteAny(sql, values)) << sql.toStdString() << ": " << Db->GetLastError().toStdString();
    }
    // Every mutation gets type 2, direction 1 and reason 0; only card, time and node differ
    // between rows.
    void AddMutation(const QString& card, const QDateTime& when, const QString& node = "0010")
    {
        Insert("INSERT INTO Mutations (CardNumber, MutDate, MutType, MutDirection, MutReason, NodeNr) VALUES (?, ?, 2, 1, 0, ?)",
               {card, when, node});
    }
    // Runs History over the single day Day and returns sorted "card@node" strings, so the
    // comparison ignores the order History returns rows in.
    QStringList HistoryCards(const TMutationFilter& filter)
    {
        std::deque<std::shared_ptr<const TMutationRow>> rows;
        EXPECT_TRUE(Reports().History(Day, Day, filter, Texts, rows));
        QStringList cards;
        for (const auto& row : rows)
            cards << row->CardNumber + "@" + row->NodeNr;
        cards.sort();
        return cards;
    }

    const QDate Day{2026, 3, 2};
    TTextTables Texts;
};

TEST_P(TReportStoreTest, HistoryFiltersFindExactlyTheirRowsWhateverTheText)
{
    // Card numbers and nodes that quoting, a LIKE or a format marker would get wrong, each beside
    // a decoy that a wrong match would find too.
    const struct {
        const char* Card;
        const char* Node;
    } stored[] = {{"%", "0010"},      {"0%", "0010"},   {"_", "0010"},     {"a", "0010"},  {"%1", "0010"},
                  {"1", "0010"},      {"O'B\"\\1", "'\"\\_"}, {"O'B\"1", "0010"}, {"\\", "0010"}, {"\\\\", "0010"},
                  {"a\\%_b", "%"},    {"a%_b", "0011"}};
    // One minute apart from 8:00, so all rows fall within Day and none share a time.
    int minute = 0;
    for (const auto& row : stored)
        AddMutation(row.Card, QDateTime(Day, QTime(8, minute++)), row.Node);

    // A value treated as a LIKE pattern or losing a backslash would also find its decoy: "%" would
    // match "0%" and every other card, "O'B\"\\1" would match "O'B\"1".
    const struct {
        QStringList Cards;
        QStringList Nodes;
        QStringList Found; // card@node, sorted
    } cases[] = {
        {{"%"}, {}, {"%@0010"}},
        {{"_"}, {}, {"_@0010"}},
        {{"%1"}, {}, {"%1@0010"}},
        {{"O'B\"\\1"}, {}, {"O'B\"\\1@'\"\\_"}},
        {{"\\"}, {}, {"\\@0010"}},
        {{"a\\%_b", "1"}, {}, {"1@0010", "a\\%_b@%"}},
        {{"%%"}, {}, {}},
        {{}, {"'\"\\_", "%"}, {"O'B\"\\1@'\"\\_", "a\\%_b@%"}},
        {{"%", "0%"}, {"%"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.Cards.join(' ') + " / " + c.Nodes.join(' ')).toStdString());
        TMutationFilter filter;
        filter.Cards = c.Cards;
        filter.Nodes = c.Nodes;
        EXPECT_EQ(HistoryCards(filter), c.Found);
    }
    // With an empty filter every stored row comes back, twelve of them.
    EXPECT_EQ(HistoryCards({}).size(), qsizetype(std::size(stored)));
}

TEST_P(TReportStoreTest, NamesComeBackExactlyAsStored)
{
    const QStringList names = AwkwardNames();
    for (int i = 0; i < names.size(); ++i) {
        // Card numbers in capitals: names are found whatever the letter case.
        const QString card = QString("C%1").arg(i, 7, 10, QChar('0'));
        Insert("INSERT INTO CardHolders (CardNumber, CardHolder, DepID, AGID) VALUES (?, ?, 0, 1)", {card, names[i]});
        Insert("INSERT INTO Department (DepName) VALUES (?)", {names[i]});
        // The department just inserted has the highest DepID, which ties this card's attendance
        // and time rows to its name.
        const int depId = TMyQuery::ToInteger(Scalar("SELECT MAX(DepID) FROM Department"));
        Insert("INSERT INTO Attendance (CardNumber, CardHolder, DepID, LastSeen, LastNodeNumber, LastLocation) "
               "VALUES (?, ?, ?, ?, \"0010\", \"Main\")",
               {card.toLower(), names[i], depId, QDateTime(Day, QTime(8, 0))});
        Insert("INSERT INTO TimeAttendance (CardNumber, DepID, InDate, InNodeNr, OutDate, OutNodeNr) VALUES (?, ?, ?, \"0010\", ?, \"0011\")",
               {card.toLower(), depId, QDateTime(Day, QTime(8, i)), QDateTime(Day, QTime(9, i))});
        AddMutation(card.toLower(), QDateTime(Day, QTime(8, i)));
    }

    const TCardNameIndex index = Reports().CardHolderNames();
    std::vector<TAttendanceRow> present;
    ASSERT_TRUE(Reports().Attendance(present));
    std::vector<std::unique_ptr<TTimeCardHolder>> report;
    Reports().TimeAttendance({false, 0, Day, Day}, 0, {}, report);
    // More are asked for than exist, so all come back; the loop expects them oldest first.
    const std::vector<TMutationRow> newest = Reports().NewestMutations(100);
    ASSERT_EQ(present.size(), size_t(names.size()));
    ASSERT_EQ(report.size(), size_t(names.size()));
    ASSERT_EQ(newest.size(), size_t(names.size()));
    for (int i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].toStdString());
        // The lower-case form, as stored in attendance, time and mutation rows, while CardHolders
        // holds it in capitals.
        const QString card = QString("c%1").arg(i, 7, 10, QChar('0'));
        EXPECT_EQ(index.Find(card), names[i]);
        const auto at = std::find_if(present.begin(), present.end(), [&](const TAttendanceRow& row) { return row.CardNumber == card; });
        ASSERT_NE(at, present.end());
        EXPECT_EQ(at->CardHolder, names[i]);
        // Checked by position: the i-th report entry must be the i-th card, which here is both
        // insertion and card-number order.
        EXPECT_EQ(report[size_t(i)]->CardNumber, card);
        EXPECT_EQ(report[size_t(i)]->DepName, names[i]);
        EXPECT_EQ(newest[size_t(i)].CardNumber, card); // oldest first
        EXPECT_EQ(newest[size_t(i)].CardHolder, names[i]);
    }
}

} // namespace

ZEP_INSTANTIATE_ENGINES(TReportStoreTest);
