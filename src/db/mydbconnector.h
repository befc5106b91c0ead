#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>

// A result set read completely into memory when it opens: the record count is known at once
// and the cursor moves freely in both directions. Fields are looked up by name without regard
// to case. Values keep the engine's type: integers as qlonglong, reals as double, text as
// QString, NULL as an invalid QVariant.
class TMyQuery {
public:
    explicit TMyQuery(const QString& sql = {}) : FSQL(sql) {}

    QString SQL() const { return FSQL; }
    bool IsOpen() const { return FOpen; }
    int RecordCount() const { return FColumns.isEmpty() ? 0 : int(FValues.size() / FColumns.size()); }
    int RecNo() const { return FRow; } // 0-based position of the cursor
    bool Eof() const { return FRow >= RecordCount(); }
    bool Bof() const { return FRow < 0 || RecordCount() == 0; }
    void First() { FRow = 0; }
    void Next() { if (FRow < RecordCount()) ++FRow; }
    void Prior() { if (FRow >= 0) --FRow; }
    void Last() { FRow = RecordCount() - 1; }

    int FieldCount() const { return int(FColumns.size()); }
    QString FieldName(int index) const { return FColumns.value(index); }
    int FieldIndex(const QString& name) const;

    // Field of the current row by name or position; an unknown name or no current row gives NULL.
    QVariant Field(const QString& name) const { return Field(FieldIndex(name)); }
    QVariant Field(int index) const;
    bool FieldIsNull(const QString& name) const { return Field(name).isNull(); }
    int FieldAsInteger(const QString& name) const { return ToInteger(Field(name)); }
    QString FieldAsString(const QString& name) const { return ToText(Field(name)); }
    bool FieldAsBoolean(const QString& name) const { return ToBoolean(Field(name)); }
    // "yyyy-mm-dd hh:nn:ss" or "yyyy-mm-dd" as local time; NULL or unreadable text gives a null QDateTime.
    QDateTime FieldAsDateTime(const QString& name) const { return ToDateTime(Field(name)); }

    static int ToInteger(const QVariant& value);
    static QString ToText(const QVariant& value);
    static bool ToBoolean(const QVariant& value);
    static QDateTime ToDateTime(const QVariant& value);

    // Filled by the connectors.
    void SetColumns(const QStringList& columns);
    void Reserve(int rows) { FValues.reserve(size_t(rows) * size_t(FColumns.size())); }
    void AppendValue(QVariant value) { FValues.push_back(std::move(value)); }
    void SetOpen() { FOpen = true; FRow = 0; }

private:
    QString FSQL;
    QStringList FColumns;
    QStringList FLookup; // per column: its name, without a "Table." prefix
    std::vector<QVariant> FValues; // row after row
    int FRow = 0;
    bool FOpen = false;
};

// The one way the workstation talks to its database. Statements are SQL text built by the
// caller (Access form or MySQL form, see GetDBType); failures never throw: the operation returns
// false and keeps the engine's message for GetLastError until the next failure.
class TMyDBConnector {
public:
    using TCallback = std::function<void()>;

    virtual ~TMyDBConnector() = default;

    // Fired after a successful Connect (the schema check hangs here) and by every Disconnect.
    TCallback OnConnect;
    TCallback OnDisconnect;
    // Engine-specific connection text (the embedded connector reads "Data Source" and
    // "Jet OLEDB:Database Password" from it); may stay empty when the connector was given its
    // settings otherwise.
    QString ConnectionString;

    virtual QString GetDBType() const { return QStringLiteral("none"); }
    virtual bool Connect() = 0;
    virtual void Disconnect() = 0;
    virtual bool IsConnected() = 0;
    virtual bool Reconnect();
    QString GetLastError() const { return FLastError; }

    // True only when the statement changed exactly one row.
    bool Execute(const QString& sql);
    // True when the statement ran without error, whatever the number of rows it changed.
    bool ExecuteAny(const QString& sql);
    // The number of rows the statement changed, or -1 when it failed.
    qint64 ExecuteCount(const QString& sql);
    // Runs a SELECT and reads all rows. The query object is always handed out (unopened when
    // the result is false); release it with FreeQuery.
    bool Query(const QString& sql, std::unique_ptr<TMyQuery>& query);
    void FreeQuery(std::unique_ptr<TMyQuery>& query) { query.reset(); }

    // The same with the values apart from the text: each ? outside a text value takes the next
    // value (QString, integer, double, bool, QDateTime as "yyyy-mm-dd hh:nn:ss"; a null QVariant
    // is NULL), quoted as Quote would. The embedded engine keeps such a statement prepared for
    // its next call, so statements run for every event cost no parsing.
    bool Execute(const QString& sql, const QVariantList& values);
    bool ExecuteAny(const QString& sql, const QVariantList& values);
    bool Query(const QString& sql, const QVariantList& values, std::unique_ptr<TMyQuery>& query);
    // "?, ?, ?": the marks of n values apart from the text, for an IN list or a row of VALUES.
    static QString Marks(qsizetype n);
    // The statement with each ? replaced by its value as a literal of this engine; empty when
    // the statement has another number of ? than there are values.
    QString WithValues(const QString& sql, const QVariantList& values) const;
    // How a value given apart from the text goes into a statement, whether quoted into the text
    // or bound: integers (and bool as 1 or 0), doubles, NULL, or text; ValueText is the text of
    // the last (a moment in the fixed form, without NUL characters).
    enum class TValueKind { Integer, Double, Null, Text };
    static TValueKind ValueKind(const QVariant& value);
    static QString ValueText(const QVariant& value);

    // The text value as a literal between double quotes, escaped for this engine. Every value
    // typed by an operator or read from a card goes into a statement through here.
    virtual QString Quote(const QString& value) const;
    // A LIKE pattern with its escape clause that finds the text anywhere, any % and _ in it
    // taken as typed: "(CardHolder LIKE " + LikeContains(text) + ")".
    QString LikeContains(const QString& text) const;
    // The same pattern as a value apart from the text: "(CardHolder LIKE ? ESCAPE "!")".
    static QString LikeContainsPattern(const QString& text);

    // Statements handed to Execute, ExecuteAny and Query since the connector was made.
    quint64 StatementCount() const { return FStatements; }

    // Names of the tables in the database (empty when not connected).
    virtual QStringList TableNames() = 0;
    // Names of the indexes of every table (empty when not connected).
    virtual QStringList IndexNames() = 0;

    // One unit of work that no other workstation can interleave with: the embedded engine takes
    // the database's write lock at once (BEGIN IMMEDIATE), the server engine the named lock
    // lockName for the transaction's lifetime and starts an InnoDB transaction. Either waits at
    // most waitMs for another holder. False, with the reason, when the work cannot start.
    virtual bool BeginTransaction(const QString& lockName, int waitMs) = 0;
    // Makes the work durable; false when it is not (the work is then undone).
    virtual bool CommitTransaction() = 0;
    // Undoes the work after a failure and gives the lock back; never fails.
    virtual void RollbackTransaction() = 0;
    // Runs work between a plain BEGIN and COMMIT (no lock of its own, for schema and bulk work):
    // when work fails (false, with error set) or the commit fails, nothing of it stays.
    bool RunInTransaction(const std::function<bool(QString& error)>& work, QString& error);
    // Runs work as one unit of work under the named lock (BeginTransaction): nothing of it stays
    // when work fails (false; an error it leaves empty is the engine's last) or the commit fails.
    bool RunInTransaction(const QString& lockName, int waitMs, const std::function<bool(QString& error)>& work,
                          QString& error);
    // Whether the last failure may pass by itself (busy or locked, disk full, I/O, read-only,
    // the connection lost) rather than refuse the statement on every try (syntax, constraint).
    bool LastErrorTransient() const { return FLastErrorTransient; }

protected:
    // Runs one statement; rowsChanged receives the number of rows it changed.
    virtual bool DoExecute(const QString& sql, qint64& rowsChanged) = 0;
    virtual bool DoQuery(const QString& sql, TMyQuery& query) = 0;
    // Statements with values apart; by default the values are quoted into the text.
    virtual bool DoExecuteValues(const QString& sql, const QVariantList& values, qint64& rowsChanged);
    virtual bool DoQueryValues(const QString& sql, const QVariantList& values, TMyQuery& query);

    void FireConnect();
    void FireDisconnect();
    void SetLastError(const QString& message, bool transient = true)
    {
        FLastError = message;
        FLastErrorTransient = transient;
    }

private:
    QString FLastError;
    bool FLastErrorTransient = true;
    quint64 FStatements = 0;
};
