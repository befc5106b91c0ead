#include "common/exporttable.h"
#include "common/functionlib.h"
#include "common/tablefile.h"
#include "support/programhome.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

namespace {

struct TCsvCase {
    const char* Name;
    QByteArray Bytes;
    QString Encoding;
    QChar Separator;
    QList<QStringList> Rows;
};

} // namespace

TEST(TableFile, CsvSeparatorEncodingAndQuoting)
{
    const QList<TCsvCase> cases = {
        {"comma, CRLF, quoted separators and line ends", "a,b,c\r\n\"x, y\",\"say \"\"hi\"\"\",\"two\nlines\"\r\n", "UTF-8", ',',
         {{"a", "b", "c"}, {"x, y", "say \"hi\"", "two\nlines"}}},
        {"semicolon with commas inside names", "Card;Name\n1;Jansen, Piet\n2;Vries, de\n", "UTF-8", ';',
         {{"Card", "Name"}, {"1", "Jansen, Piet"}, {"2", "Vries, de"}}},
        {"tab, no line end at the end", "a\tb\n1\t", "UTF-8", '\t', {{"a", "b"}, {"1", ""}}},
        {"byte-order mark", "\xEF\xBB\xBFn|m\nZo\xC3\xAB|1\n", "UTF-8", '|', {{"n", "m"}, {QString::fromUtf8("Zoë"), "1"}}},
        {"Windows-1252 accents and euro sign", "n;m\nZo\xEB;\x80 5\n", "Windows-1252", ';',
         {{"n", "m"}, {QString::fromUtf8("Zoë"), QString::fromUtf8("€ 5")}}},
        {"one column", "only\nvalues\n", "UTF-8", ',', {{"only"}, {"values"}}},
    };
    for (const TCsvCase& c : cases) {
        const TTableFile table = ParseCsv(c.Bytes);
        EXPECT_EQ(table.Encoding, c.Encoding) << c.Name;
        EXPECT_EQ(table.Separator, c.Separator) << c.Name;
        EXPECT_EQ(table.Rows, c.Rows) << c.Name;
    }
}

// Our own workbooks (inline strings) and those of another writer (shared strings, numbers, rows
// and cells left out) read back the same cells; a damaged file is refused with a reason.
TEST(TableFile, WorkbooksOfDifferentWritersAndDamage)
{
    TProgramHome home;
    QString error;
    const TExportTable ours{{"Cardnumber", "Name"}, 1, [](int) { return QStringList{"0a1b2c3d", QString::fromUtf8("Zoë & <Œ>")}; }};
    ASSERT_TRUE(WriteExportFile(home.File("ours.xlsx"), ours, error));
    TTableFile table;
    ASSERT_TRUE(ReadTableFile(home.File("ours.xlsx"), table, error)) << error.toStdString();
    EXPECT_EQ(table.Rows, (QList<QStringList>{{"Cardnumber", "Name"}, {"0a1b2c3d", QString::fromUtf8("Zoë & <Œ>")}}));

    QProcess python;
    python.start("/usr/bin/python3", {"-c",
                                      "import sys, openpyxl\n"
                                      "book = openpyxl.Workbook()\n"
                                      "book.active.title = 'People'\n"
                                      "book.create_sheet('Other')['A1'] = 'not this one'\n"
                                      "s = book['People']\n"
                                      "s['A1'] = 'Card'; s['C1'] = 'Name'\n"
                                      "s['A3'] = 12345678; s['C3'] = 'Zo\\u00eb'\n"
                                      "book.save(sys.argv[1])\n",
                                      home.File("theirs.xlsx")});
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    ASSERT_TRUE(ReadTableFile(home.File("theirs.xlsx"), table, error)) << error.toStdString();
    EXPECT_EQ(table.Rows, (QList<QStringList>{{"Card", "", "Name"}, {}, {"12345678", "", QString::fromUtf8("Zoë")}}));

    QFile file(home.File("theirs.xlsx"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    for (const QByteArray& damaged : {bytes.left(bytes.size() / 2), QByteArray("PK\x03\x04 not really"), QByteArray()}) {
        error.clear();
        EXPECT_FALSE(ParseWorkbook(damaged, table, error));
        EXPECT_FALSE(error.isEmpty());
    }
    // A flipped byte inside the sheet's data: the checksum or the inflater notices.
    QByteArray flipped = bytes;
    const qsizetype sheet = bytes.indexOf("xl/worksheets/sheet1.xml") + 40;
    ASSERT_GT(sheet, 40);
    flipped[sheet] = char(flipped[sheet] ^ 0x55);
    EXPECT_FALSE(ParseWorkbook(flipped, table, error));
}
