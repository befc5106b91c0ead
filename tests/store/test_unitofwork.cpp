// One unit of work: the change and its audit-trail rows commit together or not at all, and until
// the commit no other workstation sees either.
#include "storefixture.h"

#include "store/unitofwork.h"

namespace {

// Each test starts with one department, "Sales", which the helpers address as DepID 1.
class TUnitOfWorkTest : public TStoreTest {
protected:
    void SetUp() override
    {
        TStoreTest::SetUp();
        Run(QStringLiteral("INSERT INTO Department (DepName) VALUES(\"Sales\")"));
    }
    QStringList AuditRows() const
    {
        return Rows(QStringLiteral("SELECT AuditOperator, AuditKind, AuditKey, AuditField, AuditBefore, AuditAfter FROM AuditTrail "
                                   "ORDER BY AuditID"));
    }
    QString Name() const { return Scalar(QStringLiteral("SELECT DepName FROM Department WHERE DepID = 1")).toString(); }
    // The watched row lets the work write an audit row per changed field; the optional after
    // callback runs in the same work after the UPDATE, and a false return undoes everything, with
    // refusal as the reason.
    TStoreResult Rename(const QString& name, const std::function<bool(TMyDBConnector&, QString&)>& after = {})
    {
        TUnitOfWork work(Session);
        work.Watch(QStringLiteral("Department"), QStringLiteral("SELECT DepID, DepName FROM Department WHERE DepID = ?"), {1});
        return work.Run([&](TMyDBConnector& db, QString& refusal) {
            return db.Execute(QStringLiteral("UPDATE Department SET DepName = ? WHERE DepID = 1"), {name})
                && (!after || after(db, refusal));
        });
    }
};

TEST_P(TUnitOfWorkTest, TheChangeAndItsRowsCommitTogetherOrNotAtAll)
{
    // Quotes, a backslash and a %1 marker, so a name spliced into SQL text or passed through arg()
    // would not come back unchanged.
    const QString typed = QStringLiteral("Sales \"north\" \\ 'west' %1");
    // Refused by a rule after the statement ran: nothing stays, and the result says why.
    const TStoreResult refused = Rename(typed, [](TMyDBConnector&, QString& refusal) {
        refusal = QStringLiteral("not today");
        return false;
    });
    EXPECT_TRUE(refused.IsRefusal());
    EXPECT_EQ(refused.Reason(), QStringLiteral("not today"));
    EXPECT_EQ(Name(), QStringLiteral("Sales"));
    EXPECT_TRUE(AuditRows().isEmpty());

    // Until the commit another connection sees neither the change nor its row.
    const TStoreResult done = Rename(typed, [&](TMyDBConnector&, QString&) {
        std::unique_ptr<TMyDBConnector> other = NewConnector();
        EXPECT_TRUE(other->Connect());
        EXPECT_EQ(DbScalar(*other, QStringLiteral("SELECT COUNT(*) FROM AuditTrail")).toInt(), 0);
        EXPECT_EQ(DbScalar(*other, QStringLiteral("SELECT DepName FROM Department WHERE DepID = 1")).toString(), QStringLiteral("Sales"));
        return true;
    });
    EXPECT_TRUE(done.Saved());
    EXPECT_EQ(Name(), typed);
    // Exactly one row: operator, kind, key, field, the old name and the typed one.
    EXPECT_EQ(AuditRows(), QStringList{QStringLiteral("tester|Department|1|DepName|Sales|") + typed});
}

TEST_P(TUnitOfWorkTest, AFailedCommitKeepsNeitherTheChangeNorItsRows)
{
    // Only the Access connector can simulate a full disk.
    if (GetParam() != TEngine::Access)
        GTEST_SKIP() << "the full disk is simulated by the embedded connector";
    auto& db = static_cast<TMyMSAccess&>(*Db);
    const TStoreResult result = Rename(QStringLiteral("Sales north"), [&](TMyDBConnector&, QString&) {
        // The disk fills after the statement succeeded, so the failure lands on the commit; it is
        // cleared before the checks so they can read.
        db.SimulateFullDisk(true);
        return true;
    });
    db.SimulateFullDisk(false);
    EXPECT_TRUE(result.IsFailure());
    EXPECT_FALSE(result.EngineError().isEmpty());
    EXPECT_EQ(Name(), QStringLiteral("Sales"));
    EXPECT_TRUE(AuditRows().isEmpty());
}

} // namespace

ZEP_INSTANTIATE_ENGINES(TUnitOfWorkTest);
