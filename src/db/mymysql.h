#pragma once
#include "mydbconnector.h"

struct st_mysql;

// From the connection profile; Database is the profile's database file name (the schema).
struct TMySQLSettings {
    QString Host = QStringLiteral("localhost");
    int Port = 3306; // 0 = the default port
    QString User;
    QString Password;
    QString Database;
    int ConnectTimeoutSeconds = 5;
    int ReadWriteTimeoutSeconds = 30;
};

// A MySQL or MariaDB server (profile type "mysql"), reached through MariaDB Connector/C.
// The MySQL forms run as they are; the Access forms that are issued whatever the engine
// (DELETE *, TOP, #date#, DateValue, TimeValue, DATEPART) and the Jet DDL are translated.
class TMyMySQL : public TMyDBConnector {
public:
    using TSettings = TMySQLSettings;

    explicit TMyMySQL(const TSettings& settings = {});
    ~TMyMySQL() override;
    TMyMySQL(const TMyMySQL&) = delete;
    TMyMySQL& operator=(const TMyMySQL&) = delete;

    TSettings Settings;

    QString GetDBType() const override { return QStringLiteral("mysql"); }
    bool Connect() override;
    void Disconnect() override;
    // The known state, without a round trip; after a lost server connection it tries once to
    // connect again (without firing the callbacks).
    bool IsConnected() override;
    QStringList TableNames() override;
    QStringList IndexNames() override;
    // Also escapes the backslash, which MySQL reads as an escape character.
    QString Quote(const QString& value) const override;

    bool BeginTransaction(const QString& lockName, int waitMs) override;
    bool CommitTransaction() override;
    void RollbackTransaction() override;

protected:
    bool DoExecute(const QString& sql, qint64& rowsChanged) override;
    bool DoQuery(const QString& sql, TMyQuery& query) override;

private:
    bool Open();
    void Close();
    // Runs translated SQL; a lost server connection marks the connector lost.
    bool Run(const QString& sql);
    bool EnsureOpen();
    bool FailEngine();

    void ReleaseLock();

    st_mysql* FMySQL = nullptr;
    bool FLost = false;
    QString FLockName; // the named lock held by the open transaction
};
