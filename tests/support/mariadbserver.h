#pragma once
#include "db/mymysql.h"

#include <QString>

// A private MariaDB server for the tests of one process: a fresh data folder in the temp
// folder, mariadbd on 127.0.0.1 at a free port (as user mysql when the tests run as root),
// started on first use and shut down when the process ends. Tests connect as a normal user
// with a password, each to a database of its own.
class TMariaDBServer {
public:
    // The process's server, started on the first call; check IsRunning() and Error().
    static TMariaDBServer& Instance();

    bool IsRunning() const { return FPid > 0; }
    QString Error() const { return FError; }
    int Port() const { return FPort; }
    QString Socket() const { return FDir + QStringLiteral("/sock"); }
    static QString User() { return QStringLiteral("zeptest"); }
    static QString Password() { return QStringLiteral("zep\"pass\\word"); }

    // A new empty database (utf8mb4, case-insensitive text) with a name no other test uses.
    QString CreateDatabase();
    // Settings for a connector to that database.
    TMySQLSettings Settings(const QString& database) const;
    // Runs a statement as the server's administrator; false with Error() on failure.
    bool Admin(const QString& sql);
    // Ends every connection of the test user, as a server restart would.
    bool KillUserConnections();
    // Stops and starts the same server (same data, same port).
    bool Stop();
    bool Start();
    // Ends the server at once (SIGKILL), as a crash of its host would; Start brings it back.
    void Kill();

    ~TMariaDBServer();
    TMariaDBServer(const TMariaDBServer&) = delete;
    TMariaDBServer& operator=(const TMariaDBServer&) = delete;

private:
    TMariaDBServer();
    bool Install();
    bool Launch();
    bool WaitForPing(int seconds);
    bool AdminConnect();
    void AdminClose();

    QString FDir;
    QString FError;
    int FPort = 0;
    long FPid = 0;
    struct st_mysql* FAdmin = nullptr;
    int FDatabases = 0;
};
