#include "tablefile.h"

#include "functionlib.h"
#include "zipreader.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <algorithm>

namespace {

QString DecodeText(const QByteArray& bytes, QString& encoding)
{
    encoding = QStringLiteral("UTF-8");
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    encoding = QStringLiteral("Windows-1252");
    return FromWindows1252(bytes);
}

QList<QStringList> SplitCsv(const QString& text, QChar separator, int maxRows = -1)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;    // inside a quoted field
    bool wasQuoted = false; // the field began with a quote
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"') && field.isEmpty() && !wasQuoted) {
            quoted = wasQuoted = true;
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
            if (maxRows >= 0 && rows.size() >= maxRows)
                return rows;
        } else {
            field += c;
        }
    }
    if (!field.isEmpty() || !row.isEmpty() || wasQuoted) {
        row << field;
        rows << row;
    }
    return rows;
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
        out += QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
        from = m.capturedEnd();
    }
    return out + text.mid(from);
}

QString SheetPath(const TZipReader& zip)
{
    // The workbook's first sheet as its relations name it; sheet1.xml when they say nothing.
    QByteArray book, rels;
    QString error;
    QString firstId;
    if (zip.Read(QStringLiteral("xl/workbook.xml"), book, error)) {
        QXmlStreamReader xml(book);
        while (!xml.atEnd() && firstId.isEmpty())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("sheet"))
                for (const QXmlStreamAttribute& a : xml.attributes())
                    if (a.name() == QLatin1String("id"))
                        firstId = a.value().toString();
    }
    if (!firstId.isEmpty() && zip.Read(QStringLiteral("xl/_rels/workbook.xml.rels"), rels, error)) {
        QXmlStreamReader xml(rels);
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("Relationship")
                && xml.attributes().value(QLatin1String("Id")) == firstId) {
                QString target = xml.attributes().value(QLatin1String("Target")).toString();
                return target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
            }
    }
    return QStringLiteral("xl/worksheets/sheet1.xml");
}

} // namespace

int TTableFile::ColumnCount() const
{
    int count = 0;
    for (const QStringList& row : Rows)
        count = std::max(count, int(row.size()));
    return count;
}

TTableFile ParseCsv(const QByteArray& bytes)
{
    TTableFile table;
    const QString text = DecodeText(bytes, table.Encoding);
    table.Separator = GuessSeparator(text);
    table.Rows = SplitCsv(text, table.Separator);
    return table;
}

bool ParseWorkbook(const QByteArray& bytes, TTableFile& table, QString& error)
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
    if (!zip.Read(SheetPath(zip), data, error))
        return false;
    QXmlStreamReader xml(data);
    int rowNumber = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("row")) {
            // Rows may be left out (empty ones): the number says where a row belongs.
            const int number = xml.attributes().value(QLatin1String("r")).toInt();
            rowNumber = number > 0 ? number : rowNumber + 1;
            if (rowNumber > 1048576) {
                error = QStringLiteral("row number out of range");
                return false;
            }
            while (table.Rows.size() < rowNumber)
                table.Rows << QStringList();
        } else if (xml.name() == QLatin1String("c") && rowNumber > 0) {
            const QString type = xml.attributes().value(QLatin1String("t")).toString();
            int column = ColumnOfReference(xml.attributes().value(QLatin1String("r")));
            QStringList& row = table.Rows[rowNumber - 1];
            if (column < 0)
                column = int(row.size());
            if (column > 16383) {
                error = QStringLiteral("column out of range");
                return false;
            }
            QString value;
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("v"))
                    value = xml.readElementText();
                else if (xml.name() == QLatin1String("is"))
                    value = RunsText(xml);
                else
                    xml.skipCurrentElement();
            }
            value = UnescapeControls(value);
            if (type == QLatin1String("s")) {
                bool ok = false;
                const int index = value.toInt(&ok);
                value = ok && index >= 0 && index < shared.size() ? shared.at(index) : QString();
            }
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

bool ReadTableFile(const QString& path, TTableFile& table, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (QFileInfo(path).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0)
        return ParseWorkbook(bytes, table, error);
    table = ParseCsv(bytes);
    return true;
}
