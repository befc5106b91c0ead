/*
 * Implements the connector over a password-keyed SQLite file. Connect finds the file from
 * ConnectionString or FileName and opens it through OpenKeyedFile, read-only when the file has no
 * write bits. It then sets WAL and full sync and registers the date functions the statements use,
 * all before OnConnect fires. Every statement first passes TranslateSql: a single plain step runs
 * directly, several steps run inside one savepoint, and column changes SQLite cannot make in place
 * go to RebuildTable. Statements with separate values are prepared once and kept in FPrepared,
 * keyed by their untranslated text, until CloseDatabase finalizes them.
 */
#include "mymsaccess.h"

#include "sqlitekey.h"

#include "common/programfolder.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

#include <cstring>
#include <exception>

namespace {

// Connection text value of a key ("Data Source"), keys matched without regard to case.
QString ConnectionValue(const QString& connection, const QString& key)
{
    for (const QString& part : connection.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // eq > 0 skips parts without '=' and parts whose key is empty.
        const int eq = part.indexOf(QLatin1Char('='));
        if (eq > 0 && part.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
            QString value = part.mid(eq + 1).trimmed();
            // One pair of surrounding double quotes is removed; size >= 2 keeps a lone quote as it
            // is.
            if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
                value = value.mid(1, value.size() - 2);
            return value;
        }
    }
    return {};
}

QByteArray Text(sqlite3_value* value)
{
    // The text is fetched before the byte count, the order SQLite asks for. A null pointer (a NULL
    // value) yields an empty array.
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return QByteArray(text ? text : "", sqlite3_value_bytes(value));
}

bool LooksLikeDate(const QByteArray& text)
{
    // Checks only the length and the two dashes; the digits are checked later, if at all.
    return text.size() >= 10 && text[4] == '-' && text[7] == '-';
}

void ResultText(sqlite3_context* context, const QByteArray& text)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since text is a temporary that dies when the
    // function returns.
    sqlite3_result_text(context, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

// NOW(): the current local moment as stored text.
void FnNow(sqlite3_context* context, int, sqlite3_value**)
{
    // toLatin1 is enough, as the layout holds only digits, spaces, dashes and colons.
    ResultText(context, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1());
}

// DateValue(x): the date part "yyyy-mm-dd".
void FnDateValue(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const QByteArray text = Text(argv[0]).trimmed();
    // The first 10 characters of anything shaped like a date; the time part is dropped and other
    // text gives NULL.
    if (LooksLikeDate(text))
        ResultText(context, text.left(10));
    else
        sqlite3_result_null(context);
}

// TimeValue(x): the time part "hh:nn:ss"; a bare date is midnight.
void FnTimeValue(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const QByteArray text = Text(argv[0]).trimmed();
    // A date with a time gives characters 11 to 18, and a bare date gives midnight. Text that is
    // not date-shaped but has a ':' and at least 5 characters is returned unchanged.
    if (LooksLikeDate(text))
        ResultText(context, text.size() >= 19 ? text.mid(11, 8) : QByteArray("00:00:00"));
    else if (text.size() >= 5 && text.contains(':'))
        ResultText(context, text);
    else
        sqlite3_result_null(context);
}

// DATEPART(interval, x [, first day of week [, first week of year]]).
void FnDatePart(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const QString interval = QString::fromUtf8(Text(argv[0])).toLower();
    // The moment goes through TMyQuery::ToDateTime, so only "yyyy-mm-dd[ hh:nn:ss]" text is
    // understood; anything else gives NULL.
    const QDateTime moment = TMyQuery::ToDateTime(QString::fromUtf8(Text(argv[1])));
    if (!moment.isValid()) {
        sqlite3_result_null(context);
        return;
    }
    // firstDay 1 means Sunday, as the "w" case below shows; 0 is taken as 1.
    int firstDay = argc > 2 ? sqlite3_value_int(argv[2]) : 1;
    if (firstDay == 0)
        firstDay = 1;
    const QDate day = moment.date();
    int result = 0;
    // Intervals are compared in lower case, and "q" maps months 1-3 to 1 and 10-12 to 4. For "w",
    // Qt's Monday=1..Sunday=7 first becomes Sunday=1..Saturday=7 and is then shifted so firstDay
    // is 1. With firstDay 2, a Monday gives (2 - 2 + 7) % 7 + 1 = 1 and a Sunday gives (1 - 2 + 7)
    // % 7 + 1 = 7.
    if (interval == QLatin1String("ww"))
        result = WeekOfYearFromFirstJanuary(day, firstDay);
    else if (interval == QLatin1String("yyyy"))
        result = day.year();
    else if (interval == QLatin1String("q"))
        result = (day.month() - 1) / 3 + 1;
    else if (interval == QLatin1String("m"))
        result = day.month();
    else if (interval == QLatin1String("y"))
        result = day.dayOfYear();
    else if (interval == QLatin1String("d"))
        result = day.day();
    else if (interval == QLatin1String("w"))
        result = (day.dayOfWeek() % 7 + 1 - firstDay + 7) % 7 + 1;
    else if (interval == QLatin1String("h"))
        result = moment.time().hour();
    else if (interval == QLatin1String("n"))
        result = moment.time().minute();
    else if (interval == QLatin1String("s"))
        result = moment.time().second();
    else {
        // An unknown interval fails the whole statement with an SQL error instead of giving NULL.
        sqlite3_result_error(context, "Unknown DATEPART interval", -1);
        return;
    }
    sqlite3_result_int(context, result);
}

void RegisterFunctions(sqlite3* db)
{
    // NOW is not marked deterministic, because its value changes between calls. SQLite matches
    // function names without regard to case, so DateValue finds DATEVALUE.
    sqlite3_create_function(db, "NOW", 0, SQLITE_UTF8, nullptr, FnNow, nullptr, nullptr);
    sqlite3_create_function(db, "DATEVALUE", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, FnDateValue, nullptr, nullptr);
    sqlite3_create_function(db, "TIMEVALUE", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, FnTimeValue, nullptr, nullptr);
    // DATEPART is registered once for each argument count from 2 to 4, so a call with any other
    // count fails when prepared.
    for (int args = 2; args <= 4; ++args)
        sqlite3_create_function(db, "DATEPART", args, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, FnDatePart, nullptr, nullptr);
}

QString ColumnNameOf(const QString& definition)
{
    // Takes the first space-separated word of a column definition and strips a leading quote,
    // bracket or backtick together with the last character: "Id" INTEGER gives Id.
    QString name = definition.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    if (name.size() >= 2 && (name.startsWith(QLatin1Char('"')) || name.startsWith(QLatin1Char('['))
                             || name.startsWith(QLatin1Char('`'))))
        name = name.mid(1, name.size() - 2);
    return name;
}

bool IsTableConstraint(const QString& definition)
{
    // \b keeps a column named Primary_Id from being taken for a constraint, because '_' is a word
    // character. The pattern is static, so it is compiled once.
    static const QRegularExpression pattern(QStringLiteral("^(CONSTRAINT|PRIMARY|UNIQUE|CHECK|FOREIGN)\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(definition).hasMatch();
}

bool MentionsColumn(const QString& sql, const QString& column)
{
    // The match is whole-word and case-insensitive, with the name escaped: Id is found in "(Id,
    // Name)" but not in "CardId". The pattern is built on each call because the column varies.
    const QRegularExpression word(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(column)),
                                  QRegularExpression::CaseInsensitiveOption);
    return word.match(sql).hasMatch();
}

QString QuoteName(const QString& name)
{
    // Double quotes make the name an SQL identifier; double quotes inside it are doubled.
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

} // namespace

TMyMSAccess::TMyMSAccess(const QString& fileName)
    : FileName(fileName)
{
}

TMyMSAccess::~TMyMSAccess()
{
    CloseDatabase();
}

void TMyMSAccess::CloseDatabase()
{
    // Kept statements first: a connection with statements still open does not close.
    FinalizePrepared();
    if (FDb)
        sqlite3_close(FDb);
    // FDb is cleared even when it was already null, so CloseDatabase may run repeatedly; Connect
    // and the destructor both call it.
    FDb = nullptr;
}

QString TMyMSAccess::MakeConnectionString(const QString& fileName, const QString& password)
{
    // Builds the text that Password and DatabasePath read back through ConnectionValue. The values
    // are inserted as given, without quoting.
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Persist Security Info=False;"
                          "Jet OLEDB:Database Password=%2;")
        .arg(fileName, password);
}

QString TMyMSAccess::Password() const
{
    // A non-empty ConnectionString takes over from DatabasePassword even when it lacks the
    // password key; the password is then empty.
    if (!ConnectionString.isEmpty())
        return ConnectionValue(ConnectionString, QStringLiteral("Jet OLEDB:Database Password"));
    return QString::fromLatin1(DatabasePassword);
}

QString TMyMSAccess::DatabasePath() const
{
    QString file = ConnectionString.isEmpty() ? FileName : ConnectionValue(ConnectionString, QStringLiteral("Data Source"));
    file.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (file.isEmpty())
        return {};
    // Backslashes become slashes before the absolute-path test. A relative name is resolved
    // through ProgramFile, and either result goes through cleanPath, which drops "." and ".."
    // parts.
    return QDir::isAbsolutePath(file) ? QDir::cleanPath(file) : QDir::cleanPath(ProgramFile(file));
}

bool TMyMSAccess::Fail(const QString& message, bool transient)
{
    // Returns false, so a failure is one statement: return Fail(...).
    SetLastError(message, transient);
    return false;
}

bool TMyMSAccess::FailEngine()
{
    // Statements that are wrong in themselves fail on every try; the rest may pass by itself.
    const int code = FDb ? sqlite3_errcode(FDb) & 0xFF : SQLITE_CANTOPEN;
    // The & 0xFF reduces an extended code to its primary code, so an extended constraint code
    // still counts as SQLITE_CONSTRAINT and permanent. Without a connection the code is
    // SQLITE_CANTOPEN, which counts as transient.
    const bool permanent = code == SQLITE_ERROR || code == SQLITE_CONSTRAINT || code == SQLITE_MISMATCH
        || code == SQLITE_TOOBIG || code == SQLITE_RANGE;
    SetLastError(QString::fromUtf8(FDb ? sqlite3_errmsg(FDb) : "Not connected to the database"), !permanent);
    return false;
}

bool TMyMSAccess::BeginTransaction(const QString& lockName, int waitMs)
{
    Q_UNUSED(lockName); // the whole file has one write lock
    if (!FDb)
        return Fail(QStringLiteral("Not connected to the database"));
    // With FSimulateFull set, this fails with the disk-full message before the file is touched.
    if (FSimulateFull)
        return Fail(QStringLiteral("database or disk is full"));
    // A short wait only: the caller has somewhere else to put its work when the lock is taken.
    sqlite3_busy_timeout(FDb, waitMs);
    qint64 rows = 0;
    // Prepared without translation and kept, so each transaction reuses the same compiled BEGIN
    // IMMEDIATE.
    sqlite3_stmt* begin = Prepared(QStringLiteral("BEGIN IMMEDIATE"), false);
    const bool ok = begin && StepAll(begin, rows);
    // The normal busy timeout is restored whether or not the lock was taken.
    sqlite3_busy_timeout(FDb, BusyTimeoutMs);
    // FInTransaction follows the outcome, so after a failed BEGIN, CommitTransaction refuses with
    // "No transaction".
    FInTransaction = ok;
    return ok;
}

bool TMyMSAccess::CommitTransaction()
{
    qint64 rows = 0;
    if (!FInTransaction)
        return Fail(QStringLiteral("No transaction"));
    if (FSimulateFull) {
        // The rollback first gives the write lock back.
        RollbackTransaction();
        return Fail(QStringLiteral("database or disk is full"));
    }
    sqlite3_stmt* commit = Prepared(QStringLiteral("COMMIT"), false);
    if (commit && StepAll(commit, rows)) {
        FInTransaction = false;
        return true;
    }
    // The commit's error is kept across the rollback, so the caller sees why the commit failed.
    const QString message = GetLastError();
    const bool transient = LastErrorTransient();
    RollbackTransaction();
    SetLastError(message, transient);
    return false;
}

void TMyMSAccess::RollbackTransaction()
{
    // sqlite3_get_autocommit is nonzero when SQLite has already ended the transaction itself, and
    // a ROLLBACK would then have nothing to undo. The result of ROLLBACK is not checked, because
    // this method never fails.
    if (FDb && FInTransaction && !sqlite3_get_autocommit(FDb))
        sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
    FInTransaction = false;
}

QString TMyMSAccess::CipherScheme() const
{
    return FDb ? CipherSchemeName(FScheme) : QString();
}

bool TMyMSAccess::CreateDatabaseFile(const QString& path, QString& error, const QString& password)
{
    // A path that exists already is refused.
    if (QFileInfo::exists(path)) {
        error = QStringLiteral("Database file exists already: ") + path;
        return false;
    }
    sqlite3* db = nullptr;
    // The key is set before anything is written. The table that is created and dropped makes
    // SQLite write the new file in its keyed form.
    bool ok = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
            == SQLITE_OK
        && KeyConnection(db, password.toUtf8(), TCipherScheme::SqlCipher3, error)
        && sqlite3_exec(db, "PRAGMA journal_mode=WAL; CREATE TABLE zep_init(x); DROP TABLE zep_init;", nullptr, nullptr,
                        nullptr)
            == SQLITE_OK;
    // An error from KeyConnection is kept; otherwise the engine's message is used. A null db means
    // no handle could be allocated.
    if (!ok && error.isEmpty())
        error = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("Out of memory");
    // sqlite3_close accepts null, so it runs on every path; a failed attempt then removes the
    // partial file.
    sqlite3_close(db);
    if (!ok)
        QFile::remove(path);
    return ok;
}

bool TMyMSAccess::Connect()
{
    CloseDatabase();
    const QString path = DatabasePath();
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || !info.isFile())
        return Fail(QStringLiteral("Database file not found: ") + (path.isEmpty() ? QStringLiteral("(none)") : path));
    // A file without write permission is opened read-only, also for a user who could write it anyway.
    const QFileDevice::Permissions writeBits = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    // FReadOnly also picks the open flags and skips the WAL switch below, which writes to the
    // file.
    FReadOnly = !info.isWritable() || !(info.permissions() & writeBits);

    sqlite3* db = nullptr;
    const int flags = FReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    QString error;
    if (!OpenKeyedFile(path, Password().toUtf8(), flags, db, FScheme, error)) {
        SetLastError(error);
        return false;
    }
    char* message = nullptr;
    int rc = SQLITE_OK;
    if (!FReadOnly)
        rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, &message);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        SetLastError(QString::fromUtf8(message ? message : sqlite3_errmsg(db)));
        // sqlite3_free accepts null, so the message is freed whether or not sqlite3_exec set it.
        sqlite3_free(message);
        sqlite3_close(db);
        return false;
    }
    // The busy timeout and the functions are set before FDb is published and before OnConnect, so
    // the callback's statements can use DATEPART and wait on locks.
    sqlite3_busy_timeout(db, BusyTimeoutMs);
    RegisterFunctions(db);
    FDb = db;
    // An exception from OnConnect becomes the last error and is not rethrown. The result comes
    // from IsConnected rather than a fixed true.
    try {
        FireConnect();
    } catch (const std::exception& e) {
        SetLastError(QString::fromUtf8(e.what()));
    }
    return IsConnected();
}

void TMyMSAccess::Disconnect()
{
    CloseDatabase();
    // OnDisconnect fires even when nothing was open.
    FireDisconnect();
}

QStringList TMyMSAccess::TableNames()
{
    QStringList names;
    TMyQuery query;
    // Goes through DoQuery, so the SELECT also passes TranslateSql. A failure gives an empty list
    // and leaves the reason in GetLastError.
    if (FDb && DoQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"), query))
        for (query.First(); !query.Eof(); query.Next())
            names << TMyQuery::ToText(query.Field(0));
    return names;
}

bool TMyMSAccess::RunSql(const QString& sql, qint64& rowsChanged)
{
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    // One untranslated statement, prepared and finalized on each call. With no tail pointer, only
    // the first statement in sql is compiled.
    if (sqlite3_prepare_v2(FDb, text.constData(), int(text.size()), &statement, nullptr) != SQLITE_OK)
        return FailEngine();
    const bool ok = StepAll(statement, rowsChanged);
    sqlite3_finalize(statement);
    return ok;
}

bool TMyMSAccess::StepAll(sqlite3_stmt* statement, qint64& rowsChanged)
{
    // Changed rows are the difference in sqlite3_total_changes, which also counts rows changed by
    // triggers; a SELECT gives 0. Rows a statement returns are stepped past and discarded.
    const int before = sqlite3_total_changes(FDb);
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    }
    // The error is read before the reset, which hands a kept statement back ready and unlocked.
    const bool ok = rc == SQLITE_DONE || FailEngine();
    sqlite3_reset(statement);
    if (ok)
        rowsChanged = sqlite3_total_changes(FDb) - before;
    return ok;
}

sqlite3_stmt* TMyMSAccess::Prepared(const QString& sql, bool translate)
{
    // The cache is keyed by the text as the caller wrote it, so a hit skips both TranslateSql and
    // sqlite3_prepare_v2.
    if (sqlite3_stmt* kept = FPrepared.value(sql))
        return kept;
    QString text = sql;
    if (translate) {
        const TSqlTranslation translation = TranslateSql(sql, TSqlEngine::SQLite);
        if (!translation.Error.isEmpty()) {
            Fail(translation.Error, false);
            return nullptr;
        }
        // A translation into several steps, or into a rebuild, is refused as not transient.
        // DoExecuteValues then falls back to quoting the values into the text.
        if (translation.Steps.size() != 1 || translation.Steps.first().Kind != TSqlStep::TKind::Sql) {
            Fail(QStringLiteral("Not a single statement: ") + sql, false);
            return nullptr;
        }
        text = translation.Steps.first().Sql;
    }
    const QByteArray utf8 = text.toUtf8();
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(FDb, utf8.constData(), int(utf8.size()), &statement, nullptr) != SQLITE_OK) {
        FailEngine();
        return nullptr;
    }
    // The statements of the event path are a handful; anything beyond is passing work.
    constexpr int MaxKept = 64;
    // Past the limit the whole cache is finalized and starts again with this statement, instead of
    // evicting one entry.
    if (FPrepared.size() >= MaxKept)
        FinalizePrepared();
    FPrepared.insert(sql, statement);
    return statement;
}

bool TMyMSAccess::BindValues(sqlite3_stmt* statement, const QVariantList& values)
{
    // Bindings are cleared so no value from the last use of a kept statement remains. The
    // parameter count must equal the number of values, the same rule WithValues applies to ?.
    sqlite3_clear_bindings(statement);
    if (sqlite3_bind_parameter_count(statement) != values.size())
        return Fail(QStringLiteral("Statement and values do not match: ") + QString::fromUtf8(sqlite3_sql(statement)),
                    false);
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& value = values[i];
        // SQLite numbers parameters from 1.
        const int at = i + 1;
        int rc = SQLITE_OK;
        switch (ValueKind(value)) {
        case TValueKind::Integer:
            rc = sqlite3_bind_int64(statement, at, value.toLongLong());
            break;
        case TValueKind::Double:
            rc = sqlite3_bind_double(statement, at, value.toDouble());
            break;
        case TValueKind::Null:
            rc = sqlite3_bind_null(statement, at);
            break;
        case TValueKind::Text: {
            // Text goes through ValueText, so a QDateTime is bound in the same layout WithValues
            // would quote. SQLITE_TRANSIENT copies it, because text dies at the end of this case.
            const QByteArray text = ValueText(value).toUtf8();
            rc = sqlite3_bind_text(statement, at, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        }
        if (rc != SQLITE_OK)
            return FailEngine();
    }
    return true;
}

void TMyMSAccess::FinalizePrepared()
{
    // std::as_const keeps the range loop from detaching the Qt container.
    for (sqlite3_stmt* statement : std::as_const(FPrepared))
        sqlite3_finalize(statement);
    FPrepared.clear();
}

bool TMyMSAccess::DoExecuteValues(const QString& sql, const QVariantList& values, qint64& rowsChanged)
{
    rowsChanged = 0;
    if (!FDb)
        return Fail(QStringLiteral("Not connected to the database"));
    if (FSimulateFull)
        return Fail(QStringLiteral("database or disk is full"));
    sqlite3_stmt* statement = Prepared(sql, true);
    if (!statement) {
        // A transient failure, such as a busy file while preparing, is returned as it is. A
        // permanent one, such as a translation into several steps, is retried by the base class:
        // it quotes the values into the text and runs that through DoExecute, where a syntax error
        // simply fails again.
        if (LastErrorTransient())
            return false;
        // What translates to more than one statement runs as text.
        return TMyDBConnector::DoExecuteValues(sql, values, rowsChanged);
    }
    return BindValues(statement, values) && StepAll(statement, rowsChanged);
}

bool TMyMSAccess::DoQueryValues(const QString& sql, const QVariantList& values, TMyQuery& query)
{
    if (!FDb)
        return Fail(QStringLiteral("Not connected to the database"));
    sqlite3_stmt* statement = Prepared(sql, true);
    // A query has no text fallback: a statement that cannot be prepared fails here.
    if (!statement)
        return false;
    return BindValues(statement, values) && ReadRows(statement, query);
}

bool TMyMSAccess::RunStep(const TSqlStep& step, qint64& rowsChanged)
{
    // Plain SQL runs as text; every other step kind rebuilds the table, which reports no row
    // count.
    if (step.Kind == TSqlStep::TKind::Sql)
        return RunSql(step.Sql, rowsChanged);
    rowsChanged = 0;
    return RebuildTable(step);
}

bool TMyMSAccess::DoExecute(const QString& sql, qint64& rowsChanged)
{
    rowsChanged = 0;
    if (!FDb)
        return Fail(QStringLiteral("Not connected to the database"));
    if (FSimulateFull)
        return Fail(QStringLiteral("database or disk is full"));
    const TSqlTranslation translation = TranslateSql(sql, TSqlEngine::SQLite);
    if (!translation.Error.isEmpty())
        return Fail(translation.Error, false);
    // A single step runs without a savepoint.
    if (translation.Steps.size() == 1)
        return RunStep(translation.Steps.first(), rowsChanged);
    // Several steps make one change: all of them or none.
    qint64 ignored = 0;
    // SAVEPOINT works inside or outside a BEGIN, so this nests in a caller's transaction. ROLLBACK
    // TO undoes the steps but leaves the savepoint open, hence the RELEASE after it.
    if (!RunSql(QStringLiteral("SAVEPOINT zep_statement"), ignored))
        return false;
    for (const TSqlStep& step : translation.Steps) {
        qint64 rows = 0;
        if (!RunStep(step, rows)) {
            // The message is saved before the rollback statements can replace it.
            const QString message = GetLastError();
            RunSql(QStringLiteral("ROLLBACK TO zep_statement"), ignored);
            RunSql(QStringLiteral("RELEASE zep_statement"), ignored);
            return Fail(message);
        }
        // The result is the sum of the rows each step changed.
        rowsChanged += rows;
    }
    return RunSql(QStringLiteral("RELEASE zep_statement"), ignored);
}

bool TMyMSAccess::DoQuery(const QString& sql, TMyQuery& query)
{
    if (!FDb)
        return Fail(QStringLiteral("Not connected to the database"));
    const TSqlTranslation translation = TranslateSql(sql, TSqlEngine::SQLite);
    if (!translation.Error.isEmpty())
        return Fail(translation.Error, false);
    if (translation.Steps.size() != 1 || translation.Steps.first().Kind != TSqlStep::TKind::Sql)
        return Fail(QStringLiteral("Not a query: ") + sql);
    const QByteArray text = translation.Steps.first().Sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    // Prepared fresh and finalized after reading, unlike the kept statements of the value forms.
    if (sqlite3_prepare_v2(FDb, text.constData(), int(text.size()), &statement, nullptr) != SQLITE_OK)
        return FailEngine();
    const bool ok = ReadRows(statement, query);
    sqlite3_finalize(statement);
    return ok;
}

bool TMyMSAccess::ReadRows(sqlite3_stmt* statement, TMyQuery& query)
{
    // Column names are read before the first step, so an empty result still has its columns.
    const int columns = sqlite3_column_count(statement);
    QStringList names;
    for (int c = 0; c < columns; ++c)
        names << QString::fromUtf8(sqlite3_column_name(statement, c));
    query.SetColumns(names);
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            // Each storage class maps to the type TMyQuery expects: INTEGER to qlonglong, REAL to
            // double, NULL to an invalid QVariant, BLOB to QByteArray and TEXT to QString from its
            // UTF-8 bytes.
            switch (sqlite3_column_type(statement, c)) {
            case SQLITE_INTEGER:
                query.AppendValue(QVariant(qlonglong(sqlite3_column_int64(statement, c))));
                break;
            case SQLITE_FLOAT:
                query.AppendValue(QVariant(sqlite3_column_double(statement, c)));
                break;
            case SQLITE_NULL:
                query.AppendValue(QVariant());
                break;
            case SQLITE_BLOB:
                // A zero-length blob may give a null pointer, and QByteArray then comes out empty.
                query.AppendValue(QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, c)),
                                                      sqlite3_column_bytes(statement, c))));
                break;
            default: {
                const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                query.AppendValue(QVariant(QString::fromUtf8(value, sqlite3_column_bytes(statement, c))));
            }
            }
        }
    }
    const bool ok = rc == SQLITE_DONE || FailEngine();
    // The statement is reset, not finalized, because the caller owns it and it may be a kept one.
    sqlite3_reset(statement);
    // Only a complete read opens the query. Rows appended before an error stay in it, but it
    // remains unopened.
    if (ok)
        query.SetOpen();
    return ok;
}

// SQLite cannot drop a column or add or change a key column in place: the table is made anew
// with the changed column list, its rows copied in their order, and its indexes restored.
bool TMyMSAccess::RebuildTable(const TSqlStep& step)
{
    TMyQuery master;
    // Rows for the table and its indexes, with the name matched without case. Indexes SQLite made
    // for constraints have NULL sql and come back with the new table's own constraints.
    if (!DoQuery(QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE tbl_name = %1 COLLATE NOCASE "
                                "AND sql IS NOT NULL")
                     .arg(Quote(step.Table)),
                 master))
        return false;
    QString table, createSql;
    QStringList indexes;
    for (master.First(); !master.Eof(); master.Next()) {
        if (master.FieldAsString(QStringLiteral("type")) == QLatin1String("table")) {
            table = master.FieldAsString(QStringLiteral("name"));
            createSql = master.FieldAsString(QStringLiteral("sql"));
        } else if (master.FieldAsString(QStringLiteral("type")) == QLatin1String("index")) {
            // Index rows keep their CREATE INDEX text, to run again after the rename.
            indexes << master.FieldAsString(QStringLiteral("sql"));
        }
    }
    if (table.isEmpty())
        return Fail(QStringLiteral("no such table: ") + step.Table);
    const int open = createSql.indexOf(QLatin1Char('('));
    const int close = createSql.lastIndexOf(QLatin1Char(')'));
    // Definitions are the text between the first '(' and the last ')' of CREATE TABLE, split by
    // SplitTopLevel into columns and table constraints.
    QStringList definitions = SplitTopLevel(createSql.mid(open + 1, close - open - 1));
    QStringList columns; // columns whose values are copied
    int found = -1;
    for (int i = 0; i < definitions.size(); ++i) {
        if (IsTableConstraint(definitions[i]))
            continue;
        const QString name = ColumnNameOf(definitions[i]);
        // found indexes definitions, not columns, because constraints are skipped in columns.
        if (name.compare(step.Column, Qt::CaseInsensitive) == 0)
            found = i;
        columns << name;
    }
    switch (step.Kind) {
    case TSqlStep::TKind::DropColumn:
        if (found < 0)
            return Fail(QStringLiteral("no such column: ") + step.Column);
        // The column is removed from columns by name, because found counts constraints that
        // columns lacks.
        columns.removeAll(ColumnNameOf(definitions[found]));
        definitions.removeAt(found);
        // Constraints that name the dropped column, and indexes whose column list (from the first
        // '(') names it, go too. The walk runs backwards so removeAt keeps the earlier indices
        // valid.
        for (int i = definitions.size() - 1; i >= 0; --i)
            if (IsTableConstraint(definitions[i]) && MentionsColumn(definitions[i], step.Column))
                definitions.removeAt(i);
        for (int i = indexes.size() - 1; i >= 0; --i)
            if (MentionsColumn(indexes[i].mid(indexes[i].indexOf(QLatin1Char('('))), step.Column))
                indexes.removeAt(i);
        break;
    case TSqlStep::TKind::AddKeyColumn:
        if (found >= 0)
            return Fail(QStringLiteral("duplicate column name: ") + step.Column);
        // The new column is left out of the copy list, so copied rows get whatever its definition
        // gives them.
        definitions << step.Definition;
        break;
    case TSqlStep::TKind::ReplaceColumn:
        if (found < 0)
            return Fail(QStringLiteral("no such column: ") + step.Column);
        // The old name stays in the copy list, so values are copied into whatever column of that
        // name the new definition makes.
        definitions[found] = step.Definition;
        break;
    case TSqlStep::TKind::Sql:
        break;
    }
    // Dropping the last column would leave nothing to copy.
    if (columns.isEmpty())
        return Fail(QStringLiteral("A table needs at least one column"));
    QStringList quoted;
    for (const QString& column : columns)
        quoted << QuoteName(column);
    const QString list = quoted.join(QStringLiteral(", "));
    QStringList script;
    // The script creates the table under a temporary name and copies the rows in rowid order. It
    // then drops the old table, renames the new one to the old name, and recreates the indexes
    // that DROP TABLE took away.
    script << QStringLiteral("CREATE TABLE zep_rebuild (%1)").arg(definitions.join(QStringLiteral(", ")))
           << QStringLiteral("INSERT INTO zep_rebuild (%1) SELECT %1 FROM %2 ORDER BY rowid").arg(list, QuoteName(table))
           << QStringLiteral("DROP TABLE %1").arg(QuoteName(table))
           << QStringLiteral("ALTER TABLE zep_rebuild RENAME TO %1").arg(QuoteName(table))
           << indexes;
    qint64 ignored = 0;
    // A savepoint makes the rebuild all or nothing, and it nests inside the savepoint of
    // DoExecute.
    if (!RunSql(QStringLiteral("SAVEPOINT zep_rebuild"), ignored))
        return false;
    for (const QString& sql : script) {
        if (!RunSql(sql, ignored)) {
            const QString message = GetLastError();
            RunSql(QStringLiteral("ROLLBACK TO zep_rebuild"), ignored);
            RunSql(QStringLiteral("RELEASE zep_rebuild"), ignored);
            return Fail(message);
        }
    }
    return RunSql(QStringLiteral("RELEASE zep_rebuild"), ignored);
}

QStringList TMyMSAccess::IndexNames()
{
    QStringList names;
    TMyQuery query;
    // Only type is filtered, so SQLite's automatic indexes for UNIQUE and PRIMARY KEY constraints
    // are listed too.
    if (FDb && DoQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"), query))
        for (query.First(); !query.Eof(); query.Next())
            names << TMyQuery::ToText(query.Field(0));
    return names;
}
