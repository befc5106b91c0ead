#include "common/exporttable.h"
#include "common/functionlib.h"
#include "common/tablefile.h"
#include "support/programhome.h"
#include "support/worksheetreader.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

// Cells that trip up writers: separators, quotes, line ends, accents beyond Latin-1, an empty cell
// between filled ones, leading and trailing blanks.
const QStringList Header = {"Cardnumber", "Name", "Note"};
const QList<QStringList> Rows = {
    {"0a1b2c3d", QString::fromUtf8("Zoë Müller-Façade"), "a, b; c"},
    {"0000000E", "He said \"hi\"", "line one\nline two\r\nthree"},
    {"", QString::fromUtf8("Łukasz 中 €"), "  padded  "},
};

TExportTable Table()
{
    return {Header, int(Rows.size()), [](int r) { return Rows.at(r); }};
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

} // namespace

TEST(ExportTable, FormatFollowsTheSuffix)
{
    EXPECT_EQ(ExportFormatOf("/x/a.XLSX"), TExportFormat::Workbook);
    EXPECT_EQ(ExportFormatOf("a.csv"), TExportFormat::Csv);
    EXPECT_EQ(ExportFormatOf("a.xls"), TExportFormat::Worksheet);
    EXPECT_EQ(ExportFormatOf("a.csv.txt"), TExportFormat::Worksheet);
}

// Workbook and CSV files carry the header and every cell exactly as the readers of other programs
// see them; the old worksheet format stays byte for byte what it always was (no header row).
TEST(ExportTable, EveryFormatReadsBackExactly)
{
    TProgramHome home;
    QString error;
    ASSERT_TRUE(WriteExportFile(home.File("t.xlsx"), Table(), error)) << error.toStdString();
    ASSERT_TRUE(WriteExportFile(home.File("t.csv"), Table(), error)) << error.toStdString();
    ASSERT_TRUE(WriteExportFile(home.File("t.xls"), Table(), error)) << error.toStdString();
    ASSERT_TRUE(WriteWorksheetFile(home.File("old.xls"), int(Rows.size()), [](int r) { return Rows.at(r); }, error));

    QList<QStringList> expected = QList<QStringList>{Header} + Rows;
    EXPECT_EQ(ReadCsv(home.File("t.csv")), expected);
    expected[2][2] = "line one\nline two\nthree"; // a workbook cell breaks lines with line feeds only
    EXPECT_EQ(ReadWorkbook(home.File("t.xlsx")), expected);
    EXPECT_EQ(FileBytes(home.File("t.xls")), FileBytes(home.File("old.xls")));

    // The CSV record layout itself: CRLF line ends, quoting only where needed, a byte-order mark.
    const QByteArray csv = FileBytes(home.File("t.csv"));
    EXPECT_TRUE(csv.startsWith("\xEF\xBB\xBF" "Cardnumber,Name,Note\r\n0a1b2c3d,"));
    EXPECT_TRUE(csv.contains("\r\n0000000E,\"He said \"\"hi\"\"\",\"line one\nline two\r\nthree\"\r\n"));
    EXPECT_TRUE(csv.endsWith(",  padded  \r\n"));
}

// A cell that a spreadsheet would run as a formula reaches it as text, and comes back from our
// own reader exactly as it was written, apostrophes included.
TEST(ExportTable, CsvCellsASpreadsheetWouldRunStayText)
{
    TProgramHome home;
    const QStringList cells = {"=1+1", "=SUM(A1:A2)", "+31 6 12345678", "-5", "@SUM(1)", "\tx", "\r=2", "'=1+1",
                               "''-3", "'t Hart", "plain"};
    const TExportTable table{{"Value"}, int(cells.size()), [&](int r) { return QStringList{cells.at(r)}; }};
    QString error;
    ASSERT_TRUE(WriteExportFile(home.File("f.csv"), table, error)) << error.toStdString();

    const QList<QStringList> seen = ReadWithLibreOffice(home.File("f.csv"));
    ASSERT_EQ(seen.size(), cells.size() + 1);
    for (int r = 0; r < cells.size(); ++r) {
        SCOPED_TRACE(cells.at(r).toStdString());
        const QString shown = seen.at(r + 1).value(0);
        // Nothing was computed: the cell shows its text (behind the apostrophe that guards it).
        EXPECT_TRUE(shown.endsWith(cells.at(r).trimmed())) << shown.toStdString();
    }

    TTableFile back;
    ASSERT_TRUE(ReadTableFile(home.File("f.csv"), back, error)) << error.toStdString();
    ASSERT_EQ(back.Rows.size(), cells.size() + 1);
    for (int r = 0; r < cells.size(); ++r)
        EXPECT_EQ(back.Rows.at(r + 1).value(0), cells.at(r));
}

// An .xls file cannot number more than 65536 rows: a longer list is refused with the way out,
// and a file of that name is left as it was (never rows written over the first ones).
TEST(ExportTable, WorksheetOfMoreRowsThanItHoldsIsRefused)
{
    TProgramHome home;
    const QString path = home.File("long.xls");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("kept");
    }
    const TExportTable table{{"Card"}, WorksheetRowLimit + 1, [](int r) { return QStringList{QString::number(r)}; }};
    QString error;
    EXPECT_FALSE(WriteExportFile(path, table, error));
    EXPECT_TRUE(error.contains(".xlsx")) << error.toStdString();
    EXPECT_EQ(FileBytes(path), QByteArray("kept"));

    // The last row that fits is still written, and is the last row a reader finds.
    const TExportTable full{{"Card"}, WorksheetRowLimit, [](int r) { return QStringList{QString::number(r)}; }};
    ASSERT_TRUE(WriteExportFile(path, full, error)) << error.toStdString();
    const QList<QStringList> rows = ReadWithLibreOffice(path);
    ASSERT_EQ(rows.size(), WorksheetRowLimit);
    EXPECT_EQ(rows.first(), QStringList{"0"});
    EXPECT_EQ(rows.last(), QStringList{QString::number(WorksheetRowLimit - 1)});
}

// Text that looks like the workbook format's own escapes, and a NUL, come back as typed.
TEST(ExportTable, WorkbookTextThatLooksLikeAnEscape)
{
    TProgramHome home;
    const QStringList cells = {"_x000D_", "a_x0041_b", "_x005F_x000D_", QString("before") + QChar(0) + "after", "_x12_", "_x_"};
    const TExportTable table{{"Text"}, int(cells.size()), [&](int r) { return QStringList{cells.at(r)}; }};
    QString error;
    ASSERT_TRUE(WriteExportFile(home.File("e.xlsx"), table, error)) << error.toStdString();
    QList<QStringList> expected{{"Text"}};
    for (const QString& cell : cells)
        expected << QStringList{cell};
    EXPECT_EQ(ReadWithLibreOffice(home.File("e.xlsx")), expected);
    TTableFile back;
    ASSERT_TRUE(ReadTableFile(home.File("e.xlsx"), back, error)) << error.toStdString();
    EXPECT_EQ(back.Rows, expected);
}

TEST(ExportTable, EmptyTableAndUnwritableFile)
{
    TProgramHome home;
    QString error;
    const TExportTable empty{Header, 0, [](int) { return QStringList(); }};
    ASSERT_TRUE(WriteExportFile(home.File("e.xlsx"), empty, error));
    EXPECT_EQ(ReadWorkbook(home.File("e.xlsx")), QList<QStringList>{Header});
    ASSERT_TRUE(WriteExportFile(home.File("e.csv"), empty, error));
    EXPECT_EQ(ReadCsv(home.File("e.csv")), QList<QStringList>{Header});

    for (const char* name : {"no/such/folder/x.xlsx", "no/such/folder/x.csv", "no/such/folder/x.xls"}) {
        error.clear();
        EXPECT_FALSE(WriteExportFile(home.File(name), Table(), error)) << name;
        EXPECT_FALSE(error.isEmpty()) << name;
    }
}
