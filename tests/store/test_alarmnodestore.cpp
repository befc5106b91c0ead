// The nodes where a refused card raises an alarm, through their store: the whole list or
// nothing, audited, and the alarm desk marks what was committed.
#include "storefixture.h"

#include "events/alarmdesk.h"

namespace {

class TAlarmNodeStoreTest : public TStoreTest {
protected:
    void SetUp() override
    {
        TStoreTest::SetUp();
        if (HasFatalFailure())
            return;
        Desk = std::make_unique<TAlarmDesk>(Db.get(), nullptr);
        Session.AlarmDesk = Desk.get();
    }
    TAlarmNodeStore& Marks() { return Store->AlarmNodes(); }
    QStringList Marked() const { return Rows(QStringLiteral("SELECT NodeNumber FROM AlarmNodes ORDER BY NodeNumber")); }

    std::unique_ptr<TAlarmDesk> Desk;
};

TEST_P(TAlarmNodeStoreTest, TheListIsSavedWholeOrNotAtAll)
{
    ASSERT_TRUE(Marks().SetRefusalNodes({QStringLiteral("002A"), QStringLiteral("002b"), QStringLiteral("002a")}));
    EXPECT_EQ(Marked(), (QStringList{"002a", "002b"}));
    EXPECT_TRUE(Marks().AlarmOnRefusal(QStringLiteral("002A")));
    EXPECT_FALSE(Marks().AlarmOnRefusal(QStringLiteral("0030")));
    EXPECT_EQ(Session.Actions.last(), QStringLiteral("Alarm on refusal at nodes: 002A 002b 002a"));
    const int audited = AuditRowCount();
    EXPECT_EQ(audited, 2);

    // The second mark of a new list is refused: the old list stays, in the table and at the desk.
    FailNext(QStringLiteral("^INSERT INTO AlarmNodes"), 1);
    const TStoreResult failed = Marks().SetRefusalNodes({QStringLiteral("0030"), QStringLiteral("0031")});
    EXPECT_TRUE(failed.IsFailure());
    EXPECT_EQ(Marked(), (QStringList{"002a", "002b"}));
    EXPECT_TRUE(Marks().AlarmOnRefusal(QStringLiteral("002b")));
    EXPECT_FALSE(Marks().AlarmOnRefusal(QStringLiteral("0030")));
    EXPECT_EQ(AuditRowCount(), audited);

    ASSERT_TRUE(Marks().SetRefusalNodes({}));
    EXPECT_EQ(Marked(), QStringList{});
    EXPECT_FALSE(Marks().AlarmOnRefusal(QStringLiteral("002a")));
    EXPECT_EQ(AuditRowCount(), audited + 2);
}

} // namespace

ZEP_INSTANTIATE_ENGINES(TAlarmNodeStoreTest);
