/*
 * Tests importing card holders through TfrmImportCardHolders, either from a CSV opened via the
 * card-holder list or from the list's own workbook export, and renders the dialog for the
 * screenshots folder. In the first test Dialogs.OnExec handles every modal dialog: inside the
 * import dialog it does the browse, checks, report export and import, and it counts any other
 * dialog as the upload. Dialogs.FileNames answers the file pickers in the order they open, and
 * Dialogs.Answers answers the questions. The second test exports, empties CardHolders and calls
 * LoadFile and ImportRows directly. List gives one valid row, a short card number, a duplicate, an
 * unknown access group and an unknown department.
 */
#include "cardholderfixture.h"
#include "support/accessiblenames.h"
#include "support/worksheetreader.h"

#include "common/functionlib.h"
#include "views/cardholders/frmimportcardholders.h"

#include <QCoreApplication>
#include <QTableWidget>

using ImportCardHoldersTest = CardHolderTest;

namespace {

// Flattens the table to one string per row, cells joined by '|' and an empty string for a missing
// item, so whole rows compare as single values.
QStringList TableRows(QTableWidget* table)
{
    QStringList rows;
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c)
            cells << (table->item(r, c) ? table->item(r, c)->text() : QString());
        rows << cells.join('|');
    }
    return rows;
}

// A list in Windows-1252 with semicolons, as an office program saves it.
const char* const List = "Cardnumber;Name;Department;Accessgroup\r\n"
                         "0A1B2C3D;José Müller;Sales;Access Group 2\r\n"
                         "1234567;Short Card;Sales;\r\n"
                         "00000001;Already There;;\r\n"
                         "0000BEEF;Zoë;Warehouse;Nobody\r\n"
                         "0000CAFE;François;Warehouse;\r\n";

} // namespace

// From the card-holder list: the operator picks a file, sees the first rows and the refused
// ones, exports the report, has the missing department made, imports and uploads.
TEST_F(ImportCardHoldersTest, ImportFromTheListWithReportAndUpload)
{
    Setup << "INSERT INTO Department (DepName) VALUES(\"Sales\")" << Holder(1, 1, "00000001", "Old");
    auto w = Start();
    auto* list = w->OpenView<TfrmCardHolders>();
    // The UTF-8 text is converted to Windows-1252 before writing, so the dialog has to find the
    // encoding itself; lblFileInfo counts the title line among the 6 rows.
    Home.WriteText("people.csv", ToWindows1252(QString::fromUtf8(List)));
    // Used in order: the first name answers cmdBrowse, the second answers cmdExportReport.
    Dialogs.FileNames = {Home.File("people.csv"), Home.File("refused.csv")};
    // Yes answers the question asked after the import, so the upload dialog opens.
    Dialogs.Answers = {TAnswer::Yes};
    int uploads = 0;
    bool checked = false;
    Dialogs.OnExec = [&](QDialog& dialog) {
        // Only the import dialog takes the scripted branch; any other dialog is counted as the
        // upload and run as usual.
        if (!qobject_cast<TfrmImportCardHolders*>(&dialog)) { // the upload
            ++uploads;
            return dialog.exec();
        }
        Click(&dialog, "cmdBrowse");
        EXPECT_EQ(ControlsWithoutAccessibleName(&dialog), QStringList{});
        EXPECT_EQ(Child<QLabel>(&dialog, "lblFileInfo")->text(), "6 rows, Windows-1252, separator \";\"");
        EXPECT_EQ(TableRows(Child<QTableWidget>(&dialog, "tblPreview")).first(), QString::fromUtf8("0A1B2C3D|José Müller|Sales|Access Group 2"));
        // Before departments may be created, only José Müller's row passes: the short card, the
        // duplicate, the unknown group "Nobody" and the unknown department "Warehouse" are
        // refused.
        EXPECT_EQ(Child<QLabel>(&dialog, "lblSummary")->text(), "1 cardholders can be imported, 4 rows are refused.");
        Child<QCheckBox>(&dialog, "chkCreateDepartments")->setChecked(true);
        EXPECT_EQ(Child<QLabel>(&dialog, "lblSummary")->text(), "2 cardholders can be imported, 3 rows are refused.");
        // The title line counts as row 1, so 1234567 on the third line is row 3; François's row
        // leaves the list once Warehouse may be created, while 0000BEEF stays refused for its
        // access group.
        EXPECT_EQ(TableRows(Child<QTableWidget>(&dialog, "tblRefused")),
                  (QStringList{"3|1234567|Card number \"1234567\" is not 8 hexadecimal digits",
                               "4|00000001|Card number 00000001 is already in the database",
                               "5|0000BEEF|Unknown access group \"Nobody\""}));
        Click(&dialog, "cmdExportReport");
        EXPECT_EQ(Child<QPushButton>(&dialog, "cmdImport")->text(), "Import 2 cardholders");
        checked = true;
        Click(&dialog, "cmdImport");
        // Hands the dialog's own result back to the caller of exec, as a real run would.
        return dialog.result();
    };
    Click(list, "cmdImport");
    // Proves the import branch ran at all; without it the expectations inside OnExec would
    // silently never run.
    ASSERT_TRUE(checked);
    EXPECT_EQ(ReadCsv(Home.File("refused.csv")),
              (QList<QStringList>{{"Row", "Cardnumber", "Reason"},
                                  {"3", "1234567", "Card number \"1234567\" is not 8 hexadecimal digits"},
                                  {"4", "00000001", "Card number 00000001 is already in the database"},
                                  {"5", "0000BEEF", "Unknown access group \"Nobody\""}}));
    // Ordered by CardNumber, 00000001 sorts before 0000CAFE, which sorts before 0A1B2C3D, giving
    // Old, François, José Müller.
    EXPECT_EQ(Column("SELECT CardHolder FROM CardHolders ORDER BY CardNumber"),
              (QStringList{"Old", QString::fromUtf8("François"), QString::fromUtf8("José Müller")}));
    EXPECT_EQ(Column("SELECT DepName FROM Department ORDER BY DepID"), (QStringList{"Sales", "Warehouse"}));
    // François gave no access group and got 1; José's "Access Group 2" became 2.
    EXPECT_EQ(Column("SELECT AGID FROM CardHolders ORDER BY CardNumber"), (QStringList{"1", "1", "2"}));
    // The list shows the new card holders; all three went to the controller.
    EXPECT_EQ(list->Model()->rowCount(), 3);
    EXPECT_EQ(uploads, 1);
    // Polled, since the packets reach the controller after the dialog returns; three of them, one
    // for each card holder, Old included.
    EXPECT_TRUE(Eventually([&] { return Controller.Packets(0x49).size() == 3; }));
    EXPECT_TRUE(Controller.Packets(0x49).contains("49 0a 1b 2c 3d 00 00 00"));
    EXPECT_TRUE(DialogTexts().contains("confirmation: 2 cardholders were imported.\nUpload all cardholders to the controller now?"));
}

// The list's own workbook export imports again into an empty installation: the titles map the
// columns by themselves.
TEST_F(ImportCardHoldersTest, ExportedWorkbookImportsAgain)
{
    // The export below shows Zoë with access group 2 and "b1" in Custom 1, Bram with group 1 and
    // no custom text.
    Setup << "INSERT INTO Department (DepName) VALUES(\"Sales\")" << Holder(1, 2, "0000000a", QString::fromUtf8("Zoë"), 0, "b1")
          << Holder(1, 1, "0000000b", "Bram");
    auto w = Start();
    auto* list = w->OpenView<TfrmCardHolders>();
    Dialogs.FileNames = {Home.File("cards.xlsx")};
    Click(list, "cmdExport");
    // Bram's row comes before Zoë's although Zoë's card number sorts first.
    EXPECT_EQ(ReadWorkbook(Home.File("cards.xlsx")),
              (QList<QStringList>{{"Cardnumber", "Name", "Department ID", "Department", "Access group ID", "Accessgroup", "Custom 1",
                                   "Custom 2", "Custom 3", "Custom 4"},
                                  {"0000000b", "Bram", "1", "Sales", "1", "Access Group 1", "", "", "", ""},
                                  {"0000000a", QString::fromUtf8("Zoë"), "1", "Sales", "2", "Access Group 2", "b1", "", "", ""}}));

    // Emptied so the re-import is not refused as duplicates of the exported rows.
    ASSERT_TRUE(Db().ExecuteAny("DELETE FROM CardHolders"));
    TfrmImportCardHolders dialog(w->Workstation(), *w);
    ASSERT_TRUE(dialog.LoadFile(Home.File("cards.xlsx")));
    EXPECT_TRUE(dialog.Import().FirstRowIsHeader());
    EXPECT_EQ(dialog.Import().Refused().size(), 0);
    // No declines the upload question, which is why no 0x49 packet is expected at the end.
    Dialogs.Answers = {TAnswer::No};
    ASSERT_TRUE(dialog.ImportRows());
    // ORDER BY CardNumber puts 0000000a (Zoë) first in every list of values.
    for (const auto& [column, values] : std::initializer_list<std::pair<QString, QStringList>>{
             {"CardNumber", {"0000000a", "0000000b"}},
             {"CardHolder", {QString::fromUtf8("Zoë"), "Bram"}},
             {"DepID", {"1", "1"}},
             {"AGID", {"2", "1"}},
             {"CardCustom1", {"b1", ""}}})
        EXPECT_EQ(Column("SELECT " + column + " FROM CardHolders ORDER BY CardNumber"), values) << column.toStdString();
    EXPECT_TRUE(Controller.Packets(0x49).isEmpty());
}

// Renders the import dialog for docs/screenshots when ZEP_SCREENSHOT_DIR names a folder.
TEST_F(ImportCardHoldersTest, Screenshot)
{
    const QString folder = qEnvironmentVariable("ZEP_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "ZEP_SCREENSHOT_DIR not set";
    // One existing holder makes the 00000001 row a duplicate, so the shot shows refused rows too.
    Setup << "INSERT INTO Department (DepName) VALUES(\"Sales\")" << Holder(1, 1, "00000001", "Old");
    auto w = Start();
    Home.WriteText("personnel.csv", ToWindows1252(QString::fromUtf8(List)));
    TfrmImportCardHolders dialog(w->Workstation(), *w);
    ASSERT_TRUE(dialog.LoadFile(Home.File("personnel.csv")));
    dialog.show();
    // Lets the shown dialog lay itself out before grab.
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog.grab().save(QDir(folder).absoluteFilePath("import-cardholders.png")));
}
