/*
 * Checks the card holder list view through its own widgets against a database seeded by Setup. The
 * filter controls build a WHERE clause in which typed text is escaped so that it matches
 * literally. Custom column names come from the settings file, and clicking a column sorts by it.
 * Export writes a spreadsheet file that is read back row by row. Delete asks first, marks the row
 * Deleted and tells the controller, and it gives up when the database or the controller fails. The
 * last test checks that opening views twice adds no second list or identification view, and that
 * closing saves the column widths.
 */
#include "support/worksheetreader.h"
#include "cardholderfixture.h"

#include "db/mymsaccess.h"
#include "views/cardholders/frmcardident.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QStatusBar>
#include <QTreeView>

using CardHoldersListTest = CardHolderTest;

namespace {
// Card numbers in the model's row order, so one list shows both which rows a filter kept and how
// they are sorted.
QStringList Cards(TfrmCardHolders* list)
{
    QStringList out;
    for (int r = 0; r < list->Model()->rowCount(); ++r)
        out << list->Model()->Row(r).CardNumber;
    return out;
}
// Reads the DisplayRole text, so department and access group columns give the names as shown, or
// the bare number when no name is known.
QString Cell(TfrmCardHolders* list, int row, int column)
{
    return list->Model()->data(list->Model()->index(row, column), Qt::DisplayRole).toString();
}
// ClearAndSelect with Rows replaces any earlier selection with the whole row; mnuDelete and
// mnuProperties act on this selection.
void Select(TfrmCardHolders* list, int row)
{
    auto* view = list->findChild<QTreeView*>("VSTCardHolders");
    view->selectionModel()->select(list->Model()->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}
} // namespace

TEST_F(CardHoldersListTest, FiltersBuildTheStatementAndTypedTextsMatchLiterally)
{
    // Holder 00000005 has its fifth argument set to 1, so NOT Deleted leaves it out and four rows
    // load.
    Setup << "INSERT INTO Department (DepName) VALUES(\"Sales\")" << "INSERT INTO Department (DepName) VALUES(\"Admin\")"
          << Holder(1, 3, "00000001", "Anna 100% \"sure\"", 0, "red", "x_y")
          << Holder(1, 3, "00000002", "Anna 1000 sure", 0, "red", "xzy")
          << Holder(2, 3, "00000003", "Bram", 0, "red") << Holder(1, 2, "00000004", "Carla") << Holder(1, 3, "00000005", "Dirk", 1);
    auto w = Start();
    auto* list = w->OpenView<TfrmCardHolders>();
    // The statement ends in a space and the order clause starts with one, so the expected texts
    // carry two spaces before ORDER BY.
    const QString select = "SELECT CardNumber, DepID, AGID, CardHolder, CardCustom1, CardCustom2, CardCustom3, CardCustom4, "
                           "CardInactive, CardAdded, CardLastEdit FROM CardHolders WHERE (NOT Deleted) ";
    EXPECT_EQ(list->LastStatement(), select + " ORDER BY CardHolder ASC");
    EXPECT_EQ(Cards(list), (QStringList{"00000001", "00000002", "00000003", "00000004"}));
    // The count covers only the rows that were loaded, so the deleted holder is not counted.
    EXPECT_EQ(Child<QStatusBar>(list, "StatusBar")->currentMessage(), "Loaded 4 cardholders (Max: 2048)");
    EXPECT_TRUE(Child<QPushButton>(list, "cmdCardHoldersNew")->isEnabled());
    auto* departments = Child<QComboBox>(list, "cboFilterDepartment");
    // Item 0 is the empty "no filter" entry and the names follow alphabetically: Admin comes
    // before Sales although it was inserted later. Sales, at index 2, stands for DepID 1.
    EXPECT_EQ(departments->itemText(0), "");
    EXPECT_EQ(departments->itemText(1), "Admin");
    EXPECT_EQ(Child<QComboBox>(list, "cboFilterAG")->itemText(3), "Access Group 3");

    // Every case sets all five controls, so no filter carries over from the case before. Each case
    // lists the clause it expects after the base statement and the cards that should be found.
    const struct {
        int Department, AccessGroup;
        QString Name, Custom1, Custom2;
        QString Filter;
        // In "100%" the percent becomes !% inside %...%, so "Anna 1000 sure" no longer matches.
        // Quotes are doubled, and x_y excludes xzy. The injected ") OR (1=1" stays inside the
        // literal and finds nothing.
        QStringList Found;
    } cases[] = {
        {2, 3, "", "", "", " AND (DepID = 1) AND (AGID = 3)", {"00000001", "00000002"}},
        {0, 2, "", "", "", " AND (AGID = 2)", {"00000004"}},
        {0, 0, "100%", "", "", " AND (CardHolder LIKE \"%100!%%\" ESCAPE \"!\")", {"00000001"}},
        {0, 0, "\"sure\"", "", "", " AND (CardHolder LIKE \"%\"\"sure\"\"%\" ESCAPE \"!\")", {"00000001"}},
        {0, 0, "", "RED", "x_y", " AND (CardCustom1 LIKE \"%RED%\" ESCAPE \"!\") AND (CardCustom2 LIKE \"%x!_y%\" ESCAPE \"!\")",
         {"00000001"}},
        {0, 0, "\") OR (1=1", "", "", " AND (CardHolder LIKE \"%\"\") OR (1=1%\" ESCAPE \"!\")", {}},
    };
    for (const auto& c : cases) {
        departments->setCurrentIndex(c.Department);
        Child<QComboBox>(list, "cboFilterAG")->setCurrentIndex(c.AccessGroup);
        Child<QLineEdit>(list, "txtFilterCardHolder")->setText(c.Name);
        Child<QLineEdit>(list, "txtFilterCustom1")->setText(c.Custom1);
        Child<QLineEdit>(list, "txtFilterCustom2")->setText(c.Custom2);
        Click(list, "cmdFilterApply");
        // The streamed filter names the failing case in the test output.
        EXPECT_EQ(list->LastStatement(), select + c.Filter + " ORDER BY CardHolder ASC") << c.Filter.toStdString();
        EXPECT_EQ(Cards(list), c.Found) << c.Filter.toStdString();
    }
    // Reset clears the text fields as well as the combos, so the statement has no filter clause
    // again.
    Click(list, "cmdFilterReset");
    EXPECT_EQ(list->LastStatement(), select + " ORDER BY CardHolder ASC");
    EXPECT_EQ(Child<QLineEdit>(list, "txtFilterCustom2")->text(), "");
    EXPECT_EQ(Cards(list).size(), 4);
}

TEST_F(CardHoldersListTest, NamesSortingAndExportReadBackBySpreadsheetReader)
{
    // Only custom1 is named in the settings file, so column 4 and its filter label take that name
    // while custom2 keeps its default label.
    TIniFile(ProgramSettingsFile()).WriteString("settings", "custom1", "Badge");
    Setup << "INSERT INTO Department (DepName) VALUES(\"Sales\")"
          << Holder(1, 3, "0000000a", "anna", 0, "b1", "b2") << Holder(7, 0, "0000000C", "Bram", 0, QString::fromUtf8("Zoë"))
          << Holder(1, -1, "0000000b", "carla") << Holder(1, 99, "0000000d", "Dirk");
    auto w = Start();
    auto* list = w->OpenView<TfrmCardHolders>();
    EXPECT_EQ(list->Model()->headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), "Badge");
    EXPECT_EQ(Child<QLabel>(list, "lblFilterCustom1")->text(), "Badge:");
    EXPECT_EQ(Child<QLabel>(list, "lblFilterCustom2")->text(), "Custom 2:");
    // Unknown departments and access groups outside the list show their numbers.
    EXPECT_EQ((QStringList{Cell(list, 0, 2), Cell(list, 0, 3), Cell(list, 1, 2), Cell(list, 1, 3), Cell(list, 2, 3), Cell(list, 3, 3)}),
              (QStringList{"Sales", "Access Group 3", "7", "0", "-1", "99"}));

    // Name is the sort column: clicking it reverses; Cardnumber then keeps the direction.
    list->SortByColumn(1);
    // The database gave anna, Bram, carla, Dirk. Clicking Name reverses this without regard to
    // case: Dirk, carla, Bram, anna.
    EXPECT_EQ(Cards(list), (QStringList{"0000000d", "0000000b", "0000000C", "0000000a"}));
    // Card numbers also compare without regard to case: 0000000C falls between d and b, in the
    // descending direction kept from before.
    list->SortByColumn(0);
    EXPECT_EQ(Cards(list), (QStringList{"0000000d", "0000000C", "0000000b", "0000000a"}));
    list->SortByColumn(2); // departments compare as equal: the order stays
    EXPECT_EQ(Cards(list), (QStringList{"0000000d", "0000000C", "0000000b", "0000000a"}));

    const QString path = Home.File("cards.xls");
    // The dialog returns the name without a suffix; the export adds .xls, which the next line
    // reads back.
    Dialogs.FileNames = {Home.File("cards")};
    Click(list, "cmdExport");
    // Each line holds card, name, department id and name, access group id and name, then the four
    // custom fields. A number with no name repeats the number.
    EXPECT_EQ(ReadWorksheet(path), (QStringList{
                                       "0000000d|Dirk|1|Sales|99|99||||",
                                       QString::fromUtf8("0000000C|Bram|7|7|0|0|Zoë|||"),
                                       "0000000b|carla|1|Sales|-1|-1||||",
                                       "0000000a|anna|1|Sales|3|Access Group 3|b1|b2||",
                                   }));

    // Choosing the name without its suffix again asks about the file it would replace; No leaves
    // the file alone and offers the file dialog again.
    Home.WriteText("cards.xls", "keep");
    // Clearing the recorded calls makes DialogTexts list only this export's dialogs.
    Dialogs.Calls.clear();
    Dialogs.FileNames = {Home.File("cards")};
    Dialogs.Answers = {TAnswer::No};
    Click(list, "cmdExport");
    EXPECT_EQ(DialogTexts(), (QStringList{"save: Export", "confirmation: " + path + " already exists.\nDo you want to replace it?",
                                          "save: Export"}));
    EXPECT_EQ(Home.Lines("cards.xls"), QStringList{"keep"});

    // An empty list is the beginning and the end of the file only (the existing file is replaced
    // once the operator says Yes); a file that cannot be written is reported.
    Child<QLineEdit>(list, "txtFilterCardHolder")->setText("nobody");
    Click(list, "cmdFilterApply");
    // One file name is queued for each export; the second one points into a folder that does not
    // exist.
    Dialogs.FileNames = {path, Home.File("missing/folder/cards.xls")};
    Click(list, "cmdExport");
    EXPECT_EQ(QFileInfo(path).size(), 16);
    Click(list, "cmdExport");
    EXPECT_EQ(Dialogs.Calls.last().Kind, "error");
    // The button is enabled again after the error.
    EXPECT_TRUE(Child<QWidget>(list, "cmdExport")->isEnabled());
}

TEST_F(CardHoldersListTest, DeleteAsksThenMarksDeletedAndTellsTheController)
{
    Setup << Holder(0, 1, "0A1B2C3D", "Anna") << Holder(0, 1, "0A1B2C3E", "Bram");
    auto w = Start();
    auto* list = w->OpenView<TfrmCardHolders>();
    Select(list, 0);
    Dialogs.Answers = {TAnswer::No};
    Child<QAction>(list, "mnuDelete")->trigger();
    // The question names the selected holder.
    EXPECT_EQ(Dialogs.Calls.last().Text, "Are you sure you want to delete this card? (Anna)");
    EXPECT_EQ(Cards(list).size(), 2);

    Dialogs.Answers = {TAnswer::Yes};
    Child<QAction>(list, "mnuDelete")->trigger();
    EXPECT_EQ(Cards(list), QStringList{"0A1B2C3E"});
    // The row leaves the list but stays in the table with Deleted set to 1.
    EXPECT_EQ(Column("SELECT Deleted FROM CardHolders WHERE CardNumber = \"0A1B2C3D\""), QStringList{"1"});
    ASSERT_TRUE(Eventually([&] { return !Controller.Packets(0x4A).isEmpty(); }));
    // Packet 0x4A carries the four bytes of the card number, followed by three zero bytes.
    EXPECT_EQ(Controller.Packets(0x4A), QStringList{"4a 0a 1b 2c 3d 00 00 00"});
    EXPECT_TRUE(Home.LogMessages("actionlog.log").contains("Deleted 0A1B2C3D from database and server"));

    // A database that does not take the change: the row stays, the controller is not told.
    auto* file = dynamic_cast<TMyMSAccess*>(w->Workstation().DBConnector());
    ASSERT_NE(file, nullptr);
    file->SimulateFullDisk(true);
    Select(list, 0);
    Child<QAction>(list, "mnuDelete")->trigger();
    // The database works again before the checks that read it.
    file->SimulateFullDisk(false);
    EXPECT_EQ(Dialogs.Calls.last().Text, "The card holder was not deleted: the database did not take the change.");
    EXPECT_EQ(Cards(list), QStringList{"0A1B2C3E"});
    EXPECT_EQ(Column("SELECT Deleted FROM CardHolders WHERE CardNumber = \"0A1B2C3E\""), QStringList{"0"});
    EXPECT_FALSE(Home.LogMessages("actionlog.log").contains("Deleted 0A1B2C3E from database and server"));

    // Without the controller nothing is deleted: the row stays and the operator is told.
    Controller.Vanish();
    // The test waits until the link itself reports the loss, otherwise the delete could still see
    // a connection.
    ASSERT_TRUE(Eventually([&] { return !w->Workstation().Link()->IsConnected(); }));
    Select(list, 0);
    Child<QAction>(list, "mnuDelete")->trigger();
    EXPECT_EQ(Dialogs.Calls.last().Text, "The card holder was not deleted: the controller is not connected.");
    EXPECT_EQ(Cards(list), QStringList{"0A1B2C3E"});
    EXPECT_EQ(Column("SELECT Deleted FROM CardHolders WHERE CardNumber = \"0A1B2C3E\""), QStringList{"0"});
}

TEST_F(CardHoldersListTest, OpensEditorsAndIdentificationAndRemembersItsLayout)
{
    Setup << Holder(0, 1, "0A1B2C3D", "Anna");
    auto w = Start();
    ASSERT_TRUE(w->OpenRegistered("cmdCardHolders"));
    ASSERT_TRUE(w->OpenRegistered("cmdCardHolders")); // at most one list
    // Two subwindows in total after two opens, the list being the second.
    EXPECT_EQ(w->ChildViews().size(), 2);
    auto* list = qobject_cast<TfrmCardHolders*>(w->ChildViews().at(1)->widget());
    ASSERT_NE(list, nullptr);
    // Looking the view up by its meta-object returns the same list.
    EXPECT_EQ(w->FindView(TfrmCardHolders::staticMetaObject, false), list);

    Select(list, 0);
    Child<QAction>(list, "mnuProperties")->trigger();
    Click(list, "cmdCardHoldersNew");
    Click(list, "cmdCardHoldersNew");
    // Properties on the selected row plus two New clicks give three editors; only the first one,
    // opened on an existing row, reports Editing.
    EXPECT_EQ(Editors(*w).size(), 3);
    EXPECT_TRUE(Editors(*w).first()->Editing());
    Click(list, "cmdIdentify");
    Click(list, "cmdIdentify");
    int idents = 0;
    for (QMdiSubWindow* sub : w->ChildViews())
        idents += qobject_cast<TfrmCardIdent*>(sub->widget()) != nullptr;
    // Identify clicked twice still gives a single identification view.
    EXPECT_EQ(idents, 1);

    list->findChild<QTreeView*>("VSTCardHolders")->header()->resizeSection(1, 321);
    w->ChildViews().at(1)->close();
    QSettings store("Larkspur", "ZEP");
    // Closing the view stores column 1's width under the form's key in the application's QSettings
    // store.
    EXPECT_EQ(store.value("frmCardHolders/cardholders/col1").toInt(), 321);
    EXPECT_TRUE(store.contains("frmCardHolders/Width"));
    const QStringList log = Home.LogMessages("actionlog.log");
    EXPECT_TRUE(log.contains("Cardholders form loaded"));
    EXPECT_TRUE(log.contains("Cardholders form closing..."));
    EXPECT_TRUE(log.contains("CardIdent form loaded"));
}
