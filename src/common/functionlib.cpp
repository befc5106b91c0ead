/*
 * Small independent helpers: string splitting, padded numbers, BCD conversion, log trimming, ISO
 * weeks, date and time text, a waiting loop that keeps events flowing, Windows-1252 conversion and
 * a writer for the old single-sheet .xls record format. WriteWorksheetFile builds on XlsWriteBOF,
 * XlsWriteLabel and XlsWriteEOF, which write little-endian 16-bit words through WriteWords and
 * encode text with ToWindows1252.
 */
#include "functionlib.h"

#include "translation.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QThread>

#include <cstdlib>

int SplitString(QStringList& parts, const QString& separator, const QString& text)
{
    parts.clear();
    if (separator.isEmpty()) {
        parts << text;
        return 1;
    }
    // The appended separator makes every piece end in one, so the loop also keeps empty pieces:
    // "a,,b" with "," gives "a", "", "b" (3), "a," gives "a", "" and "" gives one empty part.
    QString rest = text + separator;
    while (!rest.isEmpty()) {
        const int at = rest.indexOf(separator);
        parts << rest.left(at);
        rest.remove(0, at + separator.size());
    }
    return parts.size();
}

QString PadNumber(int value, int digits)
{
    // The precision on %d sets a minimum digit count filled with leading zeros: PadNumber(7, 3) is
    // "007", PadNumber(-5, 3) is "-005".
    return QString::asprintf("%.*d", digits, value);
}

int BcdToInt(uint8_t value)
{
    const int high = value >> 4;
    const int low = value & 0x0F;
    // A nibble above 9 is not BCD, and the whole byte then reads as 0: 0x42 gives 42, 0x4A gives
    // 0.
    if (high > 9 || low > 9)
        return 0;
    return high * 10 + low;
}

int TrimLog(const QString& path, int maxLines)
{
    return TrimLogFile(path, maxLines).Removed;
}

TLogTrim TrimLogFile(const QString& path, int maxLines)
{
    TLogTrim result;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return result;
    constexpr qint64 Chunk = 1 << 16;
    qint64 count = 0;
    char last = '\n';
    // The first pass counts line feeds in 64 KiB blocks, so a large log is never held in memory
    // whole; an empty file keeps last at '\n' and counts 0 lines.
    for (QByteArray block = in.read(Chunk); !block.isEmpty(); block = in.read(Chunk)) {
        count += block.count('\n');
        last = block.back();
    }
    // For example "a\nb\nc" holds two line feeds plus the unterminated "c", which makes three
    // lines.
    if (last != '\n')
        ++count; // a last line without its line end
    if (count <= maxLines) {
        result.Lines = count;
        return result;
    }
    const qint64 removed = count - maxLines;
    // Skip the oldest lines, then copy the rest line by line with CR LF line ends.
    in.seek(0);
    qint64 skipped = 0;
    QByteArray line;
    while (skipped < removed && !in.atEnd()) {
        line = in.readLine();
        // A failed read stops here, before anything has been written, so the file stays as it was.
        if (line.isEmpty())
            return result;
        if (line.endsWith('\n'))
            ++skipped;
    }
    // QSaveFile writes to a temporary file and replaces the log only on commit, so a failure in
    // the copy leaves the old log whole.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return result;
    while (!in.atEnd()) {
        line = in.readLine();
        if (line.endsWith('\n'))
            line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
        out.write(line);
        // Every kept line, including an unterminated last one, now ends in CR LF whatever its line
        // end was before.
        out.write("\r\n");
    }
    if (in.error() != QFileDevice::NoError || !out.commit())
        return result;
    result.Lines = maxLines;
    result.Removed = int(removed);
    return result;
}

uint8_t IntToBcd(int value)
{
    // The sign is dropped and only the last two decimal digits are kept: -123 becomes 23, stored
    // as 0x23.
    value = std::abs(value) % 100;
    return uint8_t((value / 10) << 4 | (value % 10));
}

QString KeepDigitsAndLowercase(const QString& text)
{
    QString result;
    for (const QChar c : text)
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')))
            result += c;
    return result;
}

bool IntInArray(int value, const QVector<int>& array)
{
    return array.contains(value);
}

bool StrInArray(const QString& value, const QStringList& array)
{
    return array.contains(value, Qt::CaseSensitive);
}

int SplitMinutes(int& seconds)
{
    const int minutes = seconds / 60;
    seconds %= 60;
    return minutes;
}

TIsoWeek IsoWeek(const QDate& date)
{
    const int weekday = date.dayOfWeek() - 1; // Monday 0 .. Sunday 6
    // An ISO week belongs to the year of its Thursday, so a Friday 1 January falls in the last
    // week of the previous year.
    const QDate thursday = date.addDays(3 - weekday);
    const int year = thursday.year();
    // Days from 1 January to that Thursday, divided by 7, plus one: a Thursday on 1 January is
    // week 1 and a Thursday on 8 January is week 2.
    const int week = int(QDate(year, 1, 1).daysTo(thursday) / 7 + 1);
    return {week, year};
}

void Delay(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        // Events are handled for up to 5 ms at a time, followed by a 1 ms sleep, so the wait
        // neither blocks the interface nor spins; zero or a negative delay returns at once.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (timer.elapsed() < milliseconds)
            QThread::msleep(1);
    }
}

QString GetTempFolder()
{
    QString path = QDir::tempPath();
    // The trailing slash lets callers append a file name directly.
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

QString LongTimeFormat(const QLocale& locale)
{
    QString format = locale.timeFormat(QLocale::LongFormat);
    // The "t" letters of the time-zone field are removed together with their surrounding spaces,
    // so "HH:mm:ss t" becomes "HH:mm:ss".
    format.remove(QRegularExpression(QStringLiteral("\\s*t+\\s*"))); // the time zone
    return format.trimmed();
}

QString DateTimeText(const QDateTime& moment, const QLocale& locale, const QString& dateFormat, const QString& timeFormat)
{
    QString text = locale.toString(moment.date(), dateFormat);
    // A moment at exactly midnight shows its date only.
    if (moment.time() != QTime(0, 0))
        text += QLatin1Char(' ') + locale.toString(moment.time(), timeFormat);
    return text;
}

namespace {

void WriteWords(QIODevice& stream, std::initializer_list<uint16_t> words)
{
    QByteArray bytes;
    bytes.reserve(int(words.size() * 2));
    for (const uint16_t w : words) {
        // The low byte comes first, so 0x0809 is written as the bytes 09 08.
        bytes.append(char(w & 0xFF));
        bytes.append(char(w >> 8));
    }
    stream.write(bytes);
}

} // namespace

// Code points of 0x80..0x9F in Windows-1252; 0 marks the five unassigned bytes.
static const char16_t Windows1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

QString FromWindows1252(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (const char b : bytes) {
        const uint8_t u = uint8_t(b);
        // An unassigned byte stays the control character of that number, as other decoders do.
        out.append(u >= 0x80 && u < 0xA0 && Windows1252High[u - 0x80] ? QChar(Windows1252High[u - 0x80]) : QChar(u));
    }
    return out;
}

QByteArray ToWindows1252(const QString& text)
{
    const char16_t* high = Windows1252High;
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Latin-1 characters pass through unchanged; any other character is looked up in the
        // table, and a C1 control character, which the table does not hold, becomes '?'.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.append(char(u));
            continue;
        }
        char mapped = '?';
        for (int i = 0; i < 32; ++i)
            if (high[i] != 0 && high[i] == u) {
                mapped = char(0x80 + i);
                break;
            }
        out.append(mapped);
    }
    return out;
}

void XlsWriteBOF(QIODevice& stream)
{
    // A record is its id word, then a length word counting the payload bytes that follow (here 8,
    // four words).
    WriteWords(stream, {0x0809, 0x0008, 0x0000, 0x0010, 0x0000, 0x0000});
}

void XlsWriteLabel(QIODevice& stream, int column, int row, const QString& text)
{
    QByteArray bytes = ToWindows1252(text);
    // In this single-byte encoding, bytes and characters are the same count.
    if (bytes.size() > 255)
        bytes.truncate(255); // a label record holds at most 255 characters
    const uint16_t length = uint16_t(bytes.size());
    // The length word is the text length plus 8 for the row, column, format and length words that
    // precede the text; row and column are cut to 16 bits.
    WriteWords(stream, {0x0204, uint16_t(length + 8), uint16_t(row), uint16_t(column), 0x0000, length});
    stream.write(bytes);
}

void XlsWriteEOF(QIODevice& stream)
{
    // The closing record has an empty payload (length 0).
    WriteWords(stream, {0x000A, 0x0000});
}

bool WriteWorksheetFile(const QString& path, int rowCount, const std::function<QStringList(int)>& cells, QString& error)
{
    // A record's row number is 16 bits: more rows would be written over the first ones.
    if (rowCount > WorksheetRowLimit) {
        // The limit is checked before the file is opened, so an existing file is not truncated
        // when the list is too long.
        error = TrFormat("An .xls file holds at most 65536 rows and this list has %d. Save it as an Excel workbook (.xlsx) "
                         "or a CSV file to keep every row.",
                         {QString::number(rowCount)});
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = file.errorString();
        return false;
    }
    XlsWriteBOF(file);
    // Row r of the list becomes record row r, with no header row; cells is called once per row, in
    // order.
    for (int r = 0; r < rowCount; ++r) {
        const QStringList row = cells(r);
        for (int c = 0; c < row.size(); ++c)
            XlsWriteLabel(file, c, r, row.at(c));
    }
    XlsWriteEOF(file);
    // A failed flush is reported with the file's own error text; the QFile destructor closes the
    // file.
    if (!file.flush()) {
        error = file.errorString();
        return false;
    }
    return true;
}
