#pragma once
#include <QString>
#include <QList>
#include <QStringList>

// A worksheet file as a real spreadsheet reader (python3-xlrd, Windows-1252 text) sees it: one
// line per row, cells joined by '|'. Adds a test failure when the reader cannot open the file.
QStringList ReadWorksheet(const QString& path);

// A workbook (".xlsx") as python3-openpyxl reads it, or a CSV file as Python's csv module reads
// it (UTF-8, a byte-order mark allowed): the rows, each a list of cells (an empty cell is "").
// Adds a test failure when the reader cannot open the file.
QList<QStringList> ReadWorkbook(const QString& path);
QList<QStringList> ReadCsv(const QString& path);

// A file (CSV, .xls, .xlsx) as LibreOffice Calc (headless) opens it with its default import,
// written back as CSV: what a spreadsheet user sees, formulas evaluated. Adds a test failure when it cannot run.
QList<QStringList> ReadWithLibreOffice(const QString& path);
