// The audit trail: what a change is recorded as, and that its rows go with the change on both
// engines.
#include "dbfixture.h"

#include "db/audittrail.h"
#include "db/dbschema.h"

namespace {

TEST(AuditCompare, RecordsChangedAddedAndRemovedFieldsAndHidesSecrets)
{
    const TAuditRows before = {
        {QStringLiteral("1"), {{"Name", "Anna"}, {"DepID", "2"}, {"Password", "hash-a"}}},
        {QStringLiteral("2"), {{"Name", "Bram"}, {"DepID", ""}}},
        {QStringLiteral("3"), {{"Name", "Carla"}, {"Password", "hash-c"}}},
    };
    const TAuditRows after = {
        {QStringLiteral("1"), {{"Name", "Anna Smit"}, {"DepID", "2"}, {"Password", "hash-b"}}},
        {QStringLiteral("2"), {{"Name", "Bram"}, {"DepID", ""}}},
        {QStringLiteral("4"), {{"Name", "Daan"}, {"DepID", ""}, {"Password", "hash-d"}}},
    };
    const QVector<TAuditChange> expected = {
        {"Operator", "1", "Name", "Anna", "Anna Smit"},
        {"Operator", "1", "Password", "", "changed"},
        {"Operator", "3", "Name", "Carla", ""},
        {"Operator", "3", "Password", "", "changed"},
        {"Operator", "4", "Name", "", "Daan"},
        {"Operator", "4", "Password", "", "changed"},
    };
    const QVector<TAuditChange> changes = TAuditTrail::Compare(QStringLiteral("Operator"), before, after, {QStringLiteral("Password")});
    ASSERT_EQ(changes.size(), expected.size());
    for (int i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(changes[i].Key, expected[i].Key);
        EXPECT_EQ(changes[i].Field, expected[i].Field);
        EXPECT_EQ(changes[i].Before, expected[i].Before);
        EXPECT_EQ(changes[i].After, expected[i].After);
    }
    EXPECT_TRUE(TAuditTrail::Compare(QStringLiteral("Operator"), before, before).isEmpty());
}

class TAuditTrailTest : public TDbTest {
protected:
    void SetUp() override
    {
        TDbTest::SetUp();
        ASSERT_TRUE(Db->Connect()) << Db->GetLastError().toStdString();
        QString error;
        ASSERT_TRUE(CreateSchema(*Db, error)) << error.toStdString();
        Run(QStringLiteral("INSERT INTO Department (DepName) VALUES(\"Sales\")"));
    }

    QStringList AuditRows()
    {
        QStringList rows;
        std::unique_ptr<TMyQuery> q;
        if (Db->Query(QStringLiteral("SELECT AuditOperator, AuditKind, AuditKey, AuditField, AuditBefore, AuditAfter, AuditDate "
                                     "FROM AuditTrail ORDER BY AuditID"),
                      q))
            for (q->First(); !q->Eof(); q->Next()) {
                QStringList fields;
                for (int c = 0; c < 6; ++c)
                    fields << q->Field(c).toString();
                EXPECT_TRUE(q->FieldAsDateTime(QStringLiteral("AuditDate")).isValid());
                rows << fields.join(QLatin1Char('|'));
            }
        Db->FreeQuery(q);
        return rows;
    }
};

TEST_P(TAuditTrailTest, ChangeAndItsRowsAreCommittedOrUndoneTogether)
{
    // Typed text reaches the trail as typed, quotes and backslashes included.
    const QString typed = QStringLiteral("Sales \"north\" \\ 'west'");
    {
        TAuditTrail audit(Db.get(), QStringLiteral("admin"));
        audit.Watch(QStringLiteral("Department"), QStringLiteral("SELECT DepID, DepName FROM Department WHERE DepID = 1"));
        audit.Begin();
        EXPECT_TRUE(audit.InTransaction());
        Run(QStringLiteral("UPDATE Department SET DepName = %1 WHERE DepID = 1").arg(Db->Quote(typed)));
        audit.Rollback();
    }
    EXPECT_EQ(Scalar(QStringLiteral("SELECT DepName FROM Department WHERE DepID = 1")).toString(), QStringLiteral("Sales"));
    EXPECT_TRUE(AuditRows().isEmpty());

    {
        TAuditTrail audit(Db.get(), QStringLiteral("admin"));
        audit.Watch(QStringLiteral("Department"), QStringLiteral("SELECT DepID, DepName FROM Department WHERE DepID = 1"));
        audit.Begin();
        Run(QStringLiteral("UPDATE Department SET DepName = %1 WHERE DepID = 1").arg(Db->Quote(typed)));
        // Until the commit another connection sees neither the change nor its row.
        std::unique_ptr<TMyDBConnector> other = NewConnector();
        ASSERT_TRUE(other->Connect());
        EXPECT_EQ(DbScalar(*other, QStringLiteral("SELECT COUNT(*) FROM AuditTrail")).toInt(), 0);
        EXPECT_EQ(DbScalar(*other, QStringLiteral("SELECT DepName FROM Department WHERE DepID = 1")).toString(), QStringLiteral("Sales"));
        other.reset();
        EXPECT_TRUE(audit.Commit());
    }
    EXPECT_EQ(AuditRows(), QStringList{QStringLiteral("admin|Department|1|DepName|Sales|") + typed});
}

TEST_P(TAuditTrailTest, FailedCommitKeepsNeitherTheChangeNorItsRows)
{
    if (GetParam() != TEngine::Access)
        GTEST_SKIP() << "the full disk is simulated by the embedded connector";
    auto& db = static_cast<TMyMSAccess&>(*Db);
    {
        TAuditTrail audit(Db.get(), QStringLiteral("admin"));
        audit.Watch(QStringLiteral("Department"), QStringLiteral("SELECT DepID, DepName FROM Department"));
        audit.Begin();
        Run(QStringLiteral("UPDATE Department SET DepName = \"Sales north\" WHERE DepID = 1"));
        db.SimulateFullDisk(true);
        EXPECT_FALSE(audit.Commit());
        db.SimulateFullDisk(false);
    }
    EXPECT_EQ(Scalar(QStringLiteral("SELECT DepName FROM Department WHERE DepID = 1")).toString(), QStringLiteral("Sales"));
    EXPECT_TRUE(AuditRows().isEmpty());
}

TEST_P(TAuditTrailTest, OlderDatabaseGainsTheTableAtConnect)
{
    Run(QStringLiteral("DROP TABLE AuditTrail"));
    Db->Disconnect();
    std::unique_ptr<TMyDBConnector> db = NewConnector();
    TMyDBConnector* raw = db.get();
    db->OnConnect = [raw] { CheckDatabaseSchema(*raw, nullptr, nullptr); };
    ASSERT_TRUE(db->Connect());
    EXPECT_TRUE(db->TableNames().contains(QStringLiteral("AuditTrail"), Qt::CaseInsensitive));
    EXPECT_EQ(DbScalar(*db, QStringLiteral("SELECT VersionNumber FROM DBVersion")).toInt(), CurrentDBVersion);
    EXPECT_EQ(DbScalar(*db, QStringLiteral("SELECT DepName FROM Department WHERE DepID = 1")).toString(), QStringLiteral("Sales"));
    // The existing table and its rows stay as they are.
    TAuditTrail(db.get(), QStringLiteral("admin")).Record(QStringLiteral("Option"), {{"custom1", {{"Caption", "A"}}}},
                                                         {{"custom1", {{"Caption", "B"}}}});
    db->Disconnect();
    ASSERT_TRUE(db->Connect());
    EXPECT_EQ(DbScalar(*db, QStringLiteral("SELECT COUNT(*) FROM AuditTrail")).toInt(), 1);
}

ZEP_INSTANTIATE_ENGINES(TAuditTrailTest);

} // namespace
