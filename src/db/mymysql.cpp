#include "mymysql.h"

#include "sqldialect.h"

#include <mysql.h>
#include <errmsg.h>

#include <exception>

TMyMySQL::TMyMySQL(const TSettings& settings)
    : Settings(settings)
{
}

TMyMySQL::~TMyMySQL()
{
    Close();
}

QString TMyMySQL::Quote(const QString& value) const
{
    QString text = value;
    text.remove(QChar(0));
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

void TMyMySQL::Close()
{
    if (FMySQL) {
        mysql_close(FMySQL);
        FMySQL = nullptr;
    }
    FLost = false;
}

bool TMyMySQL::FailEngine()
{
    SetLastError(QString::fromUtf8(mysql_error(FMySQL)));
    return false;
}

bool TMyMySQL::Open()
{
    Close();
    FMySQL = mysql_init(nullptr);
    if (!FMySQL) {
        SetLastError(QStringLiteral("Out of memory"));
        return false;
    }
    const unsigned timeout = unsigned(Settings.ConnectTimeoutSeconds);
    mysql_options(FMySQL, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    mysql_options(FMySQL, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    // Reconnecting silently would lose session state unnoticed; we reconnect ourselves.
    const my_bool reconnect = 0;
    mysql_options(FMySQL, MYSQL_OPT_RECONNECT, &reconnect);
    const QByteArray host = Settings.Host.toUtf8(), user = Settings.User.toUtf8(),
                     password = Settings.Password.toUtf8(), database = Settings.Database.toUtf8();
    // CLIENT_FOUND_ROWS: an UPDATE reports the rows it matched, as the embedded engine does,
    // not only those whose values changed.
    if (!mysql_real_connect(FMySQL, host.isEmpty() ? nullptr : host.constData(), user.constData(),
                            password.constData(), database.isEmpty() ? nullptr : database.constData(),
                            unsigned(Settings.Port), nullptr, CLIENT_FOUND_ROWS)) {
        FailEngine();
        mysql_close(FMySQL);
        FMySQL = nullptr;
        return false;
    }
    // Text values arrive between double quotes; keep them string literals whatever the server's mode.
    if (mysql_query(FMySQL, "SET SESSION sql_mode = REPLACE(REPLACE(@@sql_mode, 'ANSI_QUOTES', ''), "
                            "'NO_BACKSLASH_ESCAPES', '')")
        != 0) {
        FailEngine();
        Close();
        return false;
    }
    return true;
}

bool TMyMySQL::Connect()
{
    if (!Open())
        return false;
    try {
        FireConnect();
    } catch (const std::exception& e) {
        SetLastError(QString::fromUtf8(e.what()));
    }
    return FMySQL != nullptr;
}

void TMyMySQL::Disconnect()
{
    Close();
    FireDisconnect();
}

bool TMyMySQL::EnsureOpen()
{
    if (FMySQL && !FLost)
        return true;
    if (!FMySQL && !FLost) {
        SetLastError(QStringLiteral("Not connected to the database"));
        return false;
    }
    // The server connection was lost: one attempt to open it again; still lost when it fails.
    if (Open())
        return true;
    FLost = true;
    return false;
}

bool TMyMySQL::IsConnected()
{
    if (!FMySQL && !FLost)
        return false; // never connected or disconnected: a state, not a failure to report
    return EnsureOpen();
}

bool TMyMySQL::Run(const QString& sql)
{
    const QByteArray text = sql.toUtf8();
    if (mysql_real_query(FMySQL, text.constData(), static_cast<unsigned long>(text.size())) == 0)
        return true;
    const unsigned error = mysql_errno(FMySQL);
    FailEngine();
    if (error == CR_SERVER_GONE_ERROR || error == CR_SERVER_LOST || error == CR_CONNECTION_ERROR
        || error == CR_CONN_HOST_ERROR || error == 4031 /* ER_CLIENT_INTERACTION_TIMEOUT */)
        FLost = true;
    return false;
}

bool TMyMySQL::DoExecute(const QString& sql, qint64& rowsChanged)
{
    rowsChanged = 0;
    const TSqlTranslation translation = TranslateSql(sql, TSqlEngine::MySQL);
    if (!translation.Error.isEmpty()) {
        SetLastError(translation.Error);
        return false;
    }
    if (!EnsureOpen())
        return false;
    for (const TSqlStep& step : translation.Steps) {
        if (!Run(step.Sql))
            return false;
        // A statement that returns rows changes none (MySQL would report the rows it returned).
        if (MYSQL_RES* result = mysql_store_result(FMySQL)) {
            mysql_free_result(result);
            continue;
        }
        const my_ulonglong rows = mysql_affected_rows(FMySQL);
        if (rows != my_ulonglong(-1))
            rowsChanged += qint64(rows);
    }
    return true;
}

bool TMyMySQL::DoQuery(const QString& sql, TMyQuery& query)
{
    const TSqlTranslation translation = TranslateSql(sql, TSqlEngine::MySQL);
    if (!translation.Error.isEmpty()) {
        SetLastError(translation.Error);
        return false;
    }
    if (translation.Steps.size() != 1) {
        SetLastError(QStringLiteral("Not a query: ") + sql);
        return false;
    }
    if (!EnsureOpen() || !Run(translation.Steps.first().Sql))
        return false;
    MYSQL_RES* result = mysql_store_result(FMySQL);
    if (!result) {
        if (mysql_field_count(FMySQL) != 0)
            return FailEngine();
        query.SetColumns({});
        query.SetOpen();
        return true;
    }
    const unsigned columns = mysql_num_fields(result);
    const MYSQL_FIELD* fields = mysql_fetch_fields(result);
    QStringList names;
    for (unsigned c = 0; c < columns; ++c)
        names << QString::fromUtf8(fields[c].name);
    query.SetColumns(names);
    query.Reserve(int(mysql_num_rows(result)));
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
        const unsigned long* lengths = mysql_fetch_lengths(result);
        for (unsigned c = 0; c < columns; ++c) {
            if (!row[c]) {
                query.AppendValue(QVariant());
                continue;
            }
            switch (fields[c].type) {
            case MYSQL_TYPE_TINY:
            case MYSQL_TYPE_SHORT:
            case MYSQL_TYPE_LONG:
            case MYSQL_TYPE_INT24:
            case MYSQL_TYPE_LONGLONG:
            case MYSQL_TYPE_YEAR:
                query.AppendValue(QVariant(QByteArray::fromRawData(row[c], int(lengths[c])).toLongLong()));
                break;
            case MYSQL_TYPE_FLOAT:
            case MYSQL_TYPE_DOUBLE:
            case MYSQL_TYPE_DECIMAL:
            case MYSQL_TYPE_NEWDECIMAL:
                query.AppendValue(QVariant(QByteArray::fromRawData(row[c], int(lengths[c])).toDouble()));
                break;
            default:
                query.AppendValue(QVariant(QString::fromUtf8(row[c], int(lengths[c]))));
            }
        }
    }
    mysql_free_result(result);
    query.SetOpen();
    return true;
}

QStringList TMyMySQL::TableNames()
{
    QStringList names;
    TMyQuery query;
    if (DoQuery(QStringLiteral("SHOW TABLES"), query))
        for (query.First(); !query.Eof(); query.Next())
            names << TMyQuery::ToText(query.Field(0));
    return names;
}
