/*
 * Reads spreadsheet files the way outside tools do, so tests can check exported files against real
 * readers. Each function starts a child process (python3 with xlrd, openpyxl or csv, or headless
 * LibreOffice) and waits for it. It records a gtest failure on a timeout or a nonzero exit, then
 * parses the standard output into lines or rows. ReadWithLibreOffice first converts the file to
 * CSV and then reads the result with ReadCsv.
 */
#include "worksheetreader.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

QStringList ReadWorksheet(const QString& path)
{
    QProcess reader;
    // With "-c", the arguments after the script become sys.argv[1:], so the file path arrives as
    // sys.argv[1]. encoding_override makes xlrd decode the file's text as cp1252.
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
    // Empty lines are dropped, including the empty piece after the final newline.
    return QString::fromUtf8(reader.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

namespace {

// The script must print all rows as one JSON array of arrays. Output that does not parse as an
// array gives no rows, and any cell that is not a JSON string becomes "" through toString.
QList<QStringList> RunPythonRows(const QString& script, const QString& path)
{
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    EXPECT_TRUE(reader.waitForFinished(30000));
    EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    QList<QStringList> rows;
    for (const QJsonValue& row : QJsonDocument::fromJson(reader.readAllStandardOutput()).array()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray())
            cells << cell.toString();
        rows << cells;
    }
    return rows;
}

} // namespace

QList<QStringList> ReadWorkbook(const QString& path)
{
    return RunPythonRows(QStringLiteral("import sys, json, openpyxl\n"
                                        "sheet = openpyxl.load_workbook(sys.argv[1], read_only=True).worksheets[0]\n"
                                        "print(json.dumps([['' if v is None else str(v) for v in row]\n"
                                        "                  for row in sheet.iter_rows(values_only=True)]))\n"),
                         path);
}

QList<QStringList> ReadCsv(const QString& path)
{
    return RunPythonRows(QStringLiteral("import sys, json, csv\n"
                                        "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                                        "    print(json.dumps(list(csv.reader(f, strict=True))))\n"),
                         path);
}

QList<QStringList> ReadWithLibreOffice(const QString& path)
{
    // A profile of its own, so runs side by side do not wait for each other's lock.
    QTemporaryDir profile, out;
    QProcess office;
    office.start(QStringLiteral("soffice"),
                 {QStringLiteral("-env:UserInstallation=file://") + profile.path(), QStringLiteral("--headless"),
                  QStringLiteral("--convert-to"), QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"),
                  QStringLiteral("--outdir"), out.path(), path});
    EXPECT_TRUE(office.waitForFinished(300000));
    EXPECT_EQ(office.exitCode(), 0) << office.readAllStandardError().toStdString();
    // LibreOffice names its output after the input's complete base name, so "report.v2.xlsx"
    // becomes "report.v2.csv" in the out folder.
    const QString converted = QDir(out.path()).filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".csv"));
    EXPECT_TRUE(QFileInfo::exists(converted)) << office.readAllStandardOutput().toStdString();
    return ReadCsv(converted);
}
