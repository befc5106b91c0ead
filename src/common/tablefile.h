#pragma once
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// A table read from a file another program made: a CSV file (any of the usual separators,
// UTF-8 or Windows-1252) or the first worksheet of a workbook (".xlsx").
struct TTableFile {
    QList<QStringList> Rows; // as in the file, blank rows included; rows may differ in length
    QString Encoding;        // "UTF-8" or "Windows-1252" for CSV, empty for a workbook
    QChar Separator;         // the CSV separator; null for a workbook
    QStringList Sheets;      // a workbook's sheets by name, in order; empty for CSV
    int Sheet = 0;           // the sheet read (from 0)
    int ColumnCount() const;
    // Whether a workbook's cell held a number (not text, a date or a truth value): its text is the
    // number as stored, and leading zeros of what was typed are gone.
    bool IsNumber(int row, int column) const { return NumberCells.contains(qint64(row) << 20 | column); }
    QSet<qint64> NumberCells; // row << 20 | column
};

// Reads the file by what it holds (a workbook, else CSV text; sheet: which sheet of a workbook);
// false with the reason when it cannot be read or is neither (an .ods, an old .xls, a picture).
bool ReadTableFile(const QString& path, TTableFile& table, QString& error, int sheet = 0);

// The parts of reading, for files already in memory.
// CSV text: UTF-16 after its byte-order mark, UTF-8 when it has a UTF-8 byte-order mark or is
// valid UTF-8, else Windows-1252; the separator is the one of ',', ';', tab and '|' that splits
// the first lines most evenly. A cell written with a leading apostrophe to keep a spreadsheet
// from running it (see CsvCell) reads back without it. False when a quoted field never ends
// (the reason names the line it starts on) or the bytes are no text.
bool ParseCsv(const QByteArray& bytes, TTableFile& table, QString& error);
bool ParseWorkbook(const QByteArray& bytes, TTableFile& table, QString& error, int sheet = 0);
