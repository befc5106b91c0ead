/*
 * Reads a list into rows of text from a CSV file or an Excel workbook (.xlsx). ReadTableFile reads
 * the whole file and lets its first bytes choose: a zip holding xl/workbook.xml goes to
 * ParseWorkbook, other zips and old compound files are refused with advice, and anything else is
 * CSV unless the name ends in .xlsx. ParseCsv guesses encoding and separator, splits the text and
 * passes every cell through CsvCellValue. ParseWorkbook collects the shared strings, the sheet
 * list and what each cell style's number format shows, then walks one sheet's XML, placing each
 * cell by its reference and writing date-formatted numbers as date or time text.
 */
#include "tablefile.h"

#include "exporttable.h"
#include "functionlib.h"
#include "translation.h"
#include "zipreader.h"

#include <QFile>
#include <QFileInfo>
#include <QDate>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTime>
#include <QVector>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

namespace {

QString DecodeText(const QByteArray& bytes, QString& encoding)
{
    // A UTF-16 byte order mark decides the byte order and is not part of the text.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const bool little = bytes.startsWith("\xFF\xFE");
        encoding = little ? QStringLiteral("UTF-16LE") : QStringLiteral("UTF-16BE");
        QStringDecoder utf16(little ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        return utf16.decode(bytes.mid(2));
    }
    encoding = QStringLiteral("UTF-8");
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    // Strict UTF-8 first; a single invalid sequence anywhere, such as a lone 0xE9 byte, makes the
    // whole file Windows-1252.
    if (!utf8.hasError())
        return text;
    encoding = QStringLiteral("Windows-1252");
    return FromWindows1252(bytes);
}

// The rows of CSV text; openQuoteLine, when given, receives the line (from 1) on which a quoted
// field starts that the text ends inside of, else 0.
QList<QStringList> SplitCsv(const QString& text, QChar separator, int maxRows = -1, int* openQuoteLine = nullptr)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;    // inside a quoted field
    bool wasQuoted = false; // the field began with a quote
    int quoteLine = 0;      // where the quoted field began
    int line = 1;           // the line of text[counted]
    qsizetype counted = 0;
    const qsizetype n = text.size();
    // The line of position i, counting line ends (LF, CRLF or a lone CR) only once overall.
    const auto lineOf = [&](qsizetype i) {
        for (; counted < i; ++counted) {
            const QChar c = text.at(counted);
            // A CR directly followed by LF is passed over so CR LF counts as one line end.
            if (c == QLatin1Char('\n') || (c == QLatin1Char('\r') && (counted + 1 >= n || text.at(counted + 1) != QLatin1Char('\n'))))
                ++line;
        }
        return line;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // A doubled quote inside quotes is one quote: "a""b" gives a"b.
                if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    // Text after the closing quote is still added to the field: "ab"c gives abc.
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"') && field.isEmpty() && !wasQuoted) {
            quoted = wasQuoted = true;
            if (openQuoteLine)
                quoteLine = lineOf(i);
        } else if (c == separator) {
            row << field;
            field.clear();
            wasQuoted = false;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            row << field;
            rows << row;
            row.clear();
            field.clear();
            wasQuoted = false;
            // maxRows lets GuessSeparator look at the first rows without splitting the whole text.
            if (maxRows >= 0 && rows.size() >= maxRows)
                return rows;
        } else {
            field += c;
        }
    }
    // A last row without a line end is kept, while text ending in a line end adds no empty row; a
    // lone "" still gives one empty cell.
    if (!field.isEmpty() || !row.isEmpty() || wasQuoted) {
        row << field;
        rows << row;
    }
    if (openQuoteLine)
        *openQuoteLine = quoted ? quoteLine : 0;
    return rows;
}

// Text that no person typed: NUL characters, which no CSV text of a spreadsheet holds.
bool LooksBinary(const QByteArray& bytes)
{
    return bytes.contains('\0');
}

QChar GuessSeparator(const QString& text)
{
    // The candidate that gives the first lines the same number of fields, more than one; among
    // those the one giving the most fields.
    QChar best = QLatin1Char(',');
    int bestScore = 0;
    for (const QChar candidate : {QLatin1Char(','), QLatin1Char(';'), QLatin1Char('\t'), QLatin1Char('|')}) {
        const QList<QStringList> rows = SplitCsv(text, candidate, 20);
        if (rows.isEmpty())
            continue;
        const qsizetype fields = rows.first().size();
        if (fields < 2)
            continue;
        int same = 0;
        for (const QStringList& row : rows)
            if (row.size() == fields)
                ++same;
        // Ten rows all split into 3 fields by ';' score 100000 + 3 = 100003; ',' splitting 9 of
        // them into 2 fields scores 90000 + 2, so ';' wins. The share of matching rows dominates
        // and the field count only breaks near ties; equal scores keep the earlier candidate, and
        // no candidate giving two fields leaves ','.
        const int score = same * 100000 / int(rows.size()) + int(std::min<qsizetype>(fields, 999));
        if (score > bestScore) {
            bestScore = score;
            best = candidate;
        }
    }
    return best;
}

// "BC12" -> 54 (columns from 0); -1 when there are no letters.
int ColumnOfReference(QStringView reference)
{
    int column = 0;
    qsizetype i = 0;
    for (; i < reference.size() && reference[i].isLetter(); ++i)
        column = column * 26 + (reference[i].toUpper().unicode() - 'A' + 1);
    return i == 0 ? -1 : column - 1;
}

// The text of an element that holds rich-text runs (<si> or <is>): all its <t> texts; the reader
// ends on the element's end.
QString RunsText(QXmlStreamReader& xml)
{
    QString text;
    // depth counts open elements below the starting one; readElementText and skipCurrentElement
    // consume their own end tags, so they leave it unchanged.
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == QLatin1String("t"))
                text += xml.readElementText();
            else if (xml.name() == QLatin1String("rPh"))
                xml.skipCurrentElement(); // phonetic guides are not part of the value
            else
                ++depth;
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    return text;
}

// Workbook text stores characters XML cannot hold as "_xHHHH_" (a carriage return as "_x000D_").
QString UnescapeControls(const QString& text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype from = 0;
    for (QRegularExpressionMatchIterator it = escape.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(from, m.capturedStart() - from);
        // "a_x000D_b" gives a, carriage return, b; only exactly four hex digits between the
        // underscores are replaced.
        out += QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
        from = m.capturedEnd();
    }
    return out + text.mid(from);
}

struct TSheet {
    QString Name;
    QString Path;
};

// The workbook's sheets in order, with the part each is stored in, and whether its dates count
// from 1904.
QVector<TSheet> Sheets(const TZipReader& zip, bool& from1904)
{
    QByteArray book, rels;
    QString error;
    QVector<QPair<QString, QString>> named; // name, relation id
    from1904 = false;
    if (zip.Read(QStringLiteral("xl/workbook.xml"), book, error)) {
        QXmlStreamReader xml(book);
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("workbookPr")) {
                const QStringView value = xml.attributes().value(QLatin1String("date1904"));
                from1904 = value == QLatin1String("1") || value == QLatin1String("true");
            } else if (xml.name() == QLatin1String("sheet")) {
                QString id;
                for (const QXmlStreamAttribute& a : xml.attributes())
                    if (a.name() == QLatin1String("id"))
                        id = a.value().toString();
                named.push_back({xml.attributes().value(QLatin1String("name")).toString(), id});
            }
        }
    }
    QHash<QString, QString> targets;
    if (zip.Read(QStringLiteral("xl/_rels/workbook.xml.rels"), rels, error)) {
        QXmlStreamReader xml(rels);
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("Relationship")) {
                const QString target = xml.attributes().value(QLatin1String("Target")).toString();
                targets.insert(xml.attributes().value(QLatin1String("Id")).toString(),
                               target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target);
            }
    }
    QVector<TSheet> sheets;
    for (int i = 0; i < named.size(); ++i)
        sheets.push_back({named[i].first, targets.value(named[i].second, QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1))});
    // A workbook that says nothing of its sheets: the usual name of the first.
    if (sheets.isEmpty())
        sheets.push_back({QString(), QStringLiteral("xl/worksheets/sheet1.xml")});
    return sheets;
}

// What a number format shows: a date, a time of day, both, or a plain number.
enum TNumberKind : uint8_t { PlainNumber = 0, DatePart = 1, TimePart = 2 };

int KindOfFormatCode(QString code)
{
    static const QRegularExpression elapsed(QStringLiteral("\\[(h+|m+|s+)\\]"), QRegularExpression::CaseInsensitiveOption);
    // Elapsed-time brackets such as "[h]:mm" are looked for before the bracket removal below
    // deletes them.
    int kind = elapsed.match(code).hasMatch() ? TimePart : PlainNumber;
    // Literal text, escaped characters and bracketed colours, conditions and currencies say nothing.
    static const QRegularExpression literals(QStringLiteral("\"[^\"]*\"|\\\\.|\\[[^\\]]*\\]"));
    // A code such as 0 "days" keeps only "0 ", so the d, y and s of the literal word count for
    // nothing.
    code.remove(literals);
    code = code.toLower();
    if (code.contains(QLatin1Char('d')) || code.contains(QLatin1Char('y')))
        kind |= DatePart;
    if (code.contains(QLatin1Char('h')) || code.contains(QLatin1Char('s')))
        kind |= TimePart;
    // "mm:ss" is a time through its s; "mmm" alone has nothing else and counts as a date.
    if (kind == PlainNumber && code.contains(QLatin1Char('m')))
        kind = DatePart; // a month on its own
    return kind;
}

int KindOfBuiltInFormat(int id)
{
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) || (id >= 50 && id <= 58))
        return DatePart;
    if (id == 22)
        return DatePart | TimePart;
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47) || id == 32 || id == 33)
        return TimePart;
    // Ids not listed here, including a custom id without a numFmt, are plain numbers.
    return PlainNumber;
}

// Per cell style (the s attribute of a cell), what its number format shows.
QVector<int> StyleKinds(const TZipReader& zip)
{
    QVector<int> kinds;
    QByteArray data;
    QString error;
    if (!zip.Contains(QStringLiteral("xl/styles.xml")) || !zip.Read(QStringLiteral("xl/styles.xml"), data, error))
        return kinds;
    QHash<int, int> custom;
    bool inCellFormats = false;
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == QLatin1String("numFmt"))
                custom.insert(xml.attributes().value(QLatin1String("numFmtId")).toInt(),
                              KindOfFormatCode(xml.attributes().value(QLatin1String("formatCode")).toString()));
            else if (xml.name() == QLatin1String("cellXfs"))
                inCellFormats = true;
            else if (inCellFormats && xml.name() == QLatin1String("xf")) {
                const int id = xml.attributes().value(QLatin1String("numFmtId")).toInt();
                // A custom numFmt overrides a built-in format of the same id.
                kinds.push_back(custom.contains(id) ? custom.value(id) : KindOfBuiltInFormat(id));
            }
        } else if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("cellXfs")) {
            inCellFormats = false;
        }
    }
    return kinds;
}

// A stored date or time as the operator writes it: the short date form of the language of the
// moment, the time as hours and minutes (seconds when there are).
QString DateText(double serial, int kind, bool from1904)
{
    const double days = std::floor(serial);
    // The fraction is rounded to whole seconds and a full day carries over: 0.9999999 gives 86400
    // seconds, one more day and 00:00.
    const qint64 seconds = qint64(std::llround((serial - days) * 86400.0));
    const QDate date = (from1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30)).addDays(qint64(days) + seconds / 86400);
    const QTime time = QTime(0, 0).addSecs(int(seconds % 86400));
    const QLocale locale;
    // QLocale() is the application's default locale at the time of the call.
    const QString timeText = time.toString(time.second() ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
    if (kind == TimePart)
        return timeText;
    const QString dateText = locale.toString(date, locale.dateFormat(QLocale::ShortFormat));
    return (kind & TimePart) ? dateText + QLatin1Char(' ') + timeText : dateText;
}

} // namespace

int TTableFile::ColumnCount() const
{
    int count = 0;
    for (const QStringList& row : Rows)
        count = std::max(count, int(row.size()));
    return count;
}

bool ParseCsv(const QByteArray& bytes, TTableFile& table, QString& error)
{
    table = TTableFile();
    // UTF-16 text holds NUL bytes in every ASCII character, so it is spared the binary test.
    const bool unicode = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    if (!unicode && LooksBinary(bytes)) {
        error = Tr("The file is not a CSV file nor an Excel workbook (.xlsx): save the list in one of those formats.");
        return false;
    }
    const QString text = DecodeText(bytes, table.Encoding);
    table.Separator = GuessSeparator(text);
    int openQuoteLine = 0;
    table.Rows = SplitCsv(text, table.Separator, -1, &openQuoteLine);
    if (openQuoteLine > 0) {
        // Everything after the quote would end up in one field and its rows would be lost.
        error = TrFormat("The quote that starts on line %d is never closed: the file ends inside it.",
                         {QString::number(openQuoteLine)});
        // Encoding and Separator stay as found; only the rows are dropped.
        table.Rows.clear();
        return false;
    }
    for (QStringList& row : table.Rows)
        for (QString& cell : row)
            cell = CsvCellValue(cell);
    return true;
}

bool ParseWorkbook(const QByteArray& bytes, TTableFile& table, QString& error, int sheet)
{
    table = TTableFile();
    TZipReader zip;
    if (!zip.Open(bytes, error))
        return false;
    QStringList shared;
    QByteArray data;
    if (zip.Contains(QStringLiteral("xl/sharedStrings.xml"))) {
        if (!zip.Read(QStringLiteral("xl/sharedStrings.xml"), data, error))
            return false;
        QXmlStreamReader xml(data);
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si"))
                shared << RunsText(xml);
        if (xml.hasError()) {
            error = xml.errorString();
            return false;
        }
    }
    bool from1904 = false;
    const QVector<TSheet> sheets = Sheets(zip, from1904);
    for (const TSheet& each : sheets)
        table.Sheets << each.Name;
    if (sheet < 0 || sheet >= sheets.size()) {
        // sheet counts from 0; the message counts from 1.
        error = QStringLiteral("no sheet %1").arg(sheet + 1);
        return false;
    }
    table.Sheet = sheet;
    const QVector<int> styles = StyleKinds(zip);
    if (!zip.Read(sheets[sheet].Path, data, error))
        return false;
    QXmlStreamReader xml(data);
    int rowNumber = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("row")) {
            // Rows may be left out (empty ones): the number says where a row belongs.
            const int number = xml.attributes().value(QLatin1String("r")).toInt();
            // A row without a number follows the previous one. The limit is the row count an .xlsx
            // sheet can hold, and rows left out are padded as empty lists.
            rowNumber = number > 0 ? number : rowNumber + 1;
            if (rowNumber > 1048576) {
                error = QStringLiteral("row number out of range");
                return false;
            }
            while (table.Rows.size() < rowNumber)
                table.Rows << QStringList();
        } else if (xml.name() == QLatin1String("c") && rowNumber > 0) {
            const QString type = xml.attributes().value(QLatin1String("t")).toString();
            const int style = xml.attributes().value(QLatin1String("s")).toInt();
            int column = ColumnOfReference(xml.attributes().value(QLatin1String("r")));
            QStringList& row = table.Rows[rowNumber - 1];
            // A cell without a reference goes after the row's last cell.
            if (column < 0)
                column = int(row.size());
            // 16383 is the last of 16384 columns; it also keeps the column within the 20 bits
            // NumberCells gives it.
            if (column > 16383) {
                error = QStringLiteral("column out of range");
                return false;
            }
            QString value;
            bool hasValue = false;
            // Reads the cell's children up to its end: v holds the value (for a formula its last
            // result), is holds inline text, anything else is skipped.
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("v")) {
                    value = xml.readElementText();
                    hasValue = true;
                } else if (xml.name() == QLatin1String("is")) {
                    value = RunsText(xml);
                } else {
                    xml.skipCurrentElement();
                }
            }
            value = UnescapeControls(value);
            if (type == QLatin1String("s")) {
                bool ok = false;
                const int index = value.toInt(&ok);
                // A shared-string index that is not a number or is out of range leaves the cell
                // empty.
                value = ok && index >= 0 && index < shared.size() ? shared.at(index) : QString();
            } else if (type == QLatin1String("b")) {
                // A truth value as a spreadsheet shows it.
                value = value.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else if ((type.isEmpty() || type == QLatin1String("n")) && hasValue) {
                bool ok = false;
                const double number = value.toDouble(&ok);
                const int kind = style >= 0 && style < styles.size() ? styles.at(style) : PlainNumber;
                // Only numbers under a date or time format within 0 to 2958466 become text; other
                // number styles and types such as str, e and inlineStr keep their text.
                if (ok && kind != PlainNumber && number >= 0 && number < 2958466) // up to the year 9999
                    value = DateText(number, kind, from1904);
                else if (ok)
                    table.NumberCells.insert(qint64(rowNumber - 1) << 20 | column);
            }
            // Pads the row with empty cells up to the column so each cell lands at its reference
            // even when earlier ones are missing.
            while (row.size() <= column)
                row << QString();
            row[column] = value;
        }
    }
    if (xml.hasError()) {
        error = xml.errorString();
        return false;
    }
    return true;
}

bool ReadTableFile(const QString& path, TTableFile& table, QString& error, int sheet)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    // The whole file is read into memory.
    const QByteArray bytes = file.readAll();
    // What the file holds decides, not its name: a workbook saved under another name still reads.
    if (bytes.startsWith("PK\x03\x04")) {
        TZipReader zip;
        QString zipError;
        // A zip that cannot be opened goes on to ParseWorkbook, which then fails with the zip's
        // own error; one that opens without xl/workbook.xml is another kind of spreadsheet.
        if (zip.Open(bytes, zipError) && !zip.Contains(QStringLiteral("xl/workbook.xml"))) {
            error = Tr("The file is a spreadsheet of another kind (for example .ods): save the list as an Excel workbook (.xlsx) or a CSV file.");
            return false;
        }
        return ParseWorkbook(bytes, table, error, sheet);
    }
    if (bytes.startsWith("\xD0\xCF\x11\xE0")) {
        error = Tr("The file is an old Excel file (.xls): save the list as an Excel workbook (.xlsx) or a CSV file.");
        return false;
    }
    // A file named .xlsx that is no zip still goes to ParseWorkbook, whose zip error then says so.
    if (QFileInfo(path).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0)
        return ParseWorkbook(bytes, table, error, sheet);
    return ParseCsv(bytes, table, error);
}
