#include "mydbconnector.h"

#include <exception>

QVariant TMyQuery::Field(int index) const
{
    const int columns = int(FColumns.size());
    if (index < 0 || index >= columns || FRow < 0 || FRow >= RecordCount())
        return {};
    return FValues[size_t(FRow) * size_t(columns) + size_t(index)];
}

void TMyQuery::SetColumns(const QStringList& columns)
{
    FColumns = columns;
    FIndex.clear();
    for (int i = 0; i < columns.size(); ++i) {
        const QString key = columns[i].toLower();
        if (!FIndex.contains(key))
            FIndex.insert(key, i);
        // "Table.Column" is also found as "Column".
        const int dot = key.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0 && !FIndex.contains(key.mid(dot + 1)))
            FIndex.insert(key.mid(dot + 1), i);
    }
}

int TMyQuery::ToInteger(const QVariant& value)
{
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
    return value.isNull() ? QString() : value.toString();
}

bool TMyQuery::ToBoolean(const QVariant& value)
{
    if (value.isNull())
        return false;
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        bool ok = false;
        const double d = text.toDouble(&ok);
        return ok && d != 0;
    }
    return value.toDouble() != 0;
}

QDateTime TMyQuery::ToDateTime(const QVariant& value)
{
    if (value.isNull())
        return {};
    const QString text = value.toString().trimmed();
    QDateTime moment = QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!moment.isValid()) {
        const QDate day = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
        if (day.isValid())
            moment = day.startOfDay();
    }
    return moment;
}

bool TMyDBConnector::Reconnect()
{
    Disconnect();
    return Connect();
}

bool TMyDBConnector::Execute(const QString& sql)
{
    qint64 rows = 0;
    ++FStatements;
    return DoExecute(sql, rows) && rows == 1;
}

bool TMyDBConnector::ExecuteAny(const QString& sql)
{
    qint64 rows = 0;
    ++FStatements;
    return DoExecute(sql, rows);
}

bool TMyDBConnector::Query(const QString& sql, std::unique_ptr<TMyQuery>& query)
{
    ++FStatements;
    query = std::make_unique<TMyQuery>(sql);
    return DoQuery(sql, *query);
}

QString TMyDBConnector::Quote(const QString& value) const
{
    QString text = value;
    text.remove(QChar(0));
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

void TMyDBConnector::FireConnect()
{
    if (OnConnect)
        OnConnect();
}

void TMyDBConnector::FireDisconnect()
{
    if (OnDisconnect)
        OnDisconnect();
}
