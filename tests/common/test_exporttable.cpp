#include "common/exporttable.h"
#include "common/functionlib.h"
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
