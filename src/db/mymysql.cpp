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
    // Client errors (no server, connection lost), lock waits, deadlocks, a full disk, a server
    // going down or read-only may pass by themselves; the rest refuses the statement as it is.
    const unsigned code = FMySQL ? mysql_errno(FMySQL) : CR_SERVER_LOST;
    const bool transient = (code >= 2000 && code < 3000) || code == 1205 /* lock wait timeout */
        || code == 1213 /* deadlock */ || code == 1053 /* server shutdown */ || code == 1040 /* too many connections */
        || code == 1021 /* disk full */ || code == 1114 /* table full */ || code == 1836 /* read-only mode */
        || code == 1290 /* --read-only */ || code == 1927 /* connection killed */ || code == 4031 /* idle timeout */
        || code == 1152 || code == 1158 || code == 1159 || code == 1160 || code == 1161 /* network */
        || code == 1041 /* out of memory */ || code == 1037 || code == 1038;
    SetLastError(QString::fromUtf8(FMySQL ? mysql_error(FMySQL) : "Not connected to the database"), transient);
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
    // A server that stops answering is noticed instead of waited for without end.
    const unsigned ioTimeout = unsigned(Settings.ReadWriteTimeoutSeconds);
    mysql_options(FMySQL, MYSQL_OPT_READ_TIMEOUT, &ioTimeout);
    mysql_options(FMySQL, MYSQL_OPT_WRITE_TIMEOUT, &ioTimeout);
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
    // A row lock held by another workstation is waited for briefly, not the server's 50 s.
    if (mysql_query(FMySQL, "SET SESSION sql_mode = REPLACE(REPLACE(@@sql_mode, 'ANSI_QUOTES', ''), "
                            "'NO_BACKSLASH_ESCAPES', '')")
            != 0
        || mysql_query(FMySQL, "SET SESSION innodb_lock_wait_timeout = 5") != 0) {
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
        SetLastError(translation.Error, false);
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
        SetLastError(translation.Error, false);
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

bool TMyMySQL::BeginTransaction(const QString& lockName, int waitMs)
{
    if (!EnsureOpen())
        return false;
    // The named lock keeps another workstation's work on the same thing (a card) out until this
    // transaction is committed or undone; the transaction itself holds the rows it writes.
    if (!lockName.isEmpty()) {
        TMyQuery lock;
        const QString sql = QStringLiteral("SELECT GET_LOCK(%1, %2)").arg(Quote(QStringLiteral("zep.") + lockName)).arg(
            qMax(0, (waitMs + 999) / 1000));
        if (!DoQuery(sql, lock))
            return false;
        lock.First();
        if (TMyQuery::ToInteger(lock.Field(0)) != 1) {
            SetLastError(QStringLiteral("Lock wait timeout for ") + lockName, true);
            return false;
        }
        FLockName = lockName;
    }
    if (!Run(QStringLiteral("START TRANSACTION"))) {
        ReleaseLock();
        return false;
    }
    return true;
}

bool TMyMySQL::CommitTransaction()
{
    if (!FMySQL || FLost) {
        SetLastError(QStringLiteral("Connection lost before the commit"), true);
        FLockName.clear();
        return false;
    }
    const bool ok = Run(QStringLiteral("COMMIT"));
    if (!ok) {
        const QString message = GetLastError();
        const bool transient = LastErrorTransient();
        RollbackTransaction();
        SetLastError(message, transient);
        return false;
    }
    ReleaseLock();
    return true;
}

void TMyMySQL::RollbackTransaction()
{
    if (FMySQL && !FLost)
        mysql_query(FMySQL, "ROLLBACK");
    ReleaseLock();
}

void TMyMySQL::ReleaseLock()
{
    // A lost connection has given the lock back with the session.
    if (!FLockName.isEmpty() && FMySQL && !FLost) {
        const QByteArray sql = QStringLiteral("DO RELEASE_LOCK(%1)").arg(Quote(QStringLiteral("zep.") + FLockName)).toUtf8();
        mysql_real_query(FMySQL, sql.constData(), static_cast<unsigned long>(sql.size()));
    }
    FLockName.clear();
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

QStringList TMyMySQL::IndexNames()
{
    QStringList names;
    TMyQuery query;
    if (DoQuery(QStringLiteral("SELECT DISTINCT INDEX_NAME FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE()"), query))
        for (query.First(); !query.Eof(); query.Next())
            names << TMyQuery::ToText(query.Field(0));
    return names;
}
