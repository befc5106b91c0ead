#include "exporttable.h"

#include "functionlib.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <xlsxwriter.h>

namespace {

// Workbook text holds characters XML cannot carry as "_xHHHH_"; text that already looks like such
// an escape (readers take one to four digits) has its underscore escaped ("_x005F_"), so a reader
// gives back the text as typed. A NUL (which would end the C string the writer takes) is written as
// its escape.
QString WorkbookText(const QString& text)
{
    static const QRegularExpression escape(QStringLiteral("_(?=x[0-9A-Fa-f]{1,4}_)"));
    QString out = text;
    if (out.contains(QLatin1String("_x")))
        out.replace(escape, QStringLiteral("_x005F_"));
    out.replace(QChar(0), QStringLiteral("_x0000_"));
    return out;
}

bool WriteCsv(const QString& path, const TExportTable& table, QString& error)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    // The byte-order mark tells spreadsheet programs the text is UTF-8 rather than their code page.
    file.write("\xEF\xBB\xBF");
    const QByteArray end("\r\n");
    file.write(CsvRecord(table.Header).toUtf8() + end);
    for (int r = 0; r < table.RowCount; ++r)
        file.write(CsvRecord(table.Cells(r)).toUtf8() + end);
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

bool WriteWorkbook(const QString& path, const TExportTable& table, QString& error)
{
    const QByteArray name = QFile::encodeName(path);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE; // rows go out as they are written: any size in little memory
    lxw_workbook* book = workbook_new_opt(name.constData(), &options);
    if (!book) {
        error = QStringLiteral("Cannot create %1").arg(path);
        return false;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    worksheet_freeze_panes(sheet, 1, 0);
    // A cell holds at most 32 767 characters; its line breaks are line feeds (a carriage return
    // would be stored as a control character escape).
    const auto put = [sheet](int row, int column, QString text, lxw_format* format) {
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        text = WorkbookText(text);
        if (!text.isEmpty())
            worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(column), text.left(32767).toUtf8().constData(), format);
    };
    for (int c = 0; c < table.Header.size(); ++c)
        put(0, c, table.Header.at(c), bold);
    for (int r = 0; r < table.RowCount; ++r) {
        const QStringList cells = table.Cells(r);
        for (int c = 0; c < cells.size(); ++c)
            put(r + 1, c, cells.at(c), nullptr);
    }
    const lxw_error result = workbook_close(book);
    if (result != LXW_NO_ERROR) {
        error = QStringLiteral("%1: %2").arg(path, QString::fromUtf8(lxw_strerror(result)));
        return false;
    }
    return true;
}

} // namespace

TExportFormat ExportFormatOf(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("xlsx"))
        return TExportFormat::Workbook;
    if (suffix == QLatin1String("csv"))
        return TExportFormat::Csv;
    return TExportFormat::Worksheet;
}

bool WriteExportFile(const QString& path, const TExportTable& table, QString& error)
{
    switch (ExportFormatOf(path)) {
    case TExportFormat::Workbook:
        return WriteWorkbook(path, table, error);
    case TExportFormat::Csv:
        return WriteCsv(path, table, error);
    case TExportFormat::Worksheet:
        break;
    }
    return WriteWorksheetFile(path, table.RowCount, table.Cells, error);
}

namespace {
// Whether a spreadsheet would run the cell: after any apostrophes it begins with a formula sign.
bool RunsAsFormula(const QString& cell)
{
    qsizetype i = 0;
    while (i < cell.size() && cell.at(i) == QLatin1Char('\''))
        ++i;
    if (i >= cell.size())
        return false;
    switch (cell.at(i).unicode()) {
    case '=': case '+': case '-': case '@': case '\t': case '\r': return true;
    default: return false;
    }
}
} // namespace

QString CsvCell(const QString& value)
{
    return RunsAsFormula(value) ? QLatin1Char('\'') + value : value;
}

QString CsvCellValue(const QString& cell)
{
    return cell.startsWith(QLatin1Char('\'')) && RunsAsFormula(cell) ? cell.mid(1) : cell;
}

QString CsvRecord(const QStringList& fields, QChar separator)
{
    QString line;
    for (int i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += separator;
        const QString field = CsvCell(fields.at(i));
        if (field.contains(separator) || field.contains(QLatin1Char('"')) || field.contains(QLatin1Char('\r'))
            || field.contains(QLatin1Char('\n'))) {
            QString quoted = field;
            quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            line += QLatin1Char('"') + quoted + QLatin1Char('"');
        } else {
            line += field;
        }
    }
    return line;
}
