/*
 * Builds the installation database as SQL text in the Access dialect and applies it, either to an
 * empty database or to one of an older layout. SchemaTableStatements, SchemaIndexStatements and
 * SeedStatements make up a new database, which CreateSchema runs in two transactions.
 * CheckDatabaseSchema reads the DBVersion row and then runs one of two paths: the numbered upgrade
 * steps picked by UpgradeStatements, or the full conversion when there is no version table.
 * Upgrade statements go through ExecuteAny, whose failures are ignored, so a step that was already
 * applied does not stop the ones after it. After either path, the tables of later releases (event
 * keys, report indexes, audit trail, alarms) are added from one listing of the catalogue.
 */
#include "dbschema.h"

#include "audittrail.h"
#include "mydbconnector.h"
#include "passwordhash.h"
#include "common/translation.h"
#include "common/zepactionlog.h"
#include "common/zepdatalog.h"

#include <QDateTime>
#include <QRandomGenerator>

namespace {

// One row per stay; OutDate and OutNodeNr stay NULL while the card is still inside. Shared by the
// current schema and upgrade step 1.
const char* const CreateTimeAttendance =
    "CREATE TABLE TimeAttendance(CardNumber TEXT(8) NOT NULL, DepID integer, InDate DATETIME NOT NULL, "
    "InNodeNr TEXT(4), OutDate DATETIME, OutNodeNr TEXT(4))";
// Shared by the current schema and upgrade step 2.
const char* const CreateMaps = "CREATE TABLE Maps(MapID COUNTER CONSTRAINT SecurityGroup PRIMARY KEY, MapName TEXT(50), MapImage TEXT(50))";
// Shared by the current schema and upgrade step 3.
const char* const CreateMapNodes = "CREATE TABLE MapNodes(MapID integer, NodeNumber TEXT(4), XPos integer, YPos integer)";
// Keyed by card number, so it holds at most one row per card. Used by the current schema and by
// the full conversion.
const char* const CreateAttendance =
    "CREATE TABLE Attendance(CardNumber TEXT(8) CONSTRAINT CardNumber PRIMARY KEY, CardHolder TEXT(50), DepID integer, "
    "LastSeen DATETIME, LastNodeNumber TEXT(4), LastLocation TEXT(20))";
// Holds the single row that CheckDatabaseSchema reads the version from.
const char* const CreateDBVersion = "CREATE TABLE DBVersion(VersionNumber integer)";
// The keys of the stored events: an event offered again (from the journal after a crash, or
// after a commit whose answer was lost) is found stored already.
const char* const CreateEventKeys =
    "CREATE TABLE EventKeys(EventKey TEXT(40) CONSTRAINT EventKey PRIMARY KEY, StoredDate DATETIME)";
// The last event each workstation made durable, both packets as its controller sent them (hex),
// written in that event's transaction: the controller's resend of it after a crash is known.
const char* const CreateLastEvents =
    "CREATE TABLE LastEvents(Station TEXT(255) CONSTRAINT Station PRIMARY KEY, Packets TEXT(32))";
// A card's events after a moment: found without reading the card's whole history.
const char* const CreateMutationsCardDate = "CREATE INDEX MutationsCardDate ON Mutations (CardNumber, MutDate)";
// A card's newest stay: found without sorting the card's history.
const char* const CreateTimeAttendanceCardIn = "CREATE INDEX TimeAttendanceCardIn ON TimeAttendance (CardNumber, InDate)";
// The open alarms are counted often: cheap on years of alarms.
const char* const CreateAlarmsAckAt = "CREATE INDEX AlarmsAckAt ON Alarms (AlarmAckAt)";
// The reports on years of data: the stays of a period without reading every stay.
const char* const ReportIndexes[] = {
    "CREATE INDEX TimeAttendanceInDate ON TimeAttendance (InDate)",
};

// Joins numbered column definitions with ", ". For example, Numbered("AGOptions", 1, 4, "integer")
// gives "AGOptions1 integer, AGOptions2 integer, AGOptions3 integer, AGOptions4 integer". When
// from > to, the result is an empty string.
QString Numbered(const QString& prefix, int from, int to, const QString& type)
{
    QStringList columns;
    for (int n = from; n <= to; ++n)
        columns << prefix + QString::number(n) + QLatin1Char(' ') + type;
    return columns.join(QStringLiteral(", "));
}

// S1 to S6 of the upgrade, by number.
QStringList UpgradeStep(int step)
{
    // Step 4 adds access groups 21 to 40 and step 5 adds CardCustom5 to CardCustom8. Any number
    // outside 1 to 6 gives an empty list.
    switch (step) {
    case 1:
        return {QString::fromLatin1(CreateTimeAttendance)};
    case 2:
        return {QString::fromLatin1(CreateMaps)};
    case 3:
        return {QString::fromLatin1(CreateMapNodes)};
    case 4: {
        QStringList list;
        for (int n = 21; n <= 40; ++n)
            list << QStringLiteral("INSERT INTO AccessGroup VALUES(%1, \"Access Group %1\")").arg(n);
        return list;
    }
    case 5: {
        QStringList list;
        for (int n = 5; n <= 8; ++n)
            list << QStringLiteral("ALTER TABLE CardHolders ADD COLUMN CardCustom%1 TEXT(50)").arg(n);
        return list;
    }
    case 6:
        // This is the last step of every upgrade run, so the version is stamped only after the
        // other steps have been tried. It changes nothing when DBVersion has no row.
        return {QStringLiteral("UPDATE DBVersion SET VersionNumber = %1").arg(CurrentDBVersion)};
    }
    return {};
}

// Runs the statements, passing over the ones that fail. Inserting an access group that exists
// already is skipped: a repeated upgrade must not give a group twice.
void RunUpgrade(TMyDBConnector& db, const QStringList& statements)
{
    // Statements run one by one and their failures are ignored, so a column or table that already
    // exists does not stop the rest.
    for (const QString& sql : statements) {
        if (sql.startsWith(QLatin1String("INSERT INTO AccessGroup VALUES("))) {
            // The AGID is cut out of the statement text. For "INSERT INTO AccessGroup VALUES(21,
            // \"Access Group 21\")", the part after the first '(' up to the first ',' is "21".
            const QString id = sql.section(QLatin1Char('('), 1).section(QLatin1Char(','), 0, 0);
            std::unique_ptr<TMyQuery> query;
            // When the lookup itself fails, the group counts as absent and the insert is tried.
            const bool exists = db.Query(QStringLiteral("SELECT AGID FROM AccessGroup WHERE AGID = ") + id, query)
                && query->RecordCount() > 0;
            db.FreeQuery(query);
            if (exists)
                continue;
        }
        db.ExecuteAny(sql);
    }
}

// Replaces a key column by an engine-numbered counter. The values are carried over when they
// can be (so CardHolders.DepID keeps pointing at the same department); only when that fails
// (duplicate or empty keys) is the column dropped and numbered anew.
void ReplaceKeyByCounter(TMyDBConnector& db, const QString& table, const QString& column)
{
    // On success the column keeps its values and becomes the counter key.
    if (db.ExecuteAny(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 COUNTER CONSTRAINT %2 PRIMARY KEY").arg(table, column)))
        return;
    // The fallback loses the old values: the column is dropped and added again, and the engine
    // numbers the rows anew.
    db.ExecuteAny(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(table, column));
    db.ExecuteAny(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 COUNTER CONSTRAINT %2 PRIMARY KEY").arg(table, column));
}

// A database without version table: the oldest layout, converted completely.
void RunFullConversion(TMyDBConnector& db)
{
    // The constraints are removed before the MutID column itself is dropped; each statement that
    // fails is passed over.
    db.ExecuteAny(QStringLiteral("ALTER TABLE Mutations DROP CONSTRAINT PRIMARYKEY"));
    db.ExecuteAny(QStringLiteral("ALTER TABLE Mutations DROP CONSTRAINT MutID"));
    db.ExecuteAny(QStringLiteral("ALTER TABLE Mutations DROP COLUMN MutID"));
    // Adds NodeOption17 to NodeOption32 as byte columns plus the two version columns in a single
    // ALTER, matching the current Node layout.
    db.ExecuteAny(QStringLiteral("ALTER TABLE Node ADD ") + Numbered(QStringLiteral("NodeOption"), 17, 32, QStringLiteral("byte"))
                  + QStringLiteral(", HardwareVersion byte, SoftwareVersion byte"));
    db.ExecuteAny(QStringLiteral("ALTER TABLE Department DROP CONSTRAINT PRIMARYKEY"));
    db.ExecuteAny(QStringLiteral("ALTER TABLE Department DROP CONSTRAINT DepID"));
    ReplaceKeyByCounter(db, QStringLiteral("Department"), QStringLiteral("DepID"));
    db.ExecuteAny(QStringLiteral("ALTER TABLE Security DROP CONSTRAINT PRIMARYKEY"));
    db.ExecuteAny(QStringLiteral("ALTER TABLE Security DROP CONSTRAINT SecurityGroup"));
    ReplaceKeyByCounter(db, QStringLiteral("Security"), QStringLiteral("SecurityGroup"));
    // Adds SecurityRights2 to SecurityRights4, which the current Security table carries.
    for (int n = 2; n <= 4; ++n)
        db.ExecuteAny(QStringLiteral("ALTER TABLE Security ADD COLUMN SecurityRights%1 TEXT(4)").arg(n));
    db.ExecuteAny(QString::fromLatin1(CreateAttendance));
    // TimeAttendance comes from step 1, and steps 2 to 5 run after DBVersion exists. Step 6 is
    // left out: its UPDATE would find no row in the new version table, so the row is inserted
    // below.
    RunUpgrade(db, UpgradeStep(1));
    db.ExecuteAny(QString::fromLatin1(CreateDBVersion));
    RunUpgrade(db, UpgradeStep(2) + UpgradeStep(3) + UpgradeStep(4) + UpgradeStep(5));
    db.ExecuteAny(QStringLiteral("INSERT INTO DBVersion VALUES(%1)").arg(CurrentDBVersion));
}

// One hash per run: hashing is deliberately slow, and every new database of a run gets the same
// salted hash of the same password.
QString AdminPasswordHash()
{
    // A function-local static, initialised once on the first call even when several threads
    // arrive. An empty result is the failure that CreateSchema checks for.
    static const QString hash = HashPassword(QStringLiteral("admin"));
    return hash;
}

// Stops at the first failing statement. The error becomes the connector's last error followed by
// the failing SQL in parentheses, e.g. "<engine text> (CREATE TABLE ...)".
bool RunAll(TMyDBConnector& db, const QStringList& statements, QString& error)
{
    for (const QString& sql : statements) {
        if (!db.ExecuteAny(sql)) {
            error = db.GetLastError() + QStringLiteral(" (") + sql + QLatin1Char(')');
            return false;
        }
    }
    return true;
}

// The statements run through the connector's transaction wrapper; RunAll's failure text is what
// the wrapper receives as the reason.
bool RunInTransaction(TMyDBConnector& db, const QStringList& statements, QString& error)
{
    return db.RunInTransaction([&](QString& failure) { return RunAll(db, statements, failure); }, error);
}

} // namespace

// The current layout of every table. CardHolders gets CardCustom1 to CardCustom8, AGRules gets
// AGOptions1 to AGOptions4, and Node gets NodeOption1 to NodeOption32, all through Numbered. The
// audit trail and alarm tables are appended so a new database has them from the start.
QStringList SchemaTableStatements()
{
    const QString text50 = QStringLiteral("TEXT(50)");
    return QStringList{
        QStringLiteral("CREATE TABLE CardHolders(CardNumber TEXT(8), CardHolder TEXT(50), DepID integer, AGID integer, ")
            + Numbered(QStringLiteral("CardCustom"), 1, 8, text50)
            + QStringLiteral(", CardInactive DATETIME, CardAdded DATETIME, CardLastEdit DATETIME, Deleted byte DEFAULT 0)"),
        QStringLiteral("CREATE TABLE Department(DepID COUNTER CONSTRAINT DepID PRIMARY KEY, DepName TEXT(50))"),
        QStringLiteral("CREATE TABLE AccessGroup(AGID integer, AGName TEXT(50))"),
        QStringLiteral("CREATE TABLE AGRules(AGID integer, NGID integer, ProfileID integer, ")
            + Numbered(QStringLiteral("AGOptions"), 1, 4, QStringLiteral("integer")) + QLatin1Char(')'),
        QStringLiteral("CREATE TABLE AccessProfile(ProfileID integer, ProfileName TEXT(50), ProfileData MEMO)"),
        QStringLiteral("CREATE TABLE OpenProfile(ProfileID integer, ProfileName TEXT(50), ProfileData MEMO)"),
        QStringLiteral("CREATE TABLE NodeGroup(NGID integer, NGName TEXT(50))"),
        QStringLiteral("CREATE TABLE Node(NodeID COUNTER CONSTRAINT NodeID PRIMARY KEY, NGID integer DEFAULT 0, "
                       "NodeNumber TEXT(4), NodeName TEXT(50), Deleted byte DEFAULT 0, ")
            + Numbered(QStringLiteral("NodeOption"), 1, 32, QStringLiteral("byte DEFAULT 0"))
            + QStringLiteral(", HardwareVersion byte DEFAULT 0, SoftwareVersion byte DEFAULT 0)"),
        QStringLiteral("CREATE TABLE LocalCardHolders(CardNumber TEXT(8), NodeNumber TEXT(4))"),
        QStringLiteral("CREATE TABLE Mutations(CardNumber TEXT(8), MutDate DATETIME, MutType integer, MutDirection integer, "
                       "MutReason integer, NodeNr TEXT(4))"),
        QStringLiteral("CREATE TABLE Security(SecurityGroup COUNTER CONSTRAINT SecurityGroup PRIMARY KEY, "
                       "SecurityTitle TEXT(50), SecurityRights TEXT(4), SecUsername TEXT(50), SecPassword TEXT(255), "
                       "SecurityRights2 TEXT(4), SecurityRights3 TEXT(4), SecurityRights4 TEXT(4))"),
        QString::fromLatin1(CreateAttendance),
        QString::fromLatin1(CreateTimeAttendance),
        QString::fromLatin1(CreateDBVersion),
        QString::fromLatin1(CreateMaps),
        QString::fromLatin1(CreateMapNodes),
        QString::fromLatin1(CreateEventKeys),
        QString::fromLatin1(CreateLastEvents),
        TAuditTrail::TableStatement(),
    } + AlarmTableStatements();
}

// The report indexes are appended here, so a new database gets them together with the rest; older
// databases get them through AddReportIndexes.
QStringList SchemaIndexStatements()
{
    return QStringList{
        QStringLiteral("CREATE INDEX MutationsMutDate ON Mutations (MutDate)"),
        QStringLiteral("CREATE INDEX MutationsCardNumber ON Mutations (CardNumber)"),
        QString::fromLatin1(CreateMutationsCardDate),
        QString::fromLatin1(CreateTimeAttendanceCardIn),
        QStringLiteral("CREATE INDEX CardHoldersCardNumber ON CardHolders (CardNumber)"),
        QStringLiteral("CREATE INDEX NodeNodeNumber ON Node (NodeNumber)"),
        TAuditTrail::IndexStatement(),
        QString::fromLatin1(CreateAlarmsAckAt),
    } + ReportIndexStatements();
}

// Turns the ReportIndexes array into a list. It is the single source for both new databases and
// AddReportIndexes.
QStringList ReportIndexStatements()
{
    QStringList list;
    for (const char* statement : ReportIndexes)
        list << QString::fromLatin1(statement);
    return list;
}

// The name and table are compared case-insensitively with the caller's listings. Example: "CREATE
// INDEX TimeAttendanceInDate ON TimeAttendance (InDate)" split on spaces gives the index name at
// word 2 and the table at word 4. The index is created only when TimeAttendance is listed and
// TimeAttendanceInDate is not.
void AddReportIndexes(TMyDBConnector& db, const QStringList& tables, const QStringList& indexes)
{
    // "CREATE INDEX name ON table (columns)": made when the table is there and the index is not.
    for (const QString& statement : ReportIndexStatements())
        if (!indexes.contains(statement.section(QLatin1Char(' '), 2, 2), Qt::CaseInsensitive)
            && tables.contains(statement.section(QLatin1Char(' '), 4, 4), Qt::CaseInsensitive))
            db.ExecuteAny(statement);
}

// The connector is needed only to quote the administrator's password hash. The list holds 95
// statements: 1 operator, 40 access groups, 20 node groups, 25 access profiles, 8 timed-open
// profiles and the version row.
QStringList SeedStatements(const TMyDBConnector& db)
{
    QStringList list;
    list << QStringLiteral("INSERT INTO Security (SecurityTitle, SecurityRights, SecUsername, SecPassword, SecurityRights2, "
                           "SecurityRights3, SecurityRights4) VALUES(\"Administrator\", \"0FFF\", \"admin\", %1, \"0000\", "
                           "\"0000\", \"0000\")")
                .arg(db.Quote(AdminPasswordHash()));
    for (int n = 1; n <= 40; ++n)
        list << QStringLiteral("INSERT INTO AccessGroup (AGID, AGName) VALUES(%1, \"Access Group %1\")").arg(n);
    for (int n = 1; n <= 20; ++n)
        list << QStringLiteral("INSERT INTO NodeGroup (NGID, NGName) VALUES(%1, \"Node group %1\")").arg(n);
    for (int n = 1; n <= 25; ++n)
        list << QStringLiteral("INSERT INTO AccessProfile (ProfileID, ProfileName, ProfileData) VALUES(%1, \"Access profile %1\", \"\")").arg(n);
    for (int n = 1; n <= 8; ++n)
        list << QStringLiteral("INSERT INTO OpenProfile (ProfileID, ProfileName, ProfileData) VALUES(%1, \"Timed-open profile %1\", \"\")").arg(n);
    // The version row is written with the seed rows, so a new database is at CurrentDBVersion and
    // CheckDatabaseSchema finds nothing to upgrade.
    list << QStringLiteral("INSERT INTO DBVersion VALUES(%1)").arg(CurrentDBVersion);
    return list;
}

// The hash is checked before anything is written, so a failed hash never leaves a database behind
// without a usable administrator row.
bool CreateSchema(TMyDBConnector& db, QString& error)
{
    if (AdminPasswordHash().isEmpty()) {
        error = QStringLiteral("Could not hash the administrator password");
        return false;
    }
    // The embedded engine writes the tables in one transaction; MySQL commits each CREATE on its
    // own, so the seed rows get a transaction of their own.
    return RunInTransaction(db, SchemaTableStatements() + SchemaIndexStatements(), error)
        && RunInTransaction(db, SeedStatements(db), error);
}

// Every row is built as text first and then run in one transaction, so a failure leaves none of
// the demo rows. Card holders are spread over department numbers 1 + i % 5, that is 1 to 5.
bool CreateDemoData(TMyDBConnector& db, QString& error)
{
    // The fixed seed gives the same sequence of draws on every run. Which stays are kept still
    // depends on the clock, because stays starting after now are skipped.
    QRandomGenerator random(20091010);
    QStringList list;
    const QStringList departments = {QStringLiteral("Management"), QStringLiteral("Sales"), QStringLiteral("Production"),
                                     QStringLiteral("Warehouse"), QStringLiteral("Cleaning")};
    for (const QString& name : departments)
        list << QStringLiteral("INSERT INTO Department (DepName) VALUES(%1)").arg(db.Quote(name));
    const QStringList first = {QStringLiteral("Anna"), QStringLiteral("Bram"), QStringLiteral("Carla"), QStringLiteral("Daan"),
                               QStringLiteral("Eva"), QStringLiteral("Finn"), QStringLiteral("Gina"), QStringLiteral("Hugo"),
                               QStringLiteral("Iris"), QStringLiteral("Joost")};
    const QStringList last = {QStringLiteral("de Vries"), QStringLiteral("Jansen"), QStringLiteral("Bakker"),
                              QStringLiteral("Visser"), QStringLiteral("Smit")};
    const QDateTime now = QDateTime::currentDateTime();
    // Used as CardAdded and CardLastEdit for every demo card holder.
    const QString stamp = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    struct THolder {
        QString Card;
        QString Name;
        int DepID;
    };
    QVector<THolder> holders;
    // Card numbers are 8 hex digits, 0x111 apart: i = 0 gives "1000a000", i = 1 gives "1000a111"
    // and i = 49 gives "1000d441". Names pair first[i % 10] with last[i / 10], from "Anna de
    // Vries" to "Joost Smit". AGID cycles through 1 to 3, and CardCustom1 runs from "Employee
    // 1001" to "Employee 1050".
    for (int i = 0; i < 50; ++i) {
        const THolder holder{QStringLiteral("%1").arg(0x1000a000u + unsigned(i) * 0x111u, 8, 16, QLatin1Char('0')),
                             first[i % 10] + QLatin1Char(' ') + last[i / 10], 1 + i % 5};
        holders << holder;
        list << QStringLiteral("INSERT INTO CardHolders (CardNumber, CardHolder, DepID, AGID, CardCustom1, CardCustom2, "
                               "CardCustom3, CardCustom4, CardCustom5, CardCustom6, CardCustom7, CardCustom8, CardInactive, "
                               "CardAdded, CardLastEdit, Deleted) VALUES(%1, %2, %3, %4, %5, \"\", \"\", \"\", \"\", \"\", "
                               "\"\", \"\", NULL, \"%6\", \"%6\", 0)")
                    .arg(db.Quote(holder.Card), db.Quote(holder.Name))
                    .arg(holder.DepID)
                    .arg(1 + i % 3)
                    .arg(db.Quote(QStringLiteral("Employee %1").arg(1001 + i)), stamp);
    }
    const QStringList nodeNames = {QStringLiteral("Main entrance"), QStringLiteral("Back door"), QStringLiteral("Office"),
                                   QStringLiteral("Canteen"), QStringLiteral("Hall A"), QStringLiteral("Hall B"),
                                   QStringLiteral("Loading dock"), QStringLiteral("Gate")};
    QStringList nodeNumbers;
    for (int i = 0; i < 8; ++i) {
        // Node numbers are four lowercase hex digits, "0010" to "0017", spread over node groups 1
        // to 3 by 1 + i % 3.
        const QString number = QStringLiteral("%1").arg(0x0010 + i, 4, 16, QLatin1Char('0'));
        nodeNumbers << number;
        list << QStringLiteral("INSERT INTO Node (NGID, NodeNumber, NodeName, Deleted, NodeOption1, HardwareVersion, "
                               "SoftwareVersion) VALUES(%1, %2, %3, 0, 1, 2, 14)")
                    .arg(1 + i % 3)
                    .arg(db.Quote(number), db.Quote(nodeNames[i]));
    }
    // The last seven days: each card holder in and out once a day, now and then a refusal first.
    const QDate today = now.date();
    // Days run from six days ago up to today. Entry times fall between 07:00:00 and 09:59:59, and
    // each leave comes 8 hours plus up to 3599 seconds later.
    for (int day = 6; day >= 0; --day) {
        const QDate date = today.addDays(-day);
        for (const THolder& holder : holders) {
            // Both times are drawn before the future check below, so a skipped stay still uses its
            // draws.
            const QDateTime in(date, QTime(7 + int(random.bounded(3)), int(random.bounded(60)), int(random.bounded(60))));
            const QDateTime out = in.addSecs(8 * 3600 + int(random.bounded(3600)));
            if (in > now)
                continue;
            const QString node = nodeNumbers[int(random.bounded(8))];
            const QString inText = in.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            // About one stay in twenty gets an extra event of type 1, reason 4, thirty seconds
            // before the entry.
            if (random.bounded(20) == 0)
                list << QStringLiteral("INSERT INTO Mutations (CardNumber, MutDate, MutType, MutDirection, MutReason, NodeNr) "
                                       "VALUES(%1, \"%2\", 1, 1, 4, %3)")
                            .arg(db.Quote(holder.Card), in.addSecs(-30).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                 db.Quote(node));
            list << QStringLiteral("INSERT INTO Mutations (CardNumber, MutDate, MutType, MutDirection, MutReason, NodeNr) "
                                   "VALUES(%1, \"%2\", 2, 1, 0, %3)")
                        .arg(db.Quote(holder.Card), inText, db.Quote(node));
            // A stay whose leave time lies in the future stays open: it gets no leave mutation and
            // NULL for OutDate and OutNodeNr.
            const bool closed = out <= now;
            if (closed)
                list << QStringLiteral("INSERT INTO Mutations (CardNumber, MutDate, MutType, MutDirection, MutReason, NodeNr) "
                                       "VALUES(%1, \"%2\", 2, 0, 0, %3)")
                            .arg(db.Quote(holder.Card), out.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), db.Quote(node));
            list << QStringLiteral("INSERT INTO TimeAttendance (CardNumber, DepID, InDate, InNodeNr, OutDate, OutNodeNr) "
                                   "VALUES(%1, %2, \"%3\", %4, %5, %6)")
                        .arg(db.Quote(holder.Card))
                        .arg(holder.DepID)
                        .arg(inText, db.Quote(node),
                             closed ? QLatin1Char('"') + out.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char('"')
                                    : QStringLiteral("NULL"),
                             closed ? db.Quote(node) : QStringLiteral("NULL"));
            // Only today's open stays count as present. Each card has one stay a day, so at most
            // one Attendance row per card is written, as the primary key requires.
            if (day == 0 && !closed)
                list << QStringLiteral("INSERT INTO Attendance (CardNumber, CardHolder, DepID, LastSeen, LastNodeNumber, "
                                       "LastLocation) VALUES(%1, %2, %3, \"%4\", %5, %6)")
                            .arg(db.Quote(holder.Card), db.Quote(holder.Name))
                            .arg(holder.DepID)
                            .arg(inText, db.Quote(node), db.Quote(nodeNames[nodeNumbers.indexOf(node)]));
        }
    }
    return RunInTransaction(db, list, error);
}

// LastEvents is checked on its own. The two indexes below are created only together with
// EventKeys, so a database that already has EventKeys gets neither of them here.
void AddEventTables(TMyDBConnector& db, const QStringList& tables)
{
    if (!tables.contains(QStringLiteral("LastEvents"), Qt::CaseInsensitive))
        db.ExecuteAny(QString::fromLatin1(CreateLastEvents));
    if (tables.contains(QStringLiteral("EventKeys"), Qt::CaseInsensitive))
        return;
    db.ExecuteAny(QString::fromLatin1(CreateEventKeys));
    db.ExecuteAny(QString::fromLatin1(CreateMutationsCardDate));
    // A database of an earlier release may lack it (its upgrade creates the table bare): closing
    // a stay then sorts the card's whole history. Refused when it exists, which is as good.
    db.ExecuteAny(QString::fromLatin1(CreateTimeAttendanceCardIn));
}

// The order is relied on by AddAlarmTables: statements[0] is Alarms and statements[1] is
// AlarmNodes.
QStringList AlarmTableStatements()
{
    return {
        QStringLiteral("CREATE TABLE Alarms(AlarmID COUNTER CONSTRAINT AlarmID PRIMARY KEY, AlarmRaised DATETIME, "
                       "AlarmKind integer, AlarmNode TEXT(4), AlarmCard TEXT(8), AlarmText TEXT(255), "
                       "AlarmAckBy TEXT(50), AlarmAckAt DATETIME, AlarmNote TEXT(255))"),
        QStringLiteral("CREATE TABLE AlarmNodes(NodeNumber TEXT(4) CONSTRAINT AlarmNodeNumber PRIMARY KEY)"),
    };
}

// The AlarmAckAt index is created only together with a new Alarms table, so an Alarms table that
// already exists gets no index here.
void AddAlarmTables(TMyDBConnector& db, const QStringList& tables)
{
    const QStringList statements = AlarmTableStatements();
    if (!tables.contains(QStringLiteral("Alarms"), Qt::CaseInsensitive)) {
        db.ExecuteAny(statements[0]);
        db.ExecuteAny(QString::fromLatin1(CreateAlarmsAckAt));
    }
    if (!tables.contains(QStringLiteral("AlarmNodes"), Qt::CaseInsensitive))
        db.ExecuteAny(statements[1]);
}

// Picks the first upgrade step from the stored version; every run then continues through step 6.
// For example, 20061115 starts at step 4: access groups 21 to 40, CardCustom5 to CardCustom8, then
// the version stamp. Version 0 runs steps 1 to 6. Any version above 20081106 gets an empty list,
// and its version row stays as it is.
QStringList UpgradeStatements(int version)
{
    int from;
    if (version <= 20060524)
        from = 1;
    else if (version <= 20061109)
        from = 2;
    else if (version <= 20061128)
        from = 4;
    else if (version <= 20081106)
        from = 5;
    else
        return {};
    QStringList list;
    for (int step = from; step <= 6; ++step)
        list += UpgradeStep(step);
    return list;
}

// The database type is compared exactly with "access" and "mysql"; any other value gives the bare
// translated word.
QString ConnectedStatusText(const TMyDBConnector& db)
{
    const QString type = db.GetDBType();
    if (type == QLatin1String("access"))
        return Tr("connected") + QStringLiteral(" (Access)");
    if (type == QLatin1String("mysql"))
        return Tr("connected") + QStringLiteral(" (MySQL)");
    return Tr("connected");
}

// The status text is set before any schema work, so it appears even when the upgrade that follows
// is slow.
void CheckDatabaseSchema(TMyDBConnector& db, TZEPActionLog* actionLog, TZEPDataLog* dataLog,
                         const std::function<void(const QString&)>& setStatus)
{
    if (setStatus)
        setStatus(ConnectedStatusText(db));
    const QString versionQuery = QStringLiteral("SELECT VersionNumber FROM DBVersion");
    std::unique_ptr<TMyQuery> query;
    // Any failure of this query is treated as a database without a version table, which is the
    // oldest layout.
    bool opened = db.Query(versionQuery, query);
    // A new MySQL database is an empty schema: it gets the current tables and seed rows.
    if (!opened && db.GetDBType() == QLatin1String("mysql") && db.IsConnected() && db.TableNames().isEmpty()) {
        QString error;
        if (!CreateSchema(db, error) && dataLog)
            dataLog->Log(QStringLiteral("Error: ") + error);
        opened = db.Query(versionQuery, query);
    }
    if (opened) {
        if (actionLog)
            actionLog->Log(QStringLiteral("Database matches program version"));
        if (query->RecordCount() == 0) {
            // A version table without its row: taken as the oldest layout; the row is written
            // afterwards, since the final UPDATE finds nothing to change.
            RunUpgrade(db, UpgradeStatements(0));
            db.ExecuteAny(QStringLiteral("INSERT INTO DBVersion VALUES(%1)").arg(CurrentDBVersion));
        } else {
            query->First();
            // The version comes from the first field of the first row; any further rows are not
            // looked at.
            RunUpgrade(db, UpgradeStatements(TMyQuery::ToInteger(query->Field(0))));
        }
    } else {
        // The failure is logged before the conversion, since the conversion's own statement
        // failures are not reported.
        if (dataLog)
            dataLog->Log(QStringLiteral("Error: ") + db.GetLastError());
        RunFullConversion(db);
    }
    // The version query is freed before the catalogue is listed.
    db.FreeQuery(query);
    // What later releases add beside the version's tables, from one listing of the catalogue.
    const QStringList tables = db.TableNames();
    AddEventTables(db, tables);
    AddReportIndexes(db, tables, db.IndexNames());
    TAuditTrail::AddTable(db, tables);
    AddAlarmTables(db, tables);
}
