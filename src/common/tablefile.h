#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// A table read from a file another program made: a CSV file (any of the usual separators,
// UTF-8 or Windows-1252) or the first worksheet of a workbook (".xlsx").
struct TTableFile {
    QList<QStringList> Rows; // as in the file, blank rows included; rows may differ in length
    QString Encoding;        // "UTF-8" or "Windows-1252" for CSV, empty for a workbook
    QChar Separator;         // the CSV separator; null for a workbook
    int ColumnCount() const;
};

// Reads the file by its suffix (".xlsx" a workbook, anything else CSV); false with the reason
// when it cannot be read.
bool ReadTableFile(const QString& path, TTableFile& table, QString& error);

// The parts of reading, for files already in memory.
// CSV text: UTF-8 when it has a UTF-8 byte-order mark or is valid UTF-8, else Windows-1252; the
// separator is the one of ',', ';', tab and '|' that splits the first lines most evenly.
TTableFile ParseCsv(const QByteArray& bytes);
bool ParseWorkbook(const QByteArray& bytes, TTableFile& table, QString& error);
