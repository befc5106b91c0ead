#pragma once
#include <QString>
#include <QStringList>

#include <functional>

// A table as an export hands it over: column titles and the cells of each row. The file name's
// suffix chooses the format it is written in.
struct TExportTable {
    QStringList Header;                    // column titles
    int RowCount = 0;
    std::function<QStringList(int)> Cells; // the cells of row 0 .. RowCount - 1
};

enum class TExportFormat {
    Worksheet, // ".xls": the old single-sheet record format, no header row (files as they always were)
    Workbook,  // ".xlsx": header row in bold, frozen
    Csv,       // ".csv": comma separated (RFC 4180), UTF-8 with a byte-order mark, header row
};

// ".xlsx" and ".csv" (any letter case) choose those formats; any other name the worksheet.
TExportFormat ExportFormatOf(const QString& path);

// Writes the table anew in the format of the file name; false with the reason when the file
// cannot be written.
bool WriteExportFile(const QString& path, const TExportTable& table, QString& error);

// One CSV record without its line end: fields holding the separator, a quote, a carriage
// return or a line feed are quoted, quotes inside doubled.
QString CsvRecord(const QStringList& fields, QChar separator = QLatin1Char(','));
