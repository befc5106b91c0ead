// The schema on both engines: the template definition, the check that runs on every connect,
// each upgrade range and the full conversion of a database without version table.
#include "dbfixture.h"

#include "common/translation.h"
#include "common/zepactionlog.h"
#include "common/zepdatalog.h"
#include "db/dbschema.h"
#include "db/passwordhash.h"

namespace {

// Parameterised over both engines through TDbTest, this fixture adds an action log and a data log
// in the program home and a Status string, so a test can see what the schema check wrote and
// reported.
class TSchema : public TDbTest {
protected:
    void SetUp() override
    {
        TDbTest::SetUp();
        ActionLog = std::make_unique<TZEPActionLog>(Home.File(QStringLiteral("actionlog.log")));
        DataLog = std::make_unique<TZEPDataLog>(Home.File(QStringLiteral("datalog.log")));
    }

    // Connects the fixture's Db and writes the full current schema with its seed rows into it.
    void CreateCurrent()
    {
        ASSERT_TRUE(Db->Connect()) << Db->GetLastError().toStdString();
        QString error;
        ASSERT_TRUE(CreateSchema(*Db, error)) << error.toStdString();
    }

    // Connects a new connector with the schema check as its connect callback.
    std::unique_ptr<TMyDBConnector> ConnectChecked()
    {
        std::unique_ptr<TMyDBConnector> db = NewConnector();
        TMyDBConnector* raw = db.get();
        // The callback captures the raw pointer because the unique_ptr is moved out on return,
        // while the object it points to stays put. The status callback keeps the last status text
        // in Status for the tests to compare.
        db->OnConnect = [this, raw] { CheckDatabaseSchema(*raw, ActionLog.get(), DataLog.get(), [this](const QString& s) { Status = s; }); };
        EXPECT_TRUE(db->Connect()) << db->GetLastError().toStdString();
        // Connect failures are reported with EXPECT, not ASSERT, so the connector is still
        // returned and the test goes on.
        return db;
    }

    QStringList ActionLines() const { return Home.LogMessages(QStringLiteral("actionlog.log")); }
    QStringList DataLines() const { return Home.LogMessages(QStringLiteral("datalog.log")); }
    // A column counts as present when a SELECT of it runs. A comma list tests several columns at
    // once, and a missing table makes the result false.
    bool HasColumn(const QString& table, const QString& column) const
    {
        // Runs and the other helpers query the fixture's current Db, so a test that swaps Db
        // checks the new connection.
        return Runs(QStringLiteral("SELECT %1 FROM %2").arg(column, table));
    }

    std::unique_ptr<TZEPActionLog> ActionLog;
    std::unique_ptr<TZEPDataLog> DataLog;
    QString Status;
};

TEST_P(TSchema, NewDatabaseHoldsTheDocumentedTablesAndSeedRows)
{
    CreateCurrent();
    // Each entry is "Table: column list", the layout a new database must have.
    const QStringList columns = {
        "CardHolders: CardNumber, CardHolder, DepID, AGID, CardCustom1, CardCustom2, CardCustom3, CardCustom4, CardCustom5, "
        "CardCustom6, CardCustom7, CardCustom8, CardInactive, CardAdded, CardLastEdit, Deleted",
        "Department: DepID, DepName", "AccessGroup: AGID, AGName",
        "AGRules: AGID, NGID, ProfileID, AGOptions1, AGOptions2, AGOptions3, AGOptions4",
        "AccessProfile: ProfileID, ProfileName, ProfileData", "OpenProfile: ProfileID, ProfileName, ProfileData",
        "NodeGroup: NGID, NGName",
        "Node: NodeID, NGID, NodeNumber, NodeName, Deleted, NodeOption1, NodeOption16, NodeOption17, NodeOption32, "
        "HardwareVersion, SoftwareVersion",
        "LocalCardHolders: CardNumber, NodeNumber", "Mutations: CardNumber, MutDate, MutType, MutDirection, MutReason, NodeNr",
        "Security: SecurityGroup, SecurityTitle, SecurityRights, SecUsername, SecPassword, SecurityRights2, SecurityRights3, SecurityRights4",
        "Attendance: CardNumber, CardHolder, DepID, LastSeen, LastNodeNumber, LastLocation",
        "TimeAttendance: CardNumber, DepID, InDate, InNodeNr, OutDate, OutNodeNr", "DBVersion: VersionNumber",
        "Maps: MapID, MapName, MapImage", "MapNodes: MapID, NodeNumber, XPos, YPos",
        "EventKeys: EventKey, StoredDate", "LastEvents: Station, Packets",
        "AuditTrail: AuditID, AuditDate, AuditOperator, AuditKind, AuditKey, AuditField, AuditBefore, AuditAfter",
        "Alarms: AlarmID, AlarmRaised, AlarmKind, AlarmNode, AlarmCard, AlarmText, AlarmAckBy, AlarmAckAt, AlarmNote",
        "AlarmNodes: NodeNumber",
    };
    for (const QString& line : columns) {
        SCOPED_TRACE(line.toStdString());
        // The line "Department: DepID, DepName", split on ": " for the columns and on ':' for the
        // table, becomes "SELECT DepID, DepName FROM Department". The statement fails if any
        // listed column is missing.
        EXPECT_TRUE(Runs(QStringLiteral("SELECT %1 FROM %2").arg(line.section(QStringLiteral(": "), 1), line.section(QLatin1Char(':'), 0, 0))))
            << Db->GetLastError().toStdString();
    }
    // The number of tables equals the number of entries, so the schema creates no table beyond the
    // list.
    EXPECT_EQ(Db->TableNames().size(), columns.size());
    EXPECT_EQ(Count(QStringLiteral("SELECT VersionNumber FROM DBVersion")), CurrentDBVersion);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM AccessGroup")), 40);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT AGName FROM AccessGroup WHERE AGID = 40")).toString(), QStringLiteral("Access Group 40"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT NGName FROM NodeGroup WHERE NGID = 20")).toString(), QStringLiteral("Node group 20"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ProfileName FROM AccessProfile WHERE ProfileID = 25")).toString(), QStringLiteral("Access profile 25"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ProfileName FROM OpenProfile WHERE ProfileID = 8")).toString(), QStringLiteral("Timed-open profile 8"));
    // 25 access profiles plus 8 timed-open profiles make the 33 seeded profile rows.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM AccessProfile")) + Count(QStringLiteral("SELECT COUNT(*) FROM OpenProfile")), 33);

    std::unique_ptr<TMyQuery> q;
    ASSERT_TRUE(Db->Query(QStringLiteral("SELECT SecurityGroup, SecurityTitle, SecurityRights, SecUsername, SecPassword FROM Security"), q));
    ASSERT_EQ(q->RecordCount(), 1);
    EXPECT_EQ(q->FieldAsString(QStringLiteral("SecurityTitle")), QStringLiteral("Administrator"));
    EXPECT_EQ(q->FieldAsString(QStringLiteral("SecurityRights")), QStringLiteral("0FFF"));
    EXPECT_EQ(q->FieldAsString(QStringLiteral("SecUsername")), QStringLiteral("admin"));
    const QString hash = q->FieldAsString(QStringLiteral("SecPassword"));
    // The seeded admin password is stored as an argon2id hash, never as plain text.
    EXPECT_TRUE(hash.startsWith(QStringLiteral("$argon2id$"))) << hash.toStdString();
    EXPECT_TRUE(VerifyPassword(hash, QStringLiteral("admin")));
    // Password checking is case-sensitive: "Admin" does not match the "admin" hash.
    EXPECT_FALSE(VerifyPassword(hash, QStringLiteral("Admin")));

    // Counters number new rows.
    Run(QStringLiteral("INSERT INTO Department (DepName) VALUES(\"New department\")"));
    Run(QStringLiteral("INSERT INTO Department (DepName) VALUES(\"New department\")"));
    EXPECT_EQ(Count(QStringLiteral("SELECT MAX(DepID) FROM Department")), 2);
}

TEST_P(TSchema, DemoDatabaseHasAWeekOfEvents)
{
    CreateCurrent();
    QString error;
    ASSERT_TRUE(CreateDemoData(*Db, error)) << error.toStdString();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Department")), 5);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM CardHolders WHERE NOT Deleted")), 50);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Node WHERE NOT Deleted")), 8);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(DISTINCT NGID) FROM Node")), 3);
    // The cut-off is six days before today, so all demo mutations fall on today and the six days
    // before it.
    const QString weekAgo = QDate::currentDate().addDays(-6).toString(QStringLiteral("yyyy-MM-dd"));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Mutations WHERE MutDate < \"%1\"").arg(weekAgo)), 0);
    // At least 6 × 50 mutations of type 2, which scales with the 50 live card holders.
    EXPECT_GE(Count(QStringLiteral("SELECT COUNT(*) FROM Mutations WHERE MutType = 2")), 6 * 50);
    // At least 5 × 50 attendance rows have an OutDate set.
    EXPECT_GE(Count(QStringLiteral("SELECT COUNT(*) FROM TimeAttendance WHERE NOT (OutDate Is Null)")), 5 * 50);
    // Every mutation belongs to a known card holder and node.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Mutations WHERE CardNumber NOT IN (SELECT CardNumber FROM CardHolders) "
                                   "OR NodeNr NOT IN (SELECT NodeNumber FROM Node)")),
              0);
    // Attendance holds at most one row per live card holder.
    EXPECT_LE(Count(QStringLiteral("SELECT COUNT(*) FROM Attendance")), 50);
}

TEST_P(TSchema, CurrentDatabaseCostsOneQuery)
{
    CreateCurrent();
    std::unique_ptr<TMyDBConnector> db = ConnectChecked();
    // On a current database the schema check costs the version query and nothing more.
    EXPECT_EQ(db->StatementCount(), 1u);
    EXPECT_EQ(ActionLines(), QStringList{QStringLiteral("Database matches program version")});
    EXPECT_TRUE(DataLines().isEmpty());
    // The status is the translated "connected" followed by the engine's name in brackets.
    EXPECT_EQ(Status, Tr("connected") + (GetParam() == TEngine::MySQL ? QStringLiteral(" (MySQL)") : QStringLiteral(" (Access)")));
}

// An older database: the current layout without what the upgrade adds (TimeAttendance, Maps,
// MapNodes, access groups 21-40, CardCustom5-8), at the given version.
void MakeOlderLayout(TSchema& t, TMyDBConnector& db, int version)
{
    // The current schema is built first, and then what the upgrades add is removed from it.
    QString error;
    ASSERT_TRUE(CreateSchema(db, error)) << error.toStdString();
    for (const char* sql : {"DROP TABLE TimeAttendance", "DROP TABLE Maps", "DROP TABLE MapNodes", "DROP TABLE CardHolders",
                            "DELETE FROM AccessGroup WHERE AGID > 20"})
        ASSERT_TRUE(db.ExecuteAny(QString::fromLatin1(sql))) << sql;
    // CardHolders is recreated without CardCustom5 to CardCustom8, and any rows it held are gone.
    ASSERT_TRUE(db.ExecuteAny(QStringLiteral(
        "CREATE TABLE CardHolders(CardNumber TEXT(8), CardHolder TEXT(50), DepID integer, AGID integer, CardCustom1 TEXT(50), "
        "CardCustom2 TEXT(50), CardCustom3 TEXT(50), CardCustom4 TEXT(50), CardInactive DATETIME, CardAdded DATETIME, "
        "CardLastEdit DATETIME, Deleted byte)")));
    // Version 0 deletes the row, so the version table exists but is empty. This is not the same as
    // the oldest layout, which has no version table at all.
    ASSERT_TRUE(db.ExecuteAny(version ? QStringLiteral("UPDATE DBVersion SET VersionNumber = %1").arg(version)
                                      : QStringLiteral("DELETE FROM DBVersion")));
    (void)t;
}

TEST_P(TSchema, EachVersionRangeRunsItsOwnSteps)
{
    struct TCase {
        // Version is written into DBVersion, and the flags say which parts the check must add and
        // whether the version is raised to CurrentDBVersion.
        int Version; // 0: the version table is empty
        bool TimeAttendance, Maps, Groups, Custom, Upgraded;
    } cases[] = {
        {0, true, true, true, true, true},
        {20060524, true, true, true, true, true},
        {20060525, false, true, true, true, true},
        {20061109, false, true, true, true, true},
        {20061110, false, false, true, true, true},
        {20061128, false, false, true, true, true},
        {20061129, false, false, false, true, true},
        {20081106, false, false, false, true, true},
        {20081107, false, false, false, false, false},
    };
    // Each step runs below its own threshold. For example, 20061109 is at or above 20060525, so
    // TimeAttendance is not added, but it is below 20061110, so Maps and MapNodes are. At 20081107
    // none of the steps run and the version row stays as it was.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Version);
        NewDatabase();
        ASSERT_TRUE(Db->Connect());
        MakeOlderLayout(*this, *Db, c.Version);
        // The old layout is written without the check, which then runs on a fresh connection
        // through ConnectChecked.
        Db->Disconnect();
        std::unique_ptr<TMyDBConnector> db = ConnectChecked();
        // Db is replaced so that the helpers below query the checked connection.
        Db = std::move(db);
        EXPECT_EQ(HasColumn(QStringLiteral("TimeAttendance"), QStringLiteral("InDate")), c.TimeAttendance);
        EXPECT_EQ(HasColumn(QStringLiteral("Maps"), QStringLiteral("MapImage")), c.Maps);
        EXPECT_EQ(HasColumn(QStringLiteral("MapNodes"), QStringLiteral("XPos")), c.Maps);
        // Only upgraded ranges gain groups 21 to 40, named like the seed rows.
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM AccessGroup")), c.Groups ? 40 : 20);
        if (c.Groups) {
            EXPECT_EQ(Scalar(QStringLiteral("SELECT AGName FROM AccessGroup WHERE AGID = 21")).toString(), QStringLiteral("Access Group 21"));
        }
        EXPECT_EQ(HasColumn(QStringLiteral("CardHolders"), QStringLiteral("CardCustom5, CardCustom8")), c.Custom);
        // Whatever the start, the version table ends with exactly one row, including the
        // empty-table case.
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM DBVersion")), 1);
        EXPECT_EQ(Count(QStringLiteral("SELECT VersionNumber FROM DBVersion")), c.Upgraded ? CurrentDBVersion : c.Version);
        // Once current, the next connection runs only the version query.
        if (c.Upgraded) {
            EXPECT_EQ(ConnectChecked()->StatementCount(), 1u);
        }
    }
    // The action log is shared across all cases and holds nothing but match messages.
    EXPECT_EQ(ActionLines().count(QStringLiteral("Database matches program version")), ActionLines().size());
    EXPECT_TRUE(DataLines().isEmpty());
}

// The oldest layout, before the version table: Mutations with a counter key MutID, 16 node
// options, plain integer keys in Department and Security, no Attendance and no later tables.
void MakeOldestLayout(TMyDBConnector& db)
{
    // Department and Security use plain integer keys (5, 7 and 3) so that the test can see the
    // conversion keep them. NodeOption16 is set to 9 so that the test can see old node options
    // survive.
    const char* statements[] = {
        "CREATE TABLE CardHolders(CardNumber TEXT(8), CardHolder TEXT(50), DepID integer, AGID integer, CardCustom1 TEXT(50), "
        "CardCustom2 TEXT(50), CardCustom3 TEXT(50), CardCustom4 TEXT(50), CardInactive DATETIME, CardAdded DATETIME, "
        "CardLastEdit DATETIME, Deleted byte)",
        "CREATE TABLE Department(DepID integer, DepName TEXT(50))",
        "CREATE TABLE AccessGroup(AGID integer, AGName TEXT(50))",
        "CREATE TABLE Node(NodeID COUNTER CONSTRAINT NodeID PRIMARY KEY, NGID integer, NodeNumber TEXT(4), NodeName TEXT(50), "
        "Deleted byte, NodeOption1 byte, NodeOption2 byte, NodeOption3 byte, NodeOption4 byte, NodeOption5 byte, NodeOption6 byte, "
        "NodeOption7 byte, NodeOption8 byte, NodeOption9 byte, NodeOption10 byte, NodeOption11 byte, NodeOption12 byte, "
        "NodeOption13 byte, NodeOption14 byte, NodeOption15 byte, NodeOption16 byte)",
        "CREATE TABLE Mutations(MutID COUNTER CONSTRAINT MutID PRIMARY KEY, CardNumber TEXT(8), MutDate DATETIME, MutType integer, "
        "MutDirection integer, MutReason integer, NodeNr TEXT(4))",
        "CREATE INDEX MutationsMutDate ON Mutations (MutDate)",
        "CREATE TABLE Security(SecurityGroup integer, SecurityTitle TEXT(50), SecurityRights TEXT(4), SecUsername TEXT(50), "
        "SecPassword TEXT(255))",
        "INSERT INTO Department (DepID, DepName) VALUES(5, \"Sales\")",
        "INSERT INTO Department (DepID, DepName) VALUES(7, \"Stock\")",
        "INSERT INTO CardHolders (CardNumber, CardHolder, DepID, AGID, Deleted) VALUES(\"0000000a\", \"Anna\", 7, 1, 0)",
        "INSERT INTO Security (SecurityGroup, SecurityTitle, SecurityRights, SecUsername, SecPassword) VALUES(3, \"Boss\", \"0FFF\", \"boss\", \"x\")",
        "INSERT INTO Node (NGID, NodeNumber, NodeName, Deleted, NodeOption16) VALUES(1, \"0001\", \"Door\", 0, 9)",
        "INSERT INTO Mutations (CardNumber, MutDate, MutType, MutDirection, MutReason, NodeNr) VALUES(\"0000000a\", \"2006-01-02 08:00:00\", 2, 1, 0, \"0001\")",
        "INSERT INTO Mutations (CardNumber, MutDate, MutType, MutDirection, MutReason, NodeNr) VALUES(\"0000000a\", \"2006-01-02 17:00:00\", 2, 0, 0, \"0001\")",
    };
    for (const char* sql : statements)
        ASSERT_TRUE(db.ExecuteAny(QString::fromLatin1(sql))) << sql << ": " << db.GetLastError().toStdString();
    // Twenty access groups, as in the older layouts, so the conversion must add groups 21 to 40.
    for (int n = 1; n <= 20; ++n)
        ASSERT_TRUE(db.Execute(QStringLiteral("INSERT INTO AccessGroup VALUES(%1, \"Group %1\")").arg(n)));
}

TEST_P(TSchema, DatabaseWithoutVersionTableIsConvertedCompletely)
{
    ASSERT_TRUE(Db->Connect());
    MakeOldestLayout(*Db);
    Db->Disconnect();
    // This connect runs the full conversion.
    Db = ConnectChecked();

    // The missing version table is reported as a single error line in the data log that names
    // DBVersion, and the action log gets no match message.
    EXPECT_TRUE(ActionLines().isEmpty());
    ASSERT_EQ(DataLines().size(), 1);
    EXPECT_TRUE(DataLines().first().startsWith(QStringLiteral("Error: "))) << DataLines().first().toStdString();
    EXPECT_TRUE(DataLines().first().contains(QStringLiteral("DBVersion"), Qt::CaseInsensitive));

    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM DBVersion")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT VersionNumber FROM DBVersion")), CurrentDBVersion);
    // The counter key MutID is gone from Mutations, while both of its rows are kept.
    EXPECT_FALSE(HasColumn(QStringLiteral("Mutations"), QStringLiteral("MutID")));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Mutations WHERE MutDate >= #2006-01-02#")), 2);
    // The old NodeOption16 value survives, and the added columns such as NodeOption32 and
    // HardwareVersion start as null.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Node WHERE (NodeOption16 = 9) AND (NodeOption32 Is Null) AND (HardwareVersion Is Null)")), 1);
    for (const char* table : {"Attendance", "TimeAttendance", "Maps", "MapNodes"})
        EXPECT_TRUE(Runs(QStringLiteral("SELECT * FROM ") + QLatin1String(table))) << table;
    EXPECT_TRUE(HasColumn(QStringLiteral("Security"), QStringLiteral("SecurityRights2, SecurityRights3, SecurityRights4")));
    EXPECT_TRUE(HasColumn(QStringLiteral("CardHolders"), QStringLiteral("CardCustom5, CardCustom6, CardCustom7, CardCustom8")));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM AccessGroup")), 40);

    // The keys became counters and kept their values: the card holder's department is still Stock.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT DepName FROM Department INNER JOIN CardHolders ON Department.DepID = CardHolders.DepID "
                                    "WHERE CardNumber = \"0000000A\""))
                  .toString(),
              QStringLiteral("Stock"));
    Run(QStringLiteral("INSERT INTO Department (DepName) VALUES(\"New department\")"));
    // The converted counter continues above the largest kept key, so the next department gets 8
    // after 7.
    EXPECT_EQ(Count(QStringLiteral("SELECT DepID FROM Department WHERE DepName = \"New department\"")), 8);
    EXPECT_EQ(Count(QStringLiteral("SELECT SecurityGroup FROM Security WHERE SecUsername = \"boss\"")), 3);
    Run(QStringLiteral("INSERT INTO Security (SecurityTitle, SecUsername) VALUES(\"Second\", \"second\")"));
    // Likewise Security continues at 4 after the kept group 3.
    EXPECT_EQ(Count(QStringLiteral("SELECT SecurityGroup FROM Security WHERE SecUsername = \"second\"")), 4);

    // The event path's lookups have their indexes: a card's events after a moment, its newest stay.
    for (const char* index : {"MutationsCardDate", "TimeAttendanceCardIn"}) {
        const QString name = QString::fromLatin1(index);
        // The index lookup differs by engine: information_schema for MySQL and sqlite_master for
        // the file. The MySQL query counts distinct names because multi-column indexes list one
        // row per column.
        EXPECT_EQ(Count(GetParam() == TEngine::MySQL
                            ? QStringLiteral("SELECT COUNT(DISTINCT index_name) FROM information_schema.statistics WHERE "
                                             "table_schema = DATABASE() AND index_name = \"%1\"").arg(name)
                            : QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = \"index\" AND name = \"%1\"").arg(name)),
                  1)
            << index;
    }

    // The next connection runs no statement beyond the version query.
    EXPECT_EQ(ConnectChecked()->StatementCount(), 1u);
    EXPECT_EQ(ActionLines(), QStringList{QStringLiteral("Database matches program version")});
}

TEST_P(TSchema, DuplicateKeysAreNumberedAnewRatherThanLost)
{
    ASSERT_TRUE(Db->Connect());
    MakeOldestLayout(*Db);
    // A second department with key 7 makes the old keys clash.
    Run(QStringLiteral("INSERT INTO Department (DepID, DepName) VALUES(7, \"Twin\")"));
    Db->Disconnect();
    Db = ConnectChecked();
    // All three rows are kept, and each gets its own key, so no row is dropped and none shares an
    // ID.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Department")), 3);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(DISTINCT DepID) FROM Department")), 3);
    EXPECT_EQ(Count(QStringLiteral("SELECT VersionNumber FROM DBVersion")), CurrentDBVersion);
}

// Every TSchema test runs once per engine.
ZEP_INSTANTIATE_ENGINES(TSchema);

} // namespace

TEST_P(TSchema, ReportIndexesAreAddedToADatabaseThatLacksThem)
{
    CreateCurrent();
    ASSERT_TRUE(Db->Connect());
    // DROP INDEX needs the table name on MySQL but not on the file engine.
    ASSERT_TRUE(Db->ExecuteAny(GetParam() == TEngine::MySQL ? QStringLiteral("DROP INDEX TimeAttendanceInDate ON TimeAttendance")
                                                            : QStringLiteral("DROP INDEX TimeAttendanceInDate")))
        << Db->GetLastError().toStdString();
    EXPECT_FALSE(Db->IndexNames().contains(QStringLiteral("TimeAttendanceInDate"), Qt::CaseInsensitive));
    Db->Disconnect();
    // The check on the next connect recreates the missing index.
    std::unique_ptr<TMyDBConnector> db = ConnectChecked();
    EXPECT_TRUE(db->IndexNames().contains(QStringLiteral("TimeAttendanceInDate"), Qt::CaseInsensitive));
    // Present: nothing is run again.
    EXPECT_EQ(ConnectChecked()->StatementCount(), 1u);
}

// A database of an older copy gains the alarm tables at connect; its version stays as it was.
TEST_P(TSchema, AlarmTablesAreAddedToADatabaseThatLacksThem)
{
    CreateCurrent();
    Run(QStringLiteral("DROP TABLE Alarms"));
    Run(QStringLiteral("DROP TABLE AlarmNodes"));
    Db->Disconnect();
    std::unique_ptr<TMyDBConnector> db = ConnectChecked();
    // The recreated Alarms table takes rows with AlarmID left out.
    EXPECT_TRUE(db->Execute(QStringLiteral("INSERT INTO Alarms (AlarmRaised, AlarmKind, AlarmText) VALUES(\"2026-03-04 10:00:00\", 1, \"Hall\")")))
        << db->GetLastError().toStdString();
    EXPECT_TRUE(db->Execute(QStringLiteral("INSERT INTO AlarmNodes (NodeNumber) VALUES(\"002a\")")));
    EXPECT_TRUE(db->IndexNames().contains(QStringLiteral("AlarmsAckAt"), Qt::CaseInsensitive));
    // Adding the alarm tables does not touch the version, which is still CurrentDBVersion.
    EXPECT_EQ(DbScalar(*db, QStringLiteral("SELECT VersionNumber FROM DBVersion")).toInt(), CurrentDBVersion);
    // AlarmID is a counter that starts at 1 in the recreated table.
    EXPECT_EQ(DbScalar(*db, QStringLiteral("SELECT MAX(AlarmID) FROM Alarms")).toInt(), 1);
}
