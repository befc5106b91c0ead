#include "adminfixture.h"

#include "views/admin/frmdepartments.h"

#include <QTreeWidget>

namespace {
QStringList Rows(TfrmDepartments* view)
{
    QStringList out;
    auto* list = view->findChild<QTreeWidget*>("VSTDepartments");
    for (int r = 0; r < list->topLevelItemCount(); ++r)
        out << list->topLevelItem(r)->text(0);
    return out;
}
QStringList Targets(TfrmDepartments* view)
{
    QStringList out;
    auto* targets = view->findChild<QComboBox*>("cboNewDepartment");
    for (int i = 0; i < targets->count(); ++i)
        out << targets->itemText(i);
    return out;
}
} // namespace

using DepartmentsTest = AdminEngineTest;

// Listing in DepID order, the used-by count (deleted card holders left out), renaming kept in the
// view until saved, a new department at the end, and deleting: refused while used, asked, and
// possible when only deleted card holders remain (they keep their DepID).
TEST_P(DepartmentsTest, ListRenameAddAndDelete)
{
    Setup << "INSERT INTO Department (DepName) VALUES(\"Sales\")" << "INSERT INTO Department (DepName) VALUES(\"Admin\")"
          << "INSERT INTO Department (DepName) VALUES(\"Old \"\"wing\"\"\")" << Holder(1, 1, "00000001", "Anna")
          << Holder(1, 1, "00000002", "Bram") << Holder(1, 1, "00000003", "Carla", 1) << Holder(3, 1, "00000004", "Dirk", 1);
    auto w = Start(GetParam());
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->OpenRegistered("cmdDepartments"));
    auto* view = qobject_cast<TfrmDepartments*>(w->ChildViews().last()->widget());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->windowTitle(), "Departments");
    EXPECT_EQ(Unnamed(view), QStringList{});
    EXPECT_EQ(Rows(view), (QStringList{"Sales", "Admin", "Old \"wing\""}));
    EXPECT_EQ(Targets(view), Rows(view));
    auto* panel = Child<QWidget>(view, "pnlDepartment");
    EXPECT_TRUE(panel->isHidden());

    auto* list = Child<QTreeWidget>(view, "VSTDepartments");
    Select(list, 0);
    EXPECT_FALSE(panel->isHidden());
    EXPECT_EQ(Child<QLabel>(view, "lblDepartmentID")->text(), "Department ID: 1");
    EXPECT_EQ(Child<QLabel>(view, "lblDepartmentUsedBy")->text(), "This department is being used by 2 cardholders.");
    EXPECT_TRUE(Child<QPushButton>(view, "cmdTransferToOtherDepartment")->isEnabled());
    Select(list, 1);
    EXPECT_EQ(Child<QLabel>(view, "lblDepartmentUsedBy")->text(), "This department is being used by 0 cardholders.");
    EXPECT_FALSE(Child<QPushButton>(view, "cmdTransferToOtherDepartment")->isEnabled());
    EXPECT_FALSE(Child<QComboBox>(view, "cboNewDepartment")->isEnabled());

    // A name typed shows in the list at once and reaches the database only when saved; a quote
    // in it is stored as typed.
    auto* name = Child<QLineEdit>(view, "txtDepartmentName");
    EXPECT_EQ(name->maxLength(), 20);
    name->clear();
    QTest::keyClicks(name, "Back \"office\"");
    EXPECT_EQ(Rows(view).at(1), "Back \"office\"");
    EXPECT_EQ(Column("SELECT DepName FROM Department WHERE DepID = 2"), QStringList{"Admin"});
    Click(view, "cmdSaveDepartments");
    EXPECT_EQ(Column("SELECT DepName FROM Department ORDER BY DepID"), (QStringList{"Sales", "Back \"office\"", "Old \"wing\""}));
    EXPECT_EQ(DialogTexts(), QStringList{"information: Saved all departments!"});

    // Added at the end; the reload drops the selection.
    Child<QAction>(view, "mnuAdd")->trigger();
    EXPECT_EQ(Rows(view), (QStringList{"Sales", "Back \"office\"", "Old \"wing\"", "New department"}));
    EXPECT_TRUE(panel->isHidden());

    // In use: refused without a question.
    Dialogs.Calls.clear();
    Select(list, 0);
    Child<QAction>(view, "mnuDelete")->trigger();
    EXPECT_EQ(DialogTexts(), QStringList{"information: Cannot delete department \"Sales\": the department is being used by 2 cardholders."});
    // Used by a deleted card holder only: asked; No keeps it, Yes deletes it from the list, the
    // "Transfer to:" list and the database.
    Dialogs.Calls.clear();
    Select(list, 2);
    Dialogs.Answers = {TAnswer::No};
    Child<QAction>(view, "mnuDelete")->trigger();
    EXPECT_EQ(DialogTexts(),
              QStringList{"confirmation: Are you sure you want to delete department \"Old \"wing\"\"? This action cannot be reversed!"});
    EXPECT_EQ(Rows(view).size(), 4);
    Dialogs.Answers = {TAnswer::Yes};
    Child<QAction>(view, "mnuDelete")->trigger();
    EXPECT_EQ(Rows(view), (QStringList{"Sales", "Back \"office\"", "New department"}));
    EXPECT_EQ(Targets(view), Rows(view));
    EXPECT_TRUE(panel->isHidden());
    EXPECT_EQ(Column("SELECT DepName FROM Department ORDER BY DepID"), (QStringList{"Sales", "Back \"office\"", "New department"}));
    EXPECT_EQ(Column("SELECT DepID FROM CardHolders WHERE CardNumber = \"00000004\""), QStringList{"3"});
    const QStringList log = Home.LogMessages("actionlog.log");
    for (const char* line : {"Departments form loaded", "Saved all departments", "Added department", "Deleted department Old \"wing\""})
        EXPECT_TRUE(log.contains(line)) << line;
}

// Transfer moves every card holder of the department, deleted ones too, and is logged although
// several rows changed; a department deleted here is no target, one deleted by another
// workstation meanwhile is refused and leaves the list.
TEST_P(DepartmentsTest, TransferMovesAllCardHoldersAndNeverToADeletedDepartment)
{
    Setup << "INSERT INTO Department (DepName) VALUES(\"Sales\")" << "INSERT INTO Department (DepName) VALUES(\"Admin\")"
          << "INSERT INTO Department (DepName) VALUES(\"Empty\")" << "INSERT INTO Department (DepName) VALUES(\"Gone\")"
          << Holder(1, 1, "00000001", "Anna") << Holder(1, 1, "00000002", "Bram") << Holder(1, 1, "00000003", "Carla", 1)
          << Holder(2, 1, "00000004", "Dirk");
    auto w = Start(GetParam());
    ASSERT_TRUE(w);
    auto* view = w->OpenView<TfrmDepartments>();
    auto* list = Child<QTreeWidget>(view, "VSTDepartments");
    auto* target = Child<QComboBox>(view, "cboNewDepartment");

    // "Empty" is deleted here: gone from the targets at once.
    Select(list, 2);
    Dialogs.Answers = {TAnswer::Yes};
    Child<QAction>(view, "mnuDelete")->trigger();
    EXPECT_EQ(Targets(view), (QStringList{"Sales", "Admin", "Gone"}));

    // Sales -> Admin: asked with the target's name, every card holder of Sales moves.
    Select(list, 0);
    target->setCurrentIndex(1);
    Dialogs.Calls.clear();
    Dialogs.Answers = {TAnswer::No};
    Click(view, "cmdTransferToOtherDepartment");
    EXPECT_EQ(DialogTexts(), QStringList{"confirmation: Are you sure you want to move all cardholders of this department to department \"Admin\"?"});
    EXPECT_EQ(Column("SELECT COUNT(*) FROM CardHolders WHERE DepID = 1"), QStringList{"3"});
    Dialogs.Answers = {TAnswer::Yes};
    Click(view, "cmdTransferToOtherDepartment");
    EXPECT_EQ(Column("SELECT CardNumber FROM CardHolders WHERE DepID = 2 ORDER BY CardNumber"),
              (QStringList{"00000001", "00000002", "00000003", "00000004"}));
    EXPECT_TRUE(Home.LogMessages("actionlog.log").contains("Transfered cardholders Sales -> Admin"));

    // "Gone" is deleted by another workstation: the transfer is refused and it leaves the list.
    Db().ExecuteAny("DELETE FROM Department WHERE DepID = 4");
    Select(list, 1);
    target->setCurrentIndex(target->findText("Gone"));
    Dialogs.Calls.clear();
    Dialogs.Answers = {TAnswer::Yes};
    Click(view, "cmdTransferToOtherDepartment");
    EXPECT_EQ(DialogTexts().value(1), "information: Department \"Gone\" no longer exists.");
    EXPECT_EQ(Column("SELECT COUNT(*) FROM CardHolders WHERE DepID = 2"), QStringList{"4"});
    EXPECT_EQ(Targets(view), (QStringList{"Sales", "Admin"}));
}

ZEP_ADMIN_ENGINES(DepartmentsTest);
