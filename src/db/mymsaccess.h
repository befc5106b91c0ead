#pragma once
#include "mydbconnector.h"
#include "sqldialect.h"
#include "sqlitekey.h"

#include <QHash>

struct sqlite3;
struct sqlite3_stmt;

// The embedded single-file database (profile type "access"): an encrypted SQLite file that
// accepts the Access (Jet SQL) statements of the workstation, translated here.
class TMyMSAccess : public TMyDBConnector {
public:
    static constexpr const char* DatabasePassword = "kqv7302";
    // How long a statement waits for another writer's lock (a transaction says its own wait).
    static constexpr int BusyTimeoutMs = 5000;

    // The database file; a relative path is taken from the program folder. A ConnectionString
    // in the Access form overrides it.
    explicit TMyMSAccess(const QString& fileName = {});
    ~TMyMSAccess() override;
    TMyMSAccess(const TMyMSAccess&) = delete;
    TMyMSAccess& operator=(const TMyMSAccess&) = delete;

    QString FileName;

    // "Provider=...;Data Source=<file>;...;Jet OLEDB:Database Password=<password>;"
    static QString MakeConnectionString(const QString& fileName, const QString& password = DatabasePassword);
    // Creates a new, empty encrypted database file; fails when the file exists already.
    static bool CreateDatabaseFile(const QString& path, QString& error, const QString& password = DatabasePassword);

    QString GetDBType() const override { return QStringLiteral("access"); }
    bool Connect() override;
    void Disconnect() override;
    bool IsConnected() override { return FDb != nullptr; }
    QStringList TableNames() override;
    QStringList IndexNames() override;
    bool IsReadOnly() const { return FReadOnly; }

    bool BeginTransaction(const QString& lockName, int waitMs) override;
    bool CommitTransaction() override;
    void RollbackTransaction() override;

    // Fault seam for tests on machines where no small file system can be mounted: while set,
    // every statement that writes fails with the engine's own disk-full error.
    void SimulateFullDisk(bool full) { FSimulateFull = full; }
    // The file Connect opens (absolute), and the key it opens it with.
    QString DatabasePath() const;
    QString Password() const;
    // How the open file's pages are encrypted ("SQLCipher 3"); empty while not connected.
    QString CipherScheme() const;

protected:
    bool DoExecute(const QString& sql, qint64& rowsChanged) override;
    bool DoQuery(const QString& sql, TMyQuery& query) override;
    bool DoExecuteValues(const QString& sql, const QVariantList& values, qint64& rowsChanged) override;
    bool DoQueryValues(const QString& sql, const QVariantList& values, TMyQuery& query) override;

private:
    bool RunSql(const QString& sql, qint64& rowsChanged);
    // Steps the statement to its end; rowsChanged receives the rows it changed.
    bool StepAll(sqlite3_stmt* statement, qint64& rowsChanged);
    // Reads every row of the statement into the query.
    bool ReadRows(sqlite3_stmt* statement, TMyQuery& query);
    // The statement prepared once and kept while connected: translated first when translate is
    // set. Null with the error set when it cannot be prepared, or when its translation is not a
    // single plain statement (fallback is then left to the caller).
    sqlite3_stmt* Prepared(const QString& sql, bool translate);
    bool BindValues(sqlite3_stmt* statement, const QVariantList& values);
    void FinalizePrepared();
    void CloseDatabase();
    bool RunStep(const TSqlStep& step, qint64& rowsChanged);
    bool RebuildTable(const TSqlStep& step);
    bool Fail(const QString& message, bool transient = true);
    bool FailEngine();

    sqlite3* FDb = nullptr;
    QHash<QString, sqlite3_stmt*> FPrepared; // by the statement's text as the caller gave it
    bool FReadOnly = false;
    TCipherScheme FScheme = TCipherScheme::SqlCipher3;
    bool FSimulateFull = false;
    bool FInTransaction = false;
};
