#include "common/functionlib.h"
#include "support/programhome.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QProcess>

TEST(Worksheet, EmptySheetIsSixteenBytes)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    XlsWriteBOF(buffer);
    XlsWriteEOF(buffer);
    EXPECT_EQ(buffer.data(), QByteArray::fromHex("0908080000001000000000000a000000"));
}

TEST(Worksheet, LabelRecordLayoutAndCodePage)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    XlsWriteLabel(buffer, 2, 1, QString::fromUtf8("é€"));
    EXPECT_EQ(buffer.data(), QByteArray::fromHex("04020a000100020000000200e980"));
    EXPECT_EQ(ToWindows1252(QString::fromUtf8("Zoë Œ 中")), QByteArray("Zo\xEB \x8C ?"));
}

// A real spreadsheet reader opens the file and sees every cell with its accents.
TEST(Worksheet, RealReaderReadsCellsBack)
{
    TProgramHome home;
    const QString path = home.File("export.xls");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    XlsWriteBOF(file);
    const QStringList header = {"Cardnumber", "Name", "Department"};
    const QStringList row = {"0a1b2c3d", QString::fromUtf8("Zoë Müller-Façade"), ""};
    for (int c = 0; c < 3; ++c) {
        XlsWriteLabel(file, c, 0, header[c]);
        XlsWriteLabel(file, c, 1, row[c]);
    }
    XlsWriteEOF(file);
    file.close();

    QProcess reader;
    reader.start("/usr/bin/python3",
                 {"-c",
                  "import sys, xlrd\n"
                  "book = xlrd.open_workbook(sys.argv[1], encoding_override='cp1252')\n"
                  "sheet = book.sheet_by_index(0)\n"
                  "for r in range(sheet.nrows):\n"
                  "    print('|'.join(sheet.cell_value(r, c) for c in range(sheet.ncols)))\n",
                  path});
    ASSERT_TRUE(reader.waitForFinished(30000));
    ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(reader.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines, QStringList({header.join('|'), row.join('|')}));
}
