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
        {"UTF-16 little-endian after its byte-order mark", QByteArray("\xFF\xFEn\0;\0m\0\n\0Z\0o\0\xEB\0;\0\xAC\x20\n\0", 20),
         "UTF-16LE", ';', {{"n", "m"}, {QString::fromUtf8("Zoë"), QString::fromUtf8("€")}}},
        {"UTF-16 big-endian", QByteArray("\xFE\xFF\0a\0,\0b\0\n\0" "1\0,\0" "2", 16), "UTF-16BE", ',', {{"a", "b"}, {"1", "2"}}},
        // Cells written with an apostrophe so a spreadsheet does not run them read back as they were.
        {"formula guards", "a,b\n'=1+1,''-5\n'@x,'t Hart\n", "UTF-8", ',', {{"a", "b"}, {"=1+1", "'-5"}, {"@x", "'t Hart"}}},
    };
    for (const TCsvCase& c : cases) {
        TTableFile table;
        QString error;
        ASSERT_TRUE(ParseCsv(c.Bytes, table, error)) << c.Name << ": " << error.toStdString();
        EXPECT_EQ(table.Encoding, c.Encoding) << c.Name;
        EXPECT_EQ(table.Separator, c.Separator) << c.Name;
        EXPECT_EQ(table.Rows, c.Rows) << c.Name;
    }
}

// A file that would lose rows or that is no table is refused as a whole, with a reason that
// points at what is wrong; nothing of it is taken.
TEST(TableFile, RefusedFilesSayWhy)
{
    struct TRefusal {
        const char* Name;
        QByteArray Bytes;
        QString Suffix;
        QString Expected; // part of the reason
    };
    QByteArray ods("PK\x03\x04", 4);
    {
        // A zip archive, but not an Excel workbook (what an .ods is to this reader).
        TProgramHome home;
        QProcess zip;
        zip.start("/usr/bin/python3", {"-c", "import sys, zipfile\n"
                                             "with zipfile.ZipFile(sys.argv[1], 'w') as z: z.writestr('content.xml', '<x/>')\n",
                                       home.File("a.ods")});
        ASSERT_TRUE(zip.waitForFinished(30000));
        QFile file(home.File("a.ods"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ods = file.readAll();
    }
    const QList<TRefusal> cases = {
        {"a quote never closed", "Card;Name\n00000001;Anna\n00000002;\"Bram\n00000003;Carla\n00000004;Daan\n", "csv", "line 3"},
        {"a quote never closed after CRLF and quoted line ends", "a,b\r\n1,\"x\r\ny\"\r\n2,\"open\r\n3,z\r\n", "csv", "line 4"},
        {"binary noise", QByteArray("\x01\x02\0\0\xFFjunk\0", 10), "csv", "not a CSV file"},
        {"an old Excel file", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0", 10), "xls", ".xls"},
        {"an OpenDocument spreadsheet", ods, "ods", ".ods"},
    };
    for (const TRefusal& c : cases) {
        TProgramHome home;
        const QString path = home.File(QStringLiteral("list.") + c.Suffix);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.Bytes);
        file.close();
        TTableFile table;
        QString error;
        EXPECT_FALSE(ReadTableFile(path, table, error)) << c.Name;
        EXPECT_TRUE(error.contains(c.Expected)) << c.Name << ": " << error.toStdString();
        EXPECT_TRUE(table.Rows.isEmpty()) << c.Name;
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

// Cells that are not text come in as a spreadsheet shows them: a date in the short date form of the
// language, a time, a truth value as its word; a number is marked as one, so the import can say
// that a card column lost its leading zeros. The sheet to read can be chosen.
TEST(TableFile, WorkbookCellsThatAreNotText)
{
    TProgramHome home;
    QProcess python;
    python.start("/usr/bin/python3", {"-c",
                                      "import sys, datetime, openpyxl\n"
                                      "book = openpyxl.Workbook()\n"
                                      "s = book.active\n"
                                      "s.title = 'Notes'\n"
                                      "s['A1'] = 'not the list'\n"
                                      "p = book.create_sheet('People')\n"
                                      "p.append(['Card', 'Born', 'Start', 'Active', 'Amount'])\n"
                                      "p.append([12345, datetime.date(1985, 4, 12), datetime.datetime(2026, 3, 31, 22, 5), True, 2.5])\n"
                                      "p['C3'] = datetime.time(6, 30)\n"
                                      "p['D3'] = False\n"
                                      "book.save(sys.argv[1])\n",
                                      home.File("cells.xlsx")});
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();

    TTableFile table;
    QString error;
    ASSERT_TRUE(ReadTableFile(home.File("cells.xlsx"), table, error)) << error.toStdString();
    EXPECT_EQ(table.Sheets, (QStringList{"Notes", "People"}));
    EXPECT_EQ(table.Rows, (QList<QStringList>{{"not the list"}}));

    ASSERT_TRUE(ReadTableFile(home.File("cells.xlsx"), table, error, 1)) << error.toStdString();
    const QLocale locale;
    const QString shortDate = locale.dateFormat(QLocale::ShortFormat);
    ASSERT_EQ(table.Rows.size(), 3);
    EXPECT_EQ(table.Rows[1], (QStringList{"12345", locale.toString(QDate(1985, 4, 12), shortDate),
                                         locale.toString(QDate(2026, 3, 31), shortDate) + " 22:05", "TRUE", "2.5"}));
    EXPECT_EQ(table.Rows[2].value(2), "06:30");
    EXPECT_EQ(table.Rows[2].value(3), "FALSE");
    EXPECT_TRUE(table.IsNumber(1, 0));
    EXPECT_TRUE(table.IsNumber(1, 4));
    EXPECT_FALSE(table.IsNumber(1, 1));
    EXPECT_FALSE(table.IsNumber(0, 0));
}
