// Departments through their store: names as typed, saves that write only what changed, and
// units of work that leave nothing behind when a statement fails.
#include "storefixture.h"

namespace {

// Fixture that creates a department with Add and then names it through Rename, returning the new
// id, which stays 0 if Add did not set it.
class TDepartmentStoreTest : public TStoreTest {
protected:
    TDepartmentStore& Departments() { return Store->Departments(); }
    int AddDepartment(const QString& name)
    {
        int id = 0;
        EXPECT_TRUE(Departments().Add(&id));
        EXPECT_TRUE(Departments().Rename({{id, name}}));
        return id;
    }
};

TEST_P(TDepartmentStoreTest, NamesComeBackExactlyAsTyped)
{
    for (const QString& name : AwkwardNames()) {
        SCOPED_TRACE(name.toStdString());
        const int id = AddDepartment(name);
        bool found = false;
        // Lists by id and checks that the row with the new id holds the name exactly.
        for (const TDepartment& department : Departments().List(TDepartmentOrder::ById))
            if (department.DepID == id) {
                found = true;
                EXPECT_EQ(department.DepName, name);
            }
        EXPECT_TRUE(found);
    }
}

TEST_P(TDepartmentStoreTest, SavingWritesOnlyTheChangedDepartmentsSoAnotherStationsRenameSurvives)
{
    const int first = AddDepartment(QStringLiteral("Sales"));
    const int second = AddDepartment(QStringLiteral("Stores"));
    // Another workstation renames the first meanwhile.
    std::unique_ptr<TMyDBConnector> other = NewConnector();
    ASSERT_TRUE(other->Connect());
    ASSERT_TRUE(other->Execute(QStringLiteral("UPDATE Department SET DepName = ? WHERE DepID = ?"), {QStringLiteral("Sales NL"), first}));

    // The save carries only the second department, so the first keeps "Sales NL" rather than the
    // "Sales" this station last wrote.
    ASSERT_TRUE(Departments().Rename({{second, QStringLiteral("Warehouse")}}));
    EXPECT_EQ(TDepartmentStore::Name(Departments().List(), first), QStringLiteral("Sales NL"));
    EXPECT_EQ(TDepartmentStore::Name(Departments().List(), second), QStringLiteral("Warehouse"));
}

TEST_P(TDepartmentStoreTest, AFailedStatementLeavesTheDatabaseAsItWasAndSaysWhy)
{
    const int first = AddDepartment(QStringLiteral("Sales"));
    const int second = AddDepartment(QStringLiteral("Stores"));
    const QStringList before = Rows(QStringLiteral("SELECT DepID, DepName FROM Department ORDER BY DepID"));
    const int audited = AuditRowCount();

    // The second rename of one save is refused by the engine: the first is undone with it.
    FailNext(QStringLiteral("^UPDATE Department"), 1);
    // The second of the two UPDATEs is refused, so the first rename is undone with it and no audit
    // row is written.
    const TStoreResult renamed = Departments().Rename({{first, QStringLiteral("One")}, {second, QStringLiteral("Two")}});
    EXPECT_TRUE(renamed.IsFailure());
    EXPECT_TRUE(renamed.Reason().contains(QStringLiteral("refused by the test"))) << renamed.Reason().toStdString();
    EXPECT_EQ(Rows(QStringLiteral("SELECT DepID, DepName FROM Department ORDER BY DepID")), before);
    EXPECT_EQ(AuditRowCount(), audited);

    // The audit trail refusing its row undoes the change it records.
    FailNext(QStringLiteral("^INSERT INTO AuditTrail"));
    // Rename's result reads false on failure, and the department rows are as they were.
    EXPECT_FALSE(Departments().Rename({{first, QStringLiteral("One")}}));
    EXPECT_EQ(Rows(QStringLiteral("SELECT DepID, DepName FROM Department ORDER BY DepID")), before);

    // Done: both names and one audit row per changed field.
    ASSERT_TRUE(Departments().Rename({{first, QStringLiteral("One")}, {second, QStringLiteral("Two")}}));
    // Two changed names give two audit rows; the failed attempts above added none.
    EXPECT_EQ(AuditRowCount(), audited + 2);
}

TEST_P(TDepartmentStoreTest, ADepartmentInUseIsNotRemovedAndCardHoldersMoveOnlyToOneThatExists)
{
    const int sales = AddDepartment(QStringLiteral("Sales"));
    const int stores = AddDepartment(QStringLiteral("Stores"));
    // One card holder is put in Sales, so Sales is in use.
    Run(QStringLiteral("INSERT INTO CardHolders (CardNumber, CardHolder, DepID, AGID) VALUES(\"0000AA01\", \"Anna\", %1, 1)").arg(sales));

    const TStoreResult removed = Departments().Remove(sales);
    EXPECT_TRUE(removed.IsRefusal());
    // The refusal's reason includes the number of card holders, 1 here.
    EXPECT_TRUE(removed.Reason().contains(QStringLiteral("1"))) << removed.Reason().toStdString();
    EXPECT_TRUE(Departments().Exists(sales));

    // The target was removed at another workstation: nobody moves.
    ASSERT_TRUE(Departments().Remove(stores));
    // Each side is an (id, name) pair; the target's name is what the refusal message uses.
    const TStoreResult moved = Departments().MoveCardHolders({sales, QStringLiteral("Sales")}, {stores, QStringLiteral("Stores")});
    EXPECT_TRUE(moved.IsRefusal());
    EXPECT_EQ(moved.Reason(), QStringLiteral("Department \"Stores\" no longer exists."));
    int count = 0;
    // Anna is still in Sales after the refused move.
    ASSERT_TRUE(Departments().CountCardHolders(sales, count));
    EXPECT_EQ(count, 1);

    const int north = AddDepartment(QStringLiteral("North"));
    ASSERT_TRUE(Departments().MoveCardHolders({sales, QStringLiteral("Sales")}, {north, QStringLiteral("North")}));
    ASSERT_TRUE(Departments().CountCardHolders(north, count));
    EXPECT_EQ(count, 1);
    // After the move Sales is empty, so removing it now succeeds.
    EXPECT_TRUE(Departments().Remove(sales));
}

} // namespace

ZEP_INSTANTIATE_ENGINES(TDepartmentStoreTest);
