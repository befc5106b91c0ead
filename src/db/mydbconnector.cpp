/*
 * Implements the engine-neutral part of the database connector and the in-memory result set the
 * engines fill. TMyQuery keeps every value of a result in one flat vector, row after row, and its
 * static converters turn the stored QVariants into int, text, bool or QDateTime. Each public
 * TMyDBConnector call counts itself in FStatements and hands the statement to the engine's
 * DoExecute or DoQuery. The value-taking forms go through DoExecuteValues and DoQueryValues, which
 * by default inline the values as literals through WithValues and Quote. The two RunInTransaction
 * forms wrap caller work in begin, commit and rollback, copying the engine's last error into the
 * caller's error text.
 */
#include "mydbconnector.h"

#include <exception>

QVariant TMyQuery::Field(int index) const
{
    const int columns = int(FColumns.size());
    // Each row holds FColumns.size() values, so with 3 columns, row 2 column 1 is element 2 * 3 +
    // 1 = 7. An index of -1 (FieldIndex's answer for an unknown name), a cursor before the first
    // row or at Eof all give a null QVariant instead of a read outside the vector.
    if (index < 0 || index >= columns || FRow < 0 || FRow >= RecordCount())
        return {};
    // The product is taken in size_t, so a large result cannot overflow int here.
    return FValues[size_t(FRow) * size_t(columns) + size_t(index)];
}

void TMyQuery::SetColumns(const QStringList& columns)
{
    // FLookup is rebuilt in step with FColumns, so position i in both lists is the same column.
    // For "Cards.Id", lastIndexOf gives 5 and the short name is "Id". A name without a dot gives
    // -1, and mid(0) keeps the whole name.
    FColumns = columns;
    FLookup.clear();
    for (const QString& column : columns)
        FLookup << column.mid(column.lastIndexOf(QLatin1Char('.')) + 1);
}

// Full names are searched first, so "b.Id" asked by its full name is found even when an earlier
// column is "a.Id". A bare "Id" takes the leftmost column whose short name matches.
int TMyQuery::FieldIndex(const QString& name) const
{
    // A handful of columns: a scan without allocation beats hashing a lowered copy of the name.
    for (int i = 0; i < FColumns.size(); ++i)
        if (FColumns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    // "Table.Column" is also found as "Column".
    for (int i = 0; i < FLookup.size(); ++i)
        if (FLookup[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TMyQuery::ToInteger(const QVariant& value)
{
    // NULL gives 0. A qlonglong or double is narrowed directly, and a double truncates toward
    // zero, so 3.9 gives 3 and -3.9 gives -3.
    if (value.isNull())
        return 0;
    switch (value.typeId()) {
    case QMetaType::LongLong:
        return int(value.toLongLong());
    case QMetaType::Double:
        return int(value.toDouble());
    default: {
        bool ok = false;
        const QString text = value.toString().trimmed();
        const qlonglong n = text.toLongLong(&ok);
        if (ok)
            return int(n);
        const double d = text.toDouble(&ok);
        return ok ? int(d) : 0;
    }
    }
}

QString TMyQuery::ToText(const QVariant& value)
{
    // NULL yields a null QString explicitly, so callers can test isNull on the result.
    return value.isNull() ? QString() : value.toString();
}

bool TMyQuery::ToBoolean(const QVariant& value)
{
    if (value.isNull())
        return false;
    // Text is true when it reads "true" in any case or is a nonzero number such as "1" or " 2.5 ".
    // Any other text, such as "false", "yes" or empty text, is false.
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        bool ok = false;
        const double d = text.toDouble(&ok);
        return ok && d != 0;
    }
    // Non-text types compare their double value with zero, so integer 1 and 0.5 are both true.
    return value.toDouble() != 0;
}

namespace {
// Digits text[from, from + count) as a number, -1 when one is not a digit.
int Digits(const QString& text, int from, int count)
{
    int value = 0;
    for (int i = from; i < from + count; ++i) {
        const char16_t c = text[i].unicode();
        // A sign, a space or any other non-digit makes the whole field -1. QDate and QTime then
        // reject it as invalid.
        if (c < u'0' || c > u'9')
            return -1;
        // The characters 2, 0, 2, 4 accumulate as 2, 20, 202 and 2024.
        value = value * 10 + (c - u'0');
    }
    return value;
}
} // namespace

QDateTime TMyQuery::ToDateTime(const QVariant& value)
{
    if (value.isNull())
        return {};
    const QString text = value.toString().trimmed();
    // "yyyy-mm-dd" with an optional " hh:nn:ss", read by hand: result sets of 100 000 rows are read this way.
    if (text.size() < 10 || text[4] != QLatin1Char('-') || text[7] != QLatin1Char('-'))
        return {};
    // A month of 13 or letters in a field (-1 from Digits) make the date invalid, and the check
    // below returns null.
    const QDate day(Digits(text, 0, 4), Digits(text, 5, 2), Digits(text, 8, 2));
    if (!day.isValid())
        return {};
    QTime time(0, 0);
    if (text.size() >= 19 && text[13] == QLatin1Char(':') && text[16] == QLatin1Char(':'))
        time = QTime(Digits(text, 11, 2), Digits(text, 14, 2), Digits(text, 17, 2));
    // A time part that is laid out right but holds bad digits, or an hour such as 25, makes the
    // whole value null instead of falling back to midnight.
    if (!time.isValid())
        return {};
    // Built in local time, the same time base that NOW() in the embedded engine writes.
    return QDateTime(day, time);
}

bool TMyDBConnector::Reconnect()
{
    // Disconnect runs first so Connect starts from a closed connection; the result is Connect's.
    Disconnect();
    return Connect();
}

bool TMyDBConnector::Execute(const QString& sql)
{
    qint64 rows = 0;
    // The count rises before the statement runs, so failed statements are counted too.
    ++FStatements;
    // An UPDATE that ran but matched no rows, or matched two, gives false. Execute itself records
    // no error for this case, so GetLastError may still hold an older message.
    return DoExecute(sql, rows) && rows == 1;
}

bool TMyDBConnector::ExecuteAny(const QString& sql)
{
    qint64 rows = 0;
    ++FStatements;
    return DoExecute(sql, rows);
}

bool TMyDBConnector::RunInTransaction(const std::function<bool(QString& error)>& work, QString& error)
{
    // Order is BEGIN, work, COMMIT. A failed BEGIN or COMMIT replaces error with the engine's
    // message.
    if (!ExecuteAny(QStringLiteral("BEGIN"))) {
        error = GetLastError();
        return false;
    }
    // When work fails, error is left as work set it, and the ROLLBACK's own result is not checked.
    if (!work(error)) {
        ExecuteAny(QStringLiteral("ROLLBACK"));
        return false;
    }
    if (!ExecuteAny(QStringLiteral("COMMIT"))) {
        error = GetLastError();
        return false;
    }
    return true;
}

bool TMyDBConnector::RunInTransaction(const QString& lockName, int waitMs,
                                      const std::function<bool(QString& error)>& work, QString& error)
{
    if (!BeginTransaction(lockName, waitMs)) {
        error = GetLastError();
        return false;
    }
    // Cleared so that an empty error after a failing work means work gave no reason; the engine's
    // last message then fills it.
    error.clear();
    if (!work(error)) {
        if (error.isEmpty())
            error = GetLastError();
        // The rollback runs after the error is captured, so the caller sees the failure's message,
        // not the rollback's.
        RollbackTransaction();
        return false;
    }
    if (!CommitTransaction()) {
        error = GetLastError();
        RollbackTransaction(); // gives the lock back, whatever the engine left
        return false;
    }
    return true;
}

qint64 TMyDBConnector::ExecuteCount(const QString& sql)
{
    qint64 rows = 0;
    ++FStatements;
    // The -1 separates a failure from a statement that ran and changed 0 rows.
    return DoExecute(sql, rows) ? rows : -1;
}

bool TMyDBConnector::Query(const QString& sql, std::unique_ptr<TMyQuery>& query)
{
    ++FStatements;
    // A fresh TMyQuery replaces, and so destroys, whatever query held before DoQuery fills it.
    query = std::make_unique<TMyQuery>(sql);
    return DoQuery(sql, *query);
}

bool TMyDBConnector::Execute(const QString& sql, const QVariantList& values)
{
    qint64 rows = 0;
    ++FStatements;
    // Same counting and same one-row rule as Execute(sql), with the values handed to
    // DoExecuteValues.
    return DoExecuteValues(sql, values, rows) && rows == 1;
}

bool TMyDBConnector::ExecuteAny(const QString& sql, const QVariantList& values)
{
    qint64 rows = 0;
    ++FStatements;
    return DoExecuteValues(sql, values, rows);
}

bool TMyDBConnector::Query(const QString& sql, const QVariantList& values, std::unique_ptr<TMyQuery>& query)
{
    ++FStatements;
    query = std::make_unique<TMyQuery>(sql);
    return DoQueryValues(sql, values, *query);
}

bool TMyDBConnector::DoExecuteValues(const QString& sql, const QVariantList& values, qint64& rowsChanged)
{
    // Zeroed first, so a mismatch reports 0 rows.
    rowsChanged = 0;
    const QString text = WithValues(sql, values);
    // Empty text means the ? count and the value count differ (an empty sql also ends here). That
    // is a fault of the statement itself, so the error is marked not transient.
    if (text.isEmpty()) {
        SetLastError(QStringLiteral("Statement and values do not match: ") + sql, false);
        return false;
    }
    return DoExecute(text, rowsChanged);
}

bool TMyDBConnector::DoQueryValues(const QString& sql, const QVariantList& values, TMyQuery& query)
{
    const QString text = WithValues(sql, values);
    if (text.isEmpty()) {
        SetLastError(QStringLiteral("Statement and values do not match: ") + sql, false);
        return false;
    }
    return DoQuery(text, query);
}

// Walks sql one character at a time, tracking whether it is inside a quoted literal. A ? outside
// quotes takes the next value. Example: "UPDATE T SET A = ?, B = 'x?' WHERE C = ?" with 5 and abc
// gives "UPDATE T SET A = 5, B = 'x?' WHERE C = "abc"".
QString TMyDBConnector::WithValues(const QString& sql, const QVariantList& values) const
{
    QString text;
    // The 16 characters per value are a size guess; longer values only make the string grow.
    text.reserve(sql.size() + 16 * values.size());
    int next = 0;
    QChar quote; // inside a text value between these quotes, or null
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar(); // a doubled quote closes and opens again: the same text
            text += c;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            text += c;
        } else if (c == QLatin1Char('?')) {
            // Too few values fail at the first ? left over.
            if (next >= values.size())
                return {};
            const QVariant& value = values[next++];
            switch (ValueKind(value)) {
            case TValueKind::Integer:
                // A bool reaches this case and is written as 1 or 0 through toLongLong.
                text += QString::number(value.toLongLong());
                break;
            case TValueKind::Double:
                // 'g' with 17 significant digits writes a double that reads back as the same
                // value; 0.1 becomes 0.10000000000000001.
                text += QString::number(value.toDouble(), 'g', 17);
                break;
            case TValueKind::Null:
                text += QStringLiteral("NULL");
                break;
            case TValueKind::Text:
                // Text and every other non-numeric type, a QDateTime included, goes through
                // ValueText and then the virtual Quote.
                text += Quote(ValueText(value));
            }
        } else {
            text += c;
        }
    }
    // Values left unused make the result empty, just like a missing value.
    return next == values.size() ? text : QString();
}

TMyDBConnector::TValueKind TMyDBConnector::ValueKind(const QVariant& value)
{
    // Numeric and bool types are decided by type alone. Every other type is Text unless the
    // variant is null, so an invalid QVariant() is Null.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return TValueKind::Integer;
    case QMetaType::Double:
        return TValueKind::Double;
    default:
        return value.isNull() ? TValueKind::Null : TValueKind::Text;
    }
}

QString TMyDBConnector::ValueText(const QVariant& value)
{
    // A QDateTime is written in the same fixed layout that TMyQuery::ToDateTime reads back. Any
    // other value loses its NUL characters.
    return value.typeId() == QMetaType::QDateTime ? value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                                  : value.toString().remove(QChar(0));
}

QString TMyDBConnector::Quote(const QString& value) const
{
    QString text = value;
    text.remove(QChar(0));
    // Each double quote is doubled, so a"b becomes "a""b". The quote tracking in WithValues reads
    // that back as one literal.
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString TMyDBConnector::LikeContains(const QString& text) const
{
    // ! is the escape character, declared in the ESCAPE clause the pattern needs: 50% off becomes
    // "%50!% off%" ESCAPE "!".
    return Quote(LikeContainsPattern(text)) + QStringLiteral(" ESCAPE \"!\"");
}

QString TMyDBConnector::Marks(qsizetype n)
{
    QString marks;
    marks.reserve(n * 3);
    for (qsizetype i = 0; i < n; ++i)
        marks += i == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
    return marks;
}

QString TMyDBConnector::LikeContainsPattern(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size() + 4);
    for (const QChar c : text) {
        // The escape character is escaped as well, so a typed ! stays literal: a_b! gives
        // %a!_b!!%.
        if (c == QLatin1Char('!') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('!');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

void TMyDBConnector::FireConnect()
{
    // Both callbacks are optional. An empty std::function is skipped, because calling it would
    // throw bad_function_call.
    if (OnConnect)
        OnConnect();
}

void TMyDBConnector::FireDisconnect()
{
    if (OnDisconnect)
        OnDisconnect();
}
