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

// One CSV record without its line end: every field as CsvCell gives it; fields holding the
// separator, a quote, a carriage return or a line feed are quoted, quotes inside doubled.
QString CsvRecord(const QStringList& fields, QChar separator = QLatin1Char(','));

// A spreadsheet program runs a CSV cell that begins with '=', '+', '-', '@', a tab or a carriage
// return as a formula: such a cell is written with a leading apostrophe, which those programs take
// as "text follows". CsvCellValue reads it back: a cell of apostrophes followed by one of those
// characters loses one apostrophe, so "'=1" written as "''=1" comes back as "'=1" and every
// value makes the round trip exactly; any other cell ("'t Hart") is left as it is.
QString CsvCell(const QString& value);
QString CsvCellValue(const QString& cell);
