#pragma once
#include <QString>
#include <QStringList>

// A worksheet file as a real spreadsheet reader (python3-xlrd, Windows-1252 text) sees it: one
// line per row, cells joined by '|'. Adds a test failure when the reader cannot open the file.
QStringList ReadWorksheet(const QString& path);
