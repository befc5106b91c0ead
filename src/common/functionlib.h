#pragma once
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QIODevice>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <functional>

// Small routines shared by every part of the workstation.

// Splits text at every separator; "2.4.11.0" gives four parts, an empty text one empty part.
int SplitString(QStringList& parts, const QString& separator, const QString& text);
// The value in decimal, left-padded with zeros to at least the given number of digits.
QString PadNumber(int value, int digits);
// A BCD byte as a number (0x59 -> 59); a byte with a nibble above 9 gives 0.
int BcdToInt(uint8_t value);
// A number 0..99 as a BCD byte (23 -> 0x23); only the last two decimal digits travel.
uint8_t IntToBcd(int value);
// Keeps the newest maxLines lines of a text file; returns how many were removed (0 on any failure).
int TrimLog(const QString& path, int maxLines);
// The same, also telling how many lines the file holds afterwards (-1 when it could not be read).
// Reads the file twice as a stream, never whole, so a large log costs no memory.
struct TLogTrim {
    qint64 Lines = -1;
    int Removed = 0;
};
TLogTrim TrimLogFile(const QString& path, int maxLines);
// Keeps only 0-9 and a-z.
QString KeepDigitsAndLowercase(const QString& text);
bool IntInArray(int value, const QVector<int>& array);
bool StrInArray(const QString& value, const QStringList& array);
// Returns seconds div 60 and leaves seconds mod 60 in the argument.
int SplitMinutes(int& seconds);
// ISO 8601 week number and its year.
struct TIsoWeek {
    int Week;
    int Year;
};
TIsoWeek IsoWeek(const QDate& date);
// Waits the given milliseconds while the window thread keeps processing events (callers expect re-entry).
void Delay(int milliseconds);
// The system's folder for temporary files, with its trailing separator.
QString GetTempFolder();
// The locale's long time form without its time zone ("h:mm:ss AP", "HH:mm:ss").
QString LongTimeFormat(const QLocale& locale);
// The date in dateFormat, a blank and the time in timeFormat, both written by the locale; the
// time is left out when it is exactly midnight.
QString DateTimeText(const QDateTime& moment, const QLocale& locale, const QString& dateFormat, const QString& timeFormat);

// Worksheet export in the old single-sheet spreadsheet record format.
// Text cells are written in Windows-1252, the code page spreadsheet programs assume for such files.
void XlsWriteBOF(QIODevice& stream);
void XlsWriteLabel(QIODevice& stream, int column, int row, const QString& text);
void XlsWriteEOF(QIODevice& stream);
QByteArray ToWindows1252(const QString& text);
// Text in Windows-1252 as Unicode.
QString FromWindows1252(const QByteArray& bytes);
// A whole worksheet file: rowCount rows from row 0, the cells of each as cells(row) gives them,
// no header row. False with the file system's message when the file cannot be written.
// The rows an .xls worksheet holds; WriteWorksheetFile refuses more (nothing is written).
inline constexpr int WorksheetRowLimit = 65536;
bool WriteWorksheetFile(const QString& path, int rowCount, const std::function<QStringList(int)>& cells, QString& error); // characters without a code point become '?'
