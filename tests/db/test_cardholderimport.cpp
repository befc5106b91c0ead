/*
 * Tests the card-holder import on both engines. ParseCsv turns a CSV into a TTableFile, which is
 * given to a TCardHolderImport. Its Check compares every row with the database and builds both the
 * refusal report and the accepted list, and its Write stores the accepted rows. Write depends on
 * the last Check: when a card number it accepted has been added since, it stops and writes
 * nothing.
 */
#include "dbfixture.h"

#include "common/functionlib.h"
#include "db/cardholderimport.h"
#include "db/dbschema.h"

namespace {

// A personnel list as an office program saves it: Windows-1252, semicolons, a title row, a blank
// line, a quoted name holding the separator, and one row of each kind of fault.
QByteArray PersonnelList()
{
    return ToWindows1252(QString::fromUtf8("Cardnumber;Name;Department;Accessgroup;Custom 1\r\n"
                                           "0A1B2C3D;José Müller;Sales;Staff;E-100\r\n"
                                           "1234567;Short Card;Sales;Staff;\r\n"
                                           "0a1b2c3d;Twin;Sales;Staff;\r\n"
                                           "00000001;Already There;Sales;Staff;\r\n"
                                           "0000BEEF;Zoë Ærø;;Nobody;\r\n"
                                           ";;;;\r\n"
                                           "0000CAFE;François Œuvre;Warehouse;;\r\n"
                                           "0000F00D;\"Jansen; Piet\";;visitors;\r\n"));
}

// The refusal report as lines: its header, then one '|'-joined line per refused row.
QStringList Report(const TCardHolderImport& import)
{
    QStringList lines;
    const TExportTable report = import.RefusalReport();
    lines << report.Header.join('|');
    for (int r = 0; r < report.RowCount; ++r)
        lines << report.Cells(r).join('|');
    return lines;
}

} // namespace

class TCardHolderImportTest : public TDbTest {
protected:
    void SetUp() override
    {
        TDbTest::SetUp();
        ASSERT_TRUE(Db->Connect()) << Db->GetLastError().toStdString();
        QString error;
        ASSERT_TRUE(CreateSchema(*Db, error)) << error.toStdString();
        Run("INSERT INTO Department (DepName) VALUES(\"Sales\")");
        // An active holder of a number in the list, so the list's row for it is refused as already
        // present.
        Run("INSERT INTO CardHolders (CardNumber, CardHolder, DepID, AGID, Deleted) VALUES(\"00000001\", \"Old\", 1, 1, 0)");
        // A deleted card holder of a number in the list: replaced, not a duplicate.
        Run("INSERT INTO CardHolders (CardNumber, CardHolder, DepID, AGID, Deleted) VALUES(\"0000f00d\", \"Gone\", 1, 1, 1)");
    }

    TCardHolderImport Import(int capacity = 2048)
    {
        // Access groups are matched by name without case and stored as 1 and 2 in this order, as
        // the written rows show. An empty group also gives 1.
        return TCardHolderImport({"Staff", "Visitors"}, capacity, {"Badge"});
    }

    QStringList Holders()
    {
        QStringList rows;
        std::unique_ptr<TMyQuery> q;
        EXPECT_TRUE(Db->Query("SELECT CardNumber, CardHolder, DepName, AGID, CardCustom1, Deleted FROM CardHolders "
                              "LEFT JOIN Department ON CardHolders.DepID = Department.DepID ORDER BY CardNumber",
                              q));
        for (q->First(); !q->Eof(); q->Next())
            rows << QStringList{q->FieldAsString("CardNumber"), q->FieldAsString("CardHolder"), q->FieldAsString("DepName"),
                                q->FieldAsString("AGID"), q->FieldAsString("CardCustom1"), q->FieldAsString("Deleted")}
                        .join('|');
        return rows;
    }
};

TEST_P(TCardHolderImportTest, BadRowsAreReportedAndTheRestImported)
{
    TCardHolderImport import = Import();
    TTableFile table;
    QString parseError;
    ASSERT_TRUE(ParseCsv(PersonnelList(), table, parseError)) << parseError.toStdString();
    // Encoding and separator are found from the bytes, not given.
    EXPECT_EQ(table.Encoding, "Windows-1252");
    EXPECT_EQ(table.Separator, ';');
    import.SetTable(table);
    // The title row is recognised and Custom 1 is mapped to column 4.
    EXPECT_TRUE(import.FirstRowIsHeader());
    EXPECT_EQ(import.Column(TCardHolderImport::Custom1), 4);

    QString error;
    ASSERT_TRUE(import.Check(*Db, error)) << error.toStdString();
    // Rows count from the file's first line, title included. The all-empty row 7 is skipped
    // without a report, and row 6's empty department is no fault, only its group.
    const QStringList refusals = {
        "Row|Cardnumber|Reason",
        "3|1234567|Card number \"1234567\" is not 8 hexadecimal digits",
        "4|0a1b2c3d|Card number 0a1b2c3d is also in row 2",
        "5|00000001|Card number 00000001 is already in the database",
        QString::fromUtf8("6|0000BEEF|Unknown access group \"Nobody\""),
        "8|0000CAFE|Unknown department \"Warehouse\"",
    };
    EXPECT_EQ(Report(import), refusals);
    ASSERT_TRUE(import.Write(*Db, error)) << error.toStdString();
    // The deleted 0000f00d holder is gone, replaced by the new one with no department, and the
    // quoted name keeps its semicolon.
    EXPECT_EQ(Holders(), (QStringList{
                             "00000001|Old|Sales|1||0",
                             "0000F00D|Jansen; Piet||2||0",
                             QString::fromUtf8("0A1B2C3D|José Müller|Sales|1|E-100|0"),
                         }));

    // Asked to, the import makes the missing department; the rows written before are now in the
    // database and refused as such.
    import.SetCreateDepartments(true);
    // Checked again with department creation on, Warehouse is planned as a new department and the
    // 0000CAFE row is the only one accepted.
    ASSERT_TRUE(import.Check(*Db, error));
    EXPECT_EQ(import.NewDepartments(), QStringList{"Warehouse"});
    EXPECT_EQ(import.Accepted().size(), 1);
    EXPECT_EQ(Report(import).size(), 1 + 6); // the four faults and the two rows written before
    ASSERT_TRUE(import.Write(*Db, error)) << error.toStdString();
    EXPECT_TRUE(Holders().contains(QString::fromUtf8("0000CAFE|François Œuvre|Warehouse|1||0")));
    // Exactly one Warehouse department, made by this write.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Department WHERE DepName = \"Warehouse\""), 1);
}

// Rows beyond the controller's capacity are refused; a card added by another workstation between
// the check and the write stops the write with nothing written.
TEST_P(TCardHolderImportTest, CapacityAndCardsAddedMeanwhile)
{
    TCardHolderImport import = Import(3);
    TTableFile table;
    // With one active holder already present and capacity 3, the first two rows fit and the third
    // is refused; the deleted holder does not count.
    table.Rows = {{"10000001", "A", "New dept"}, {"10000002", "B", ""}, {"10000003", "C", ""}};
    import.SetTable(table);
    // Without a title row every row is data, so report row 3 is the third card.
    EXPECT_FALSE(import.FirstRowIsHeader());
    import.SetCreateDepartments(true);
    QString error;
    ASSERT_TRUE(import.Check(*Db, error));
    EXPECT_EQ(Report(import), (QStringList{"Row|Cardnumber|Reason", "3|10000003|The controller holds at most 3 card holders"}));

    // Another workstation adds a number that the check accepted.
    Run("INSERT INTO CardHolders (CardNumber, CardHolder, DepID, AGID, Deleted) VALUES(\"10000002\", \"Else\", 0, 1, 0)");
    EXPECT_FALSE(import.Write(*Db, error));
    EXPECT_EQ(error, "Card number 10000002 was added meanwhile; check the file again");
    // Only the two set-up holders and the one just added remain, and the planned department was
    // not made.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM CardHolders"), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Department WHERE DepName = \"New dept\""), 0);
}

ZEP_INSTANTIATE_ENGINES(TCardHolderImportTest);
