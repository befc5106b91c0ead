// The audit trail as the operators read it, on both engines: the filter's values are taken as
// typed, never as part of the statement or as a pattern.
#include "storefixture.h"

namespace {

// Fixture that writes audit rows with chosen times and reads back only their keys, so each case
// compares one ordered list of keys.
class TAuditTrailStoreTest : public TStoreTest {
protected:
    // Writes one audit row through the trail and then moves its AuditDate to the wanted time; the
    // update picks the row with the largest AuditID, which has to be the row just written. An
    // ASSERT failure here leaves only this helper, not the test.
    void Add(const QDateTime& when, const QString& name, const QString& kind, const QString& key)
    {
        ASSERT_TRUE(TAuditTrail::Write(*Db, name, {{kind, key, QStringLiteral("Field"), QStringLiteral("a"), QStringLiteral("b")}}));
        // The trail writes the time of the write; the test's rows need their own.
        ASSERT_TRUE(Db->Execute(QStringLiteral("UPDATE AuditTrail SET AuditDate = ? WHERE AuditID = ?"),
                                {when, Count(QStringLiteral("SELECT MAX(AuditID) FROM AuditTrail"))}));
    }
    // Reads through the store with the given filter and row limit; the default of 100 is well
    // above the four rows written, so the limit is tested only at the end.
    QStringList Keys(const TAuditFilter& filter, int limit = 100)
    {
        QVector<TAuditEntry> rows;
        const TStoreResult read = Store->AuditTrail().Read(filter, limit, rows);
        EXPECT_TRUE(read) << read.Reason().toStdString();
        QStringList keys;
        for (const TAuditEntry& row : rows)
            keys << row.Key;
        return keys;
    }
};

TEST_P(TAuditTrailStoreTest, TheFilterTakesItsValuesAsTyped)
{
    const QDate day(2024, 2, 3);
    // The four rows fall one second before the day, at its first second, at its last second and at
    // the start of the next day, so "one whole day" checks both of its bounds.
    Add(QDateTime(day.addDays(-1), QTime(23, 59, 59)), QStringLiteral("admin"), QStringLiteral("Department"), QStringLiteral("1"));
    Add(QDateTime(day, QTime(0, 0)), QStringLiteral("O'Brien %1"), QStringLiteral("Card holder"), QStringLiteral("50%_off"));
    Add(QDateTime(day, QTime(23, 59, 59)), QStringLiteral("admin"), QStringLiteral("Card holder"), QStringLiteral("5000off"));
    Add(QDateTime(day.addDays(1), QTime(0, 0)), QStringLiteral("x\\\"; DROP TABLE AuditTrail; --"), QStringLiteral("Node"),
        QStringLiteral("002a"));

    // Each operator appears once: "admin" wrote two rows but is listed a single time, and the
    // quote, marker and statement-like text come back unchanged.
    EXPECT_EQ(Store->AuditTrail().Operators(),
              (QStringList{QStringLiteral("admin"), QStringLiteral("O'Brien %1"), QStringLiteral("x\\\"; DROP TABLE AuditTrail; --")}));
    // The key "0%_" finds only "50%_off"; read as a pattern it would also match "5000off", which
    // has a "0" followed by more characters.
    const struct {
        const char* Name;
        TAuditFilter Filter;
        QStringList Keys; // newest first
    } cases[] = {
        {"all", {}, {"002a", "5000off", "50%_off", "1"}},
        {"operator with quote and marker", {QStringLiteral("O'Brien %1"), {}, {}, {}, {}}, {"50%_off"}},
        {"operator like a statement", {QStringLiteral("x\\\"; DROP TABLE AuditTrail; --"), {}, {}, {}, {}}, {"002a"}},
        {"kind", {{}, QStringLiteral("Card holder"), {}, {}, {}}, {"5000off", "50%_off"}},
        {"key with % and _ as typed", {{}, {}, QStringLiteral("0%_"), {}, {}}, {"50%_off"}},
        {"key anywhere", {{}, {}, QStringLiteral("off"), {}, {}}, {"5000off", "50%_off"}},
        {"one whole day", {{}, {}, {}, day, day}, {"5000off", "50%_off"}},
        {"everything at once", {QStringLiteral("admin"), QStringLiteral("Card holder"), QStringLiteral("000"), day, day}, {"5000off"}},
    };
    // In "everything at once" every part narrows the result: admin and "Card holder" leave only
    // 5000off and the day and "000" keep it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Keys(c.Filter), c.Keys);
    }
    // With a limit of 2 only the two newest rows remain: 002a from the next day and 5000off from
    // the day's last second.
    EXPECT_EQ(Keys({}, 2), (QStringList{"002a", "5000off"}));
}

} // namespace

ZEP_INSTANTIATE_ENGINES(TAuditTrailStoreTest);
