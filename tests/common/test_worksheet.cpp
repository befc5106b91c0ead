/*
 * Checks the spreadsheet writer against fixed bytes and against a real reader. A sheet starts with
 * XlsWriteBOF, takes XlsWriteLabel cells given as column then row, and ends with XlsWriteEOF, all
 * written to any QIODevice.
 */
#include "common/functionlib.h"
#include "support/programhome.h"
#include "support/worksheetreader.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>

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
    // Characters that Windows-1252 lacks become '?', while ë and Œ each become one code-page byte.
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

    // ReadWorksheet gives one line per row with its cells joined by '|', so the empty Department
    // cell leaves a trailing separator.
    const QStringList lines = ReadWorksheet(path);
    EXPECT_EQ(lines, QStringList({header.join('|'), row.join('|')}));
}
