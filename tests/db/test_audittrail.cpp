// The audit trail: what a change is recorded as, and that its rows go with the change on both
// engines.
#include "dbfixture.h"

#include "db/audittrail.h"
#include "db/dbschema.h"

namespace {

TEST(AuditCompare, RecordsChangedAddedAndRemovedFieldsAndHidesSecrets)
{
    // Each row maps a record key to field/value texts. Key 3 exists only before, key 4 only after,
    // and key 2 is the same in both.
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
    // Unchanged fields give nothing. A removed row lists its non-empty fields with an empty After,
    // an added row lists its non-empty fields with an empty Before, and the secret Password shows
    // only "changed".
    const QVector<TAuditChange> expected = {
        {"Operator", "1", "Name", "Anna", "Anna Smit"},
        {"Operator", "1", "Password", "", "changed"},
        {"Operator", "3", "Name", "Carla", ""},
        {"Operator", "3", "Password", "", "changed"},
        {"Operator", "4", "Name", "", "Daan"},
        {"Operator", "4", "Password", "", "changed"},
    };
    // The first argument is stored with every change; the last one lists the fields whose values
    // are hidden.
    const QVector<TAuditChange> changes = TAuditTrail::Compare(QStringLiteral("Operator"), before, after, {QStringLiteral("Password")});
    ASSERT_EQ(changes.size(), expected.size());
    for (int i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(changes[i].Key, expected[i].Key);
        EXPECT_EQ(changes[i].Field, expected[i].Field);
        EXPECT_EQ(changes[i].Before, expected[i].Before);
        EXPECT_EQ(changes[i].After, expected[i].After);
    }
    // Equal snapshots give no change, and the secret list may be left out.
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
        // Sales becomes DepID 1, which the connect test reads back.
        Run(QStringLiteral("INSERT INTO Department (DepName) VALUES(\"Sales\")"));
    }
};

TEST_P(TAuditTrailTest, OlderDatabaseGainsTheTableAtConnect)
{
    Run(QStringLiteral("DROP TABLE AuditTrail"));
    Db->Disconnect();
    std::unique_ptr<TMyDBConnector> db = NewConnector();
    TMyDBConnector* raw = db.get();
    // The raw pointer is captured because the callback is stored inside the connector it uses.
    db->OnConnect = [raw] { CheckDatabaseSchema(*raw, nullptr, nullptr); };
    ASSERT_TRUE(db->Connect());
    EXPECT_TRUE(db->TableNames().contains(QStringLiteral("AuditTrail"), Qt::CaseInsensitive));
    // The check also brings the version up to CurrentDBVersion and leaves the existing rows alone.
    EXPECT_EQ(DbScalar(*db, QStringLiteral("SELECT VersionNumber FROM DBVersion")).toInt(), CurrentDBVersion);
    EXPECT_EQ(DbScalar(*db, QStringLiteral("SELECT DepName FROM Department WHERE DepID = 1")).toString(), QStringLiteral("Sales"));
    // The existing table and its rows stay as they are.
    ASSERT_TRUE(TAuditTrail::Write(*db, QStringLiteral("admin"),
                                   TAuditTrail::Compare(QStringLiteral("Option"), {{"custom1", {{"Caption", "A"}}}},
                                                        {{"custom1", {{"Caption", "B"}}}})));
    // Reconnecting runs the check again; a count of one shows the table was kept, not made anew.
    db->Disconnect();
    ASSERT_TRUE(db->Connect());
    EXPECT_EQ(DbScalar(*db, QStringLiteral("SELECT COUNT(*) FROM AuditTrail")).toInt(), 1);
}

ZEP_INSTANTIATE_ENGINES(TAuditTrailTest);

} // namespace
