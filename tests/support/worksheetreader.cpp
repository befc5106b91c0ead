#include "worksheetreader.h"

#include <gtest/gtest.h>

#include <QProcess>

QStringList ReadWorksheet(const QString& path)
{
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, xlrd\n"
                                 "book = xlrd.open_workbook(sys.argv[1], encoding_override='cp1252')\n"
                                 "sheet = book.sheet_by_index(0)\n"
                                 "for r in range(sheet.nrows):\n"
                                 "    print('|'.join(sheet.cell_value(r, c) for c in range(sheet.ncols)))\n"),
                  path});
    EXPECT_TRUE(reader.waitForFinished(30000));
    EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    return QString::fromUtf8(reader.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
