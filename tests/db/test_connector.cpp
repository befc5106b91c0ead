// The connector on both engines: callbacks, Execute's one-row rule, result sets, the Jet forms
// the callers write, case-insensitive card numbers and hostile texts.
#include "dbfixture.h"

#include "db/dbschema.h"

#include <QDateTime>

#include <algorithm>
#include <stdexcept>

namespace {

// Shared fixture for the connector tests. ConnectWithSchema connects and creates the full schema,
// while some tests start unconnected or connect without the schema.
class TConnector : public TDbTest {
protected:
    void ConnectWithSchema()
    {
        ASSERT_TRUE(Db->Connect()) << Db->GetLastError().toStdString();
        QString error;
        ASSERT_TRUE(CreateSchema(*Db, error)) << error.toStdString();
    }
};

TEST_P(TConnector, CallbacksFollowTheConnectionState)
{
    // Counts how often each callback fires across connect, disconnect and reconnect.
    int connects = 0, disconnects = 0;
    Db->OnConnect = [&] { ++connects; };
    Db->OnDisconnect = [&] { ++disconnects; };

    ASSERT_TRUE(Db->Connect());
    EXPECT_TRUE(Db->IsConnected());
    EXPECT_EQ(connects, 1);
    EXPECT_EQ(disconnects, 0);

    Db->Disconnect();
    EXPECT_FALSE(Db->IsConnected());
    Db->Disconnect(); // also when not connected
    // Each Disconnect fires OnDisconnect whether a connection was open or not, so the two calls
    // count two.
    EXPECT_EQ(disconnects, 2);

    // Reconnect fires one disconnect and one connect, taking the counts to 2 and 3.
    EXPECT_TRUE(Db->Reconnect());
    EXPECT_EQ(connects, 2);
    EXPECT_EQ(disconnects, 3);

    // A failure inside the callback is caught: the connection stands, the message is kept.
    Db->OnConnect = [] { throw std::runtime_error("log file locked"); };
    EXPECT_TRUE(Db->Connect());
    EXPECT_EQ(Db->GetLastError(), QStringLiteral("log file locked"));
}

TEST_P(TConnector, FailedConnectFiresNoCallback)
{
    std::unique_ptr<TMyDBConnector> db;
    // Each engine gets a target that cannot be opened: an unknown database on the server, or a
    // file that does not exist.
    if (GetParam() == TEngine::MySQL) {
        TMySQLSettings settings = TMariaDBServer::Instance().Settings(QStringLiteral("nosuchdatabase"));
        db = std::make_unique<TMyMySQL>(settings);
    } else {
        db = std::make_unique<TMyMSAccess>(QStringLiteral("data/missing.accdb"));
    }
    int calls = 0;
    db->OnConnect = [&] { ++calls; };
    db->OnDisconnect = [&] { ++calls; };
    EXPECT_FALSE(db->Connect());
    EXPECT_FALSE(db->IsConnected());
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(db->GetLastError().isEmpty());
    if (GetParam() == TEngine::Access) {
        EXPECT_TRUE(db->GetLastError().contains(QStringLiteral("missing.accdb"))) << db->GetLastError().toStdString();
        // Connecting does not create the missing file.
        EXPECT_FALSE(QFile::exists(Home.File(QStringLiteral("data/missing.accdb"))));
    }
    // Statements on a connector that is not connected fail the same quiet way.
    std::unique_ptr<TMyQuery> query;
    EXPECT_FALSE(db->Query(QStringLiteral("SELECT 1"), query));
    EXPECT_FALSE(db->ExecuteAny(QStringLiteral("DELETE FROM Mutations")));
}

TEST_P(TConnector, ExecuteIsTrueOnlyForExactlyOneChangedRow)
{
    ConnectWithSchema();
    Run(QStringLiteral("INSERT INTO Department (DepName) VALUES(\"A\")"));
    Run(QStringLiteral("INSERT INTO Department (DepName) VALUES(\"B\")"));
    // Each statement with the result Execute must give: true only when exactly one row is matched,
    // and false for zero rows, several rows, DDL or a SELECT.
    struct TCase {
        const char* Sql;
        bool Execute;
    } cases[] = {
        {"INSERT INTO NodeGroup (NGID, NGName) VALUES(21, \"x\")", true},
        {"UPDATE Department SET DepName = \"C\" WHERE DepName = \"A\"", true},
        {"UPDATE Department SET DepName = \"C\" WHERE DepName = \"C\"", true}, // matched, value unchanged
        {"UPDATE Department SET DepName = \"D\"", false},                      // two rows changed
        {"UPDATE Department SET DepName = \"E\" WHERE DepID = 999", false},
        {"DELETE * FROM Attendance", false},
        {"CREATE TABLE Extra(X integer)", false},
        {"SELECT DepID FROM Department WHERE DepName = \"B\"", false}, // returns a row, changes none
    };
    // The cases run in order on A and B. A becomes C (one row), C to C still matches one row, the
    // unfiltered UPDATE changes both rows to D, and the later statements change none.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Sql);
        EXPECT_EQ(Db->Execute(QString::fromLatin1(c.Sql)), c.Execute) << Db->GetLastError().toStdString();
    }
    // Both rows were changed although Execute said false.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Department WHERE DepName = \"D\"")), 2);
    // The variant for "ran without error, any number of rows".
    EXPECT_TRUE(Db->ExecuteAny(QStringLiteral("DELETE * FROM Attendance")));
    // ExecuteAny is true for any row count, including none, and false only on an error such as an
    // unknown table.
    EXPECT_TRUE(Db->ExecuteAny(QStringLiteral("DELETE FROM Department")));
    EXPECT_FALSE(Db->ExecuteAny(QStringLiteral("DELETE FROM NoSuchTable")));
}

TEST_P(TConnector, FailuresKeepTheirMessageUntilTheNextFailure)
{
    ConnectWithSchema();
    std::unique_ptr<TMyQuery> query;
    // The misspelt keywords make the engine refuse the statement.
    EXPECT_FALSE(Db->Query(QStringLiteral("SELEC CardNumber FORM CardHolders"), query));
    ASSERT_NE(query, nullptr); // handed out unopened
    EXPECT_FALSE(query->IsOpen());
    const QString message = Db->GetLastError();
    EXPECT_FALSE(message.isEmpty());
    // FreeQuery releases the object and sets the pointer to null.
    Db->FreeQuery(query);
    EXPECT_EQ(query, nullptr);
    Db->FreeQuery(query); // an empty one is ignored

    // The freed pointer can be reused for the next query.
    EXPECT_TRUE(Db->Query(QStringLiteral("SELECT * FROM CardHolders"), query));
    EXPECT_TRUE(Db->ExecuteAny(QStringLiteral("DELETE FROM Mutations")));
    // After two successful calls, the message of the failed query is still there.
    EXPECT_EQ(Db->GetLastError(), message);

    // A new failure, on an unknown table, replaces the kept message.
    EXPECT_FALSE(Db->Execute(QStringLiteral("INSERT INTO NoSuchTable VALUES(1)")));
    EXPECT_NE(Db->GetLastError(), message);
}

TEST_P(TConnector, OnlyOneStatementRunsPerCall)
{
    ConnectWithSchema();
    // Two statements in one call are refused together: the DROP never runs, so Security still has
    // its one row.
    EXPECT_FALSE(Db->ExecuteAny(QStringLiteral("DELETE FROM Mutations; DROP TABLE Security")));
    EXPECT_FALSE(Db->GetLastError().isEmpty());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Security")), 1);
    EXPECT_TRUE(Db->ExecuteAny(QStringLiteral("DELETE FROM Mutations;"))); // a closing ';' is fine
}

TEST_P(TConnector, CommentsAndBracketedNamesHoldQuotesAndSemicolons)
{
    ConnectWithSchema();
    // Both engines' name quotes inside a bracketed name stay part of the name.
    Run(QStringLiteral("CREATE TABLE [we\"ird`] (a INTEGER)"));
    // The apostrophe in the -- comment does not open a text, so the INSERT counts as one
    // statement.
    EXPECT_TRUE(Db->ExecuteAny(QStringLiteral("INSERT INTO [we\"ird`] (a) VALUES (1) -- it's one row")))
        << Db->GetLastError().toStdString();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) /* it's; all */ FROM [we\"ird`]")), 1);
    // A statement behind a comment that holds a quote is still a second statement.
    EXPECT_FALSE(Db->ExecuteAny(QStringLiteral("SELECT 1 /* ' */; DROP TABLE Security; -- '")));
    // One name (SQLite reads an unknown quoted name as a text value; MySQL finds no such column).
    Db->ExecuteAny(QStringLiteral("SELECT [a\"; DROP TABLE Security; --] FROM Mutations"));
    // An unclosed block comment is refused. This call and the unchecked one before it are judged
    // only by Security keeping its row.
    EXPECT_FALSE(Db->ExecuteAny(QStringLiteral("SELECT 1 /* never closed")));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Security")), 1);
}

TEST_P(TConnector, TextsInSubSelectsKeepTheirPercentSigns)
{
    ConnectWithSchema();
    // Two holders whose names differ only where the first has its percent sign.
    Run(QStringLiteral("INSERT INTO CardHolders (CardNumber, CardHolder, DepID, AGID, Deleted) VALUES (\"0000a001\", \"50%2 off\", 1, 1, 0)"));
    Run(QStringLiteral("INSERT INTO CardHolders (CardNumber, CardHolder, DepID, AGID, Deleted) VALUES (\"0000a002\", \"501 off\", 1, 1, 0)"));
    // MySQL reads the sub-select of an UPDATE on the same table as a derived table.
    EXPECT_TRUE(Db->ExecuteAny(QStringLiteral("UPDATE CardHolders SET Deleted = 1 WHERE CardNumber IN "
                                              "(SELECT CardNumber FROM CardHolders WHERE CardHolder = \"50%2 off\")")))
        << Db->GetLastError().toStdString();
    // Only the 50%2 off row is marked deleted; the other row stays as it was.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM CardHolders WHERE Deleted = 1 AND CardNumber = \"0000a001\"")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM CardHolders WHERE Deleted = 1 AND CardNumber = \"0000a002\"")), 0);
}

TEST_P(TConnector, ResultSetKnowsItsCountAndMovesBothWays)
{
    ConnectWithSchema();
    // Three holders with a date, a NULL and a date as CardInactive, and Deleted set to 0, 1, 0.
    Run(QStringLiteral("INSERT INTO CardHolders (CardNumber, CardHolder, DepID, AGID, CardInactive, Deleted) "
                       "VALUES(\"0000000a\", \"Anna\", 3, 1, \"2024-03-01 00:00:00\", 0)"));
    Run(QStringLiteral("INSERT INTO CardHolders (CardNumber, CardHolder, DepID, AGID, CardInactive, Deleted) "
                       "VALUES(\"0000000b\", \"Bram\", 4, 2, NULL, 1)"));
    Run(QStringLiteral("INSERT INTO CardHolders (CardNumber, CardHolder, DepID, AGID, CardInactive, Deleted) "
                       "VALUES(\"0000000c\", \"Carla\", 5, 3, \"2025-12-31 23:59:59\", 0)"));
    std::unique_ptr<TMyQuery> q;
    ASSERT_TRUE(Db->Query(QStringLiteral("SELECT CardNumber, CardHolder, DepID, CardInactive, Deleted FROM CardHolders "
                                         "ORDER BY CardNumber"),
                          q));
    EXPECT_TRUE(q->IsOpen());
    // RecordCount gives the total before any walking.
    EXPECT_EQ(q->RecordCount(), 3);
    q->Last();
    EXPECT_EQ(q->FieldAsString(QStringLiteral("cardholder")), QStringLiteral("Carla")); // names ignore case
    EXPECT_EQ(q->FieldAsDateTime(QStringLiteral("CardInactive")), QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)));
    // Ordered by card number, one step back from Carla is Bram: DepID 4, deleted, CardInactive
    // NULL.
    q->Prior();
    EXPECT_EQ(q->FieldAsInteger(QStringLiteral("DepID")), 4);
    EXPECT_TRUE(q->FieldAsBoolean(QStringLiteral("Deleted")));
    EXPECT_TRUE(q->FieldIsNull(QStringLiteral("CardInactive")));
    // A NULL date reads as an invalid QDateTime.
    EXPECT_FALSE(q->FieldAsDateTime(QStringLiteral("CardInactive")).isValid());
    // From Bram, one Prior reaches Anna and the second steps before the first row.
    q->Prior();
    q->Prior();
    EXPECT_TRUE(q->Bof());
    q->First();
    EXPECT_EQ(q->FieldAsString(QStringLiteral("CardNumber")), QStringLiteral("0000000a"));
    EXPECT_FALSE(q->FieldAsBoolean(QStringLiteral("Deleted")));
    int rows = 0;
    // Walking from First to Eof counts all three rows.
    for (q->First(); !q->Eof(); q->Next())
        ++rows;
    EXPECT_EQ(rows, 3);
    EXPECT_TRUE(q->FieldIsNull(QStringLiteral("CardNumber"))); // past the end: no current row
    Db->FreeQuery(q);

    ASSERT_TRUE(Db->Query(QStringLiteral("SELECT CardNumber FROM CardHolders WHERE CardNumber = \"ffffffff\""), q));
    EXPECT_EQ(q->RecordCount(), 0);
    // An empty result is at Eof at once.
    EXPECT_TRUE(q->Eof());
}

TEST_P(TConnector, AccessFormsRunOnBothEngines)
{
    ConnectWithSchema();
    // Mutations on 6, 7 (twice) and 8 March 2011. The first is just before midnight and the last
    // exactly on it, to test the date bounds.
    const char* mutations[] = {
        "INSERT INTO Mutations (CardNumber, MutDate, MutType, MutDirection, MutReason, NodeNr) VALUES(\"0000000a\", \"2011-03-06 23:59:59\", 2, 1, 0, \"0001\")",
        "INSERT INTO Mutations (CardNumber, MutDate, MutType, MutDirection, MutReason, NodeNr) VALUES(\"0000000a\", \"2011-03-07 08:15:00\", 2, 1, 0, \"0001\")",
        "INSERT INTO Mutations (CardNumber, MutDate, MutType, MutDirection, MutReason, NodeNr) VALUES(\"0000000b\", \"2011-03-07 17:30:00\", 1, 0, 3, \"0002\")",
        "INSERT INTO Mutations (CardNumber, MutDate, MutType, MutDirection, MutReason, NodeNr) VALUES(\"0000000c\", \"2011-03-08 00:00:00\", 2, 0, 0, \"0002\")",
    };
    // Each insert must change exactly one row.
    for (const char* sql : mutations)
        ASSERT_TRUE(Db->Execute(QString::fromLatin1(sql))) << Db->GetLastError().toStdString();
    // Two nodes, only the first not deleted, for the boolean forms.
    Run(QStringLiteral("INSERT INTO Node (NGID, NodeNumber, NodeName, Deleted) VALUES(1, \"0001\", \"Door\", 0)"));
    Run(QStringLiteral("INSERT INTO Node (NGID, NodeNumber, NodeName, Deleted) VALUES(1, \"0002\", \"Gate\", 1)"));

    // Each case: a query in the Access forms, its first field as text, and its row count.
    struct TCase {
        const char* Sql;
        QVariant First; // first field of the first row
        int Rows;
    } cases[] = {
        {"SELECT TOP 2 CardNumber, MutDate FROM Mutations ORDER BY MutDate DESC", QStringLiteral("0000000c"), 2},
        {"SELECT TOP 1 NodeNr FROM Mutations WHERE (CardNumber = \"0000000b\") ORDER BY MutDate DESC", QStringLiteral("0002"), 1},
        {"SELECT CardNumber FROM Mutations WHERE MutDate = (SELECT TOP 1 MutDate FROM Mutations ORDER BY MutDate ASC)",
         QStringLiteral("0000000a"), 1},
        {"SELECT COUNT(*) FROM Mutations WHERE (MutDate >= #2011-03-07#) AND (DateValue(MutDate) <= #2011-03-07#)", 2, 1},
        {"SELECT COUNT(*) FROM Mutations WHERE MutDate < #03/07/2011#", 1, 1},
        {"SELECT COUNT(*) FROM Mutations WHERE (TimeValue(MutDate) >= \"08:00:00\") AND (TimeValue(MutDate) <= \"17:30:00\")", 2, 1},
        {"SELECT COUNT(*) FROM Node WHERE NOT Deleted", 1, 1},
        {"SELECT COUNT(NodeID) FROM Node WHERE Deleted", 1, 1},
        {"SELECT COUNT(*) FROM CardHolders WHERE CardInactive Is Null", 0, 1},
        {"SELECT COUNT(*) FROM Mutations WHERE CardNumber IN (SELECT TOP 1 CardNumber FROM Mutations ORDER BY MutDate DESC)", 1, 1},
        {"SELECT COUNT(*) FROM [Mutations] WHERE [MutDate] >= #03/07/2011 8:15:00 AM#", 3, 1},
        {"SELECT COUNT(*) FROM Node WHERE Deleted = True", 1, 1},
        {"SELECT CardNumber FROM Mutations ORDER BY MutDate DESC LIMIT 1", QStringLiteral("0000000c"), 1}, // the MySQL form
        {"SELECT DISTINCT TOP 1 CardNumber FROM Mutations WHERE NOT (MutReason Is Null) ORDER BY CardNumber", QStringLiteral("0000000a"), 1},
    };
    // Worked cases: #03/07/2011# is 7 March, month first, so only the 6 March row is earlier.
    // TimeValue between 08:00 and 17:30 keeps 08:15 and 17:30, since both ends are included.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Sql);
        std::unique_ptr<TMyQuery> q;
        ASSERT_TRUE(Db->Query(QString::fromLatin1(c.Sql), q)) << Db->GetLastError().toStdString();
        EXPECT_EQ(q->RecordCount(), c.Rows);
        // Compared as text through ToText, so numbers and strings compare alike.
        EXPECT_EQ(TMyQuery::ToText(q->Field(0)), c.First.toString());
    }

    // No row before 1999 makes Execute false. Exactly the 6 March row is older than 7 March, so
    // the second Execute is true and three rows remain.
    EXPECT_FALSE(Db->Execute(QStringLiteral("DELETE * FROM Mutations WHERE MutDate < #1999-01-01#")));
    EXPECT_TRUE(Db->Execute(QStringLiteral("DELETE * FROM Mutations WHERE MutDate < #03/07/2011#")));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Mutations")), 3);

    // NOW() is the current local moment.
    Run(QStringLiteral("INSERT INTO Attendance (CardNumber, CardHolder, DepID, LastSeen, LastNodeNumber, LastLocation) "
                       "VALUES(\"0000000a\", \"Anna\", 1, NOW(), \"0001\", \"Door\")"));
    // The inserted NOW() must lie within five seconds of the test's local clock.
    const QDateTime seen = TMyQuery::ToDateTime(Scalar(QStringLiteral("SELECT LastSeen FROM Attendance")));
    EXPECT_LE(qAbs(seen.secsTo(QDateTime::currentDateTime())), 5);
}

TEST_P(TConnector, WeekNumbersStartOnMondayWithTheWeekOfFirstJanuary)
{
    ConnectWithSchema();
    struct TCase {
        const char* Date;
        int Week;
    } cases[] = {
        {"2011-01-01", 1},  // Saturday: week 1 holds 1 January
        {"2011-01-02", 1},  // Sunday, still week 1
        {"2011-01-03", 2},  // Monday starts week 2
        {"2011-03-07", 11},
        {"2018-01-01", 1},  // a Monday
        {"2018-01-08", 2},
        {"2012-12-31", 54}, // 1 January 2012 was a Sunday: this Monday opens a 54th week
        {"2016-12-31", 53}, // Saturday
    };
    // The expected week is also written as DepID; only InDate is read back.
    for (const TCase& c : cases)
        Run(QStringLiteral("INSERT INTO TimeAttendance (CardNumber, DepID, InDate) VALUES(\"w\", %1, \"%2 10:00:00\")")
                .arg(c.Week)
                .arg(QString::fromLatin1(c.Date)));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Date);
        // DATEPART "ww" with 2 for Monday as first day and 1 for the week of 1 January as week 1,
        // the Access arguments.
        EXPECT_EQ(Count(QStringLiteral("SELECT DATEPART(\"ww\",InDate,2,1) FROM TimeAttendance WHERE InDate = \"%1 10:00:00\"")
                            .arg(QString::fromLatin1(c.Date))),
                  c.Week);
    }
    // Three dates fall in week 1: 2011-01-01, 2011-01-02 and 2018-01-01.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TimeAttendance WHERE (DATEPART(\"ww\",InDate,2,1) = 1)")), 3);
}

// The time-attendance close of the event path: TOP in a sub-select on the table being changed.
TEST_P(TConnector, UpdateWithTopInSubSelectOnTheSameTable)
{
    ConnectWithSchema();
    // Two records of the card on one day; only the 13:00 one is still open.
    Run(QStringLiteral("INSERT INTO TimeAttendance (CardNumber, DepID, InDate, OutDate, InNodeNr) VALUES(\"0000abcd\", 1, \"2011-03-07 08:00:00\", \"2011-03-07 12:00:00\", \"0001\")"));
    Run(QStringLiteral("INSERT INTO TimeAttendance (CardNumber, DepID, InDate, OutDate, InNodeNr) VALUES(\"0000abcd\", 1, \"2011-03-07 13:00:00\", NULL, \"0001\")"));
    const QString close = QStringLiteral(
        "UPDATE TimeAttendance SET OutDate = \"2011-03-07 17:00:00\", OutNodeNr = \"0002\" WHERE (CardNumber = \"0000ABCD\") "
        "AND (OutDate IS NULL) AND (InDate = (SELECT TOP 1 InDate FROM TimeAttendance WHERE (CardNumber = \"0000ABCD\") "
        "GROUP BY InDate ORDER BY InDATE DESC))");
    // The sub-select picks the newest InDate, 13:00, which has no OutDate, so exactly one row
    // changes. The upper-case card still matches the stored lower-case one.
    EXPECT_TRUE(Db->Execute(close)) << Db->GetLastError().toStdString();
    EXPECT_FALSE(Db->Execute(close)); // newest record closed already
    EXPECT_EQ(Scalar(QStringLiteral("SELECT OutNodeNr FROM TimeAttendance WHERE InDate = \"2011-03-07 13:00:00\"")).toString(),
              QStringLiteral("0002"));
}

TEST_P(TConnector, CardNumbersCompareWithoutCase)
{
    ConnectWithSchema();
    Run(QStringLiteral("INSERT INTO CardHolders (CardNumber, CardHolder, DepID, AGID, Deleted) VALUES(\"00abcdef\", \"Anna\", 1, 1, 0)"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CardHolder FROM CardHolders WHERE (CardNumber = \"00ABCDEF\") AND (NOT Deleted)")).toString(),
              QStringLiteral("Anna"));
    // Execute returns true because one row matched, though the case is mixed.
    EXPECT_TRUE(Db->Execute(QStringLiteral("UPDATE CardHolders SET Deleted = 1 WHERE CardNumber = \"00AbCdEf\"")));
    // LIKE ignores case as well: ANN finds Anna.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM CardHolders WHERE CardHolder LIKE \"%ANN%\"")), 1);
    Run(QStringLiteral("INSERT INTO Attendance (CardNumber, CardHolder) VALUES(\"00abcdef\", \"Anna\")"));
    // DELETE finds the attendance row too, so Execute is true.
    EXPECT_TRUE(Db->Execute(QStringLiteral("DELETE * FROM Attendance WHERE CardNumber = \"00ABCDEF\"")));
}

TEST_P(TConnector, TypedTextsAreStoredAndFoundAsTyped)
{
    ConnectWithSchema();
    const QStringList texts = {
        QStringLiteral("O\"Brien"), QStringLiteral("%"), QStringLiteral("\\"), QStringLiteral("\"; DROP TABLE Security; --"),
        QStringLiteral("ends with \\"), QStringLiteral("\\\""), QStringLiteral("it's"), QStringLiteral("#2011-03-07#"),
        QStringLiteral("[Name] `x`"), QStringLiteral("Zoë Ångström ✓"), QStringLiteral("TOP 5"), QStringLiteral("\"\""),
    };
    int n = 0;
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        // Card numbers are the running count padded to eight digits: 00000001, 00000002 and so on.
        const QString card = QStringLiteral("%1").arg(++n, 8, 10, QLatin1Char('0'));
        // Quote makes each text one literal, so its quotes, backslashes, #dates# and statement
        // tails stay data. The same literal fills both CardHolder and CardCustom1.
        ASSERT_TRUE(Db->Execute(QStringLiteral("INSERT INTO CardHolders (CardNumber, CardHolder, CardCustom1, DepID, AGID, Deleted) "
                                               "VALUES(%1, %2, %2, 1, 1, 0)")
                                    .arg(Db->Quote(card), Db->Quote(text))))
            << Db->GetLastError().toStdString();
        std::unique_ptr<TMyQuery> q;
        // Looked up by the same quoted text, the row must come back unchanged, card number
        // included.
        ASSERT_TRUE(Db->Query(QStringLiteral("SELECT CardNumber, CardHolder FROM CardHolders WHERE CardHolder = %1").arg(Db->Quote(text)), q))
            << Db->GetLastError().toStdString();
        ASSERT_EQ(q->RecordCount(), 1);
        EXPECT_EQ(q->FieldAsString(QStringLiteral("CardHolder")), text);
        EXPECT_EQ(q->FieldAsString(QStringLiteral("CardNumber")), card);
    }
    // A name filter finds the typed text anywhere, its wildcards taken as typed.
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        // The expected count is how many texts contain this one: "%" is only in itself, while a
        // single backslash is in three.
        const auto holding = std::count_if(texts.begin(), texts.end(), [&](const QString& t) { return t.contains(text); });
        // LikeContains builds the whole LIKE operand for a contains search; only CardCustom1 is
        // searched, which holds the same text.
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM CardHolders WHERE (NOT Deleted) AND (CardCustom1 LIKE %1)")
                            .arg(Db->LikeContains(text))),
                  holding)
            << Db->GetLastError().toStdString();
    }
    // Security keeps its row, and there is one holder per text.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Security")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM CardHolders")), texts.size());
}

// Values apart from the text: the same rows as quoted values give, on every call of a kept
// statement, a ? inside a text value left alone, and a mismatch refused rather than guessed.
TEST_P(TConnector, ValuesApartFromTheTextAreStoredAsTyped)
{
    ConnectWithSchema();
    // Four ? marks take values; the ? inside the "who?" literal is text, not a placeholder.
    const QString insert = QStringLiteral("INSERT INTO CardHolders (CardNumber, CardHolder, CardCustom1, CardCustom2, DepID, AGID, "
                                          "Deleted) VALUES(?, ?, \"who?\", ?, ?, 1, 0)");
    const QList<QVariant> names = {QStringLiteral("O\"Brien"), QStringLiteral("it's ?"), QStringLiteral("\\\""),
                                   QStringLiteral("\"; DROP TABLE Security; --"), QStringLiteral("Zoë ✓"), QString(),
                                   QVariant()};
    int n = 0;
    // Seven values: texts, an empty QString and a null QVariant.
    for (const QVariant& name : names) {
        SCOPED_TRACE(name.toString().toStdString());
        const QString card = QStringLiteral("0a%1").arg(++n, 6, 10, QLatin1Char('0'));
        // The QDateTime goes into CardCustom2 and is read back as the text 2026-03-07 08:05:09.
        ASSERT_TRUE(Db->Execute(insert, {card, name, QDateTime(QDate(2026, 3, 7), QTime(8, 5, 9)), n}))
            << Db->GetLastError().toStdString();
        std::unique_ptr<TMyQuery> q;
        ASSERT_TRUE(Db->Query(QStringLiteral("SELECT CardHolder, CardCustom1, CardCustom2, DepID FROM CardHolders "
                                             "WHERE (CardNumber = ?) AND (DepID = ?)"),
                              {card.toUpper(), n}, q))
            << Db->GetLastError().toStdString();
        ASSERT_EQ(q->RecordCount(), 1);
        EXPECT_EQ(q->Field(0).isNull(), name.isNull());
        EXPECT_EQ(q->FieldAsString(QStringLiteral("CardHolder")), name.toString());
        EXPECT_EQ(q->FieldAsString(QStringLiteral("CardCustom1")), QStringLiteral("who?"));
        EXPECT_EQ(q->FieldAsString(QStringLiteral("CardCustom2")), QStringLiteral("2026-03-07 08:05:09"));
        // Found by the quoted form too: the same value either way.
        if (!name.isNull()) {
            EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM CardHolders WHERE CardHolder = %1").arg(Db->Quote(name.toString()))), 1);
        }
    }
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Security")), 1);

    // Execute's one-row rule holds; ExecuteAny takes any number.
    EXPECT_FALSE(Db->Execute(QStringLiteral("UPDATE CardHolders SET DepID = ? WHERE DepID > ?"), {9, 2}));
    // Rows have DepID 1 to 7, so DepID > 2 matches five rows. Execute is therefore false and
    // ExecuteAny true for the same update, which leaves names.size() - 2 rows at 9.
    EXPECT_TRUE(Db->ExecuteAny(QStringLiteral("UPDATE CardHolders SET DepID = ? WHERE DepID > ?"), {9, 2}));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM CardHolders WHERE DepID = 9")), names.size() - 2);

    // Too few or too many values: refused as a fault of the statement, nothing written.
    EXPECT_FALSE(Db->ExecuteAny(QStringLiteral("DELETE * FROM CardHolders WHERE DepID = ?"), {}));
    EXPECT_FALSE(Db->LastErrorTransient());
    EXPECT_FALSE(Db->ExecuteAny(QStringLiteral("DELETE * FROM CardHolders WHERE DepID = ?"), {9, 9}));
    EXPECT_FALSE(Db->LastErrorTransient());
    // No row was deleted by the refused statements: all seven remain.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM CardHolders")), names.size());

    // A kept statement outlives a reconnect and a rolled-back transaction.
    const QString count = QStringLiteral("SELECT COUNT(*) FROM CardHolders WHERE DepID = ?");
    // Runs the kept count statement; -1 marks a query that returned no row.
    const auto counted = [&] {
        std::unique_ptr<TMyQuery> q;
        EXPECT_TRUE(Db->Query(count, {9}, q)) << Db->GetLastError().toStdString();
        return q->RecordCount() == 1 ? TMyQuery::ToInteger(q->Field(0)) : -1;
    };
    EXPECT_EQ(counted(), names.size() - 2);
    Db->Disconnect();
    ASSERT_TRUE(Db->Connect());
    // A transaction named test; the rollback below must undo the DELETE for the kept statement to
    // count five again.
    ASSERT_TRUE(Db->BeginTransaction(QStringLiteral("test"), 1000));
    EXPECT_TRUE(Db->ExecuteAny(QStringLiteral("DELETE * FROM CardHolders WHERE DepID = ?"), {9}));
    // Inside the transaction, the kept statement sees the DELETE.
    EXPECT_EQ(counted(), 0);
    Db->RollbackTransaction();
    // After the rollback the five DepID 9 rows are back.
    EXPECT_EQ(counted(), names.size() - 2);
}

// A unit of work under a named lock: all of it or nothing, the work's own reason or the
// engine's, and the lock free again for another workstation afterwards.
TEST_P(TConnector, LockedUnitOfWorkIsAllOrNothing)
{
    ConnectWithSchema();
    const auto addDepartment = [&](const char* name) {
        return Db->Execute(QStringLiteral("INSERT INTO Department (DepName) VALUES(?)"), {QString::fromLatin1(name)});
    };
    QString error;
    // The work fails at the unknown table, so the engine's message comes back and the Kept insert
    // is undone.
    EXPECT_FALSE(Db->RunInTransaction(QStringLiteral("test"), 1000, [&](QString&) {
        return addDepartment("Kept") && Db->ExecuteAny(QStringLiteral("INSERT INTO NoSuchTable (x) VALUES(1)"));
    }, error));
    EXPECT_TRUE(error.contains(QLatin1String("NoSuchTable"), Qt::CaseInsensitive)) << error.toStdString();
    // Here the work returns false with its own reason, which comes back as the error.
    EXPECT_FALSE(Db->RunInTransaction(QStringLiteral("test"), 1000, [&](QString& reason) {
        addDepartment("Kept");
        reason = QStringLiteral("not wanted");
        return false;
    }, error));
    EXPECT_EQ(error, QStringLiteral("not wanted"));
    // Neither attempt left a Kept department.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Department WHERE DepName = \"Kept\"")), 0);

    // Work that succeeds commits its insert.
    EXPECT_TRUE(Db->RunInTransaction(QStringLiteral("test"), 1000, [&](QString&) { return addDepartment("Kept"); }, error))
        << error.toStdString();
    // A second connection to the same database takes the same named lock after the first has let
    // it go.
    auto other = NewConnector();
    ASSERT_TRUE(other->Connect());
    // The other connector's own insert goes through under the same lock.
    EXPECT_TRUE(other->RunInTransaction(QStringLiteral("test"), 1000, [&](QString&) {
        return other->Execute(QStringLiteral("INSERT INTO Department (DepName) VALUES(\"Other\")"));
    }, error)) << error.toStdString();
    // Both committed units are stored.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Department WHERE DepName IN (\"Kept\", \"Other\")")), 2);
}

TEST_P(TConnector, JetTableDefinitionsAreTranslated)
{
    // Connected without the schema, so the table below is the only one made.
    ASSERT_TRUE(Db->Connect());
    // Jet column types: COUNTER as an auto-numbered key, TEXT(n), byte and integer; byte holds 255
    // here.
    Run(QStringLiteral("CREATE TABLE Sample(SampleID COUNTER CONSTRAINT SampleID PRIMARY KEY, Code TEXT(4), Flag byte, Amount integer)"));
    Run(QStringLiteral("ALTER TABLE Sample ADD Extra1 byte, Extra2 TEXT(10), Moment DATETIME"));
    EXPECT_TRUE(Db->Execute(QStringLiteral("INSERT INTO Sample (Code, Flag, Amount, Extra1, Extra2, Moment) VALUES(\"ab\", 255, -5, 7, \"x\", \"2011-03-07 10:00:00\")")));
    EXPECT_TRUE(Db->Execute(QStringLiteral("INSERT INTO Sample (Code) VALUES(\"cd\")")));
    std::unique_ptr<TMyQuery> q;
    // Code is matched without case: "AB" finds "ab".
    ASSERT_TRUE(Db->Query(QStringLiteral("SELECT SampleID, Flag, Amount, Extra1, Moment FROM Sample WHERE Code = \"AB\""), q));
    ASSERT_EQ(q->RecordCount(), 1);
    // The counter started at 1.
    EXPECT_EQ(q->FieldAsInteger(QStringLiteral("SampleID")), 1);
    EXPECT_EQ(q->FieldAsInteger(QStringLiteral("Flag")), 255);
    EXPECT_EQ(q->FieldAsInteger(QStringLiteral("Amount")), -5);
    EXPECT_EQ(q->FieldAsInteger(QStringLiteral("Extra1")), 7);
    // The DATETIME column gives back the inserted moment.
    EXPECT_EQ(q->FieldAsDateTime(QStringLiteral("Moment")), QDateTime(QDate(2011, 3, 7), QTime(10, 0)));
    // The second insert got SampleID 2.
    EXPECT_EQ(Count(QStringLiteral("SELECT MAX(SampleID) FROM Sample")), 2);
    // A column that exists already: the whole statement fails and adds nothing.
    EXPECT_FALSE(Db->ExecuteAny(QStringLiteral("ALTER TABLE Sample ADD Extra3 byte, Extra1 byte")));
    EXPECT_FALSE(Runs(QStringLiteral("SELECT Extra3 FROM Sample")));
    // Dropping a column keeps the rows and the other columns.
    Run(QStringLiteral("ALTER TABLE Sample DROP COLUMN Extra2"));
    EXPECT_FALSE(Runs(QStringLiteral("SELECT Extra2 FROM Sample")));
    // The cd row still has SampleID 2 after the drop.
    EXPECT_EQ(Count(QStringLiteral("SELECT SampleID FROM Sample WHERE Code = \"cd\"")), 2);
    // A type is a name: a text value in its place is refused, never sent as SQL.
    EXPECT_FALSE(Db->ExecuteAny(QStringLiteral("CREATE TABLE Other(a 'x); DROP TABLE Sample; --')")));
    EXPECT_FALSE(Db->ExecuteAny(QStringLiteral("ALTER TABLE Sample ADD Extra4 \"INTEGER); DROP TABLE Sample; --\"")));
    // A comma straight after ADD COLUMN, with no column named, is refused as well.
    EXPECT_FALSE(Db->ExecuteAny(QStringLiteral("ALTER TABLE Sample ADD COLUMN, Extra5 integer")));
    // Both rows survive every refused statement.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Sample")), 2);
}

ZEP_INSTANTIATE_ENGINES(TConnector);

} // namespace
