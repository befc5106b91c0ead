/*
 * Runs a private MariaDB server for the tests, one per process, built on the first call to
 * Instance. The constructor makes a temporary folder, picks a free loopback port, installs a data
 * directory, launches mariadbd, waits until it answers a ping, then connects as root over the Unix
 * socket and creates the test user. Two pieces of state tie the methods together: FAdmin, the root
 * connection, and FPid, the server process. Stop and Kill close the connection and reap the
 * process, and Admin reconnects on demand while the server runs. Tests take a fresh database from
 * CreateDatabase and the TCP connection details from Settings.
 */
#include "mariadbserver.h"

#include <mysql.h>

#include <QByteArray>
#include <QDir>
#include <QStringList>

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <thread>
#include <vector>

namespace {

// Root is true only when running as root and a mysql user exists; otherwise children keep the
// current user.
struct TAccount {
    bool Root = false;
    uid_t Uid = 0;
    gid_t Gid = 0;
};

// Running as root (CI), the server runs as user mysql; otherwise as the current user.
TAccount ServerAccount()
{
    TAccount account;
    if (geteuid() != 0)
        return account;
    if (const passwd* pw = getpwnam("mysql")) {
        account.Root = true;
        account.Uid = pw->pw_uid;
        account.Gid = pw->pw_gid;
    }
    return account;
}

// Starts a program with its output in a log file; in the child, drops to the server account and
// asks to be killed when the test process dies, so no server outlives a crashed test.
pid_t Spawn(const QStringList& args, const QString& logFile)
{
    // argv points into storage, which must stay alive until execvp; the child runs execvp from
    // this same frame, so it does.
    std::vector<QByteArray> storage;
    for (const QString& a : args)
        storage.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const QByteArray log = logFile.toLocal8Bit();
    const TAccount account = ServerAccount();
    // The parent returns here with the child's pid, or -1 when fork failed.
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    // Opened in the child, so only it gets stdout and stderr redirected; if the log cannot be
    // opened the child keeps the inherited outputs.
    const int fd = open(log.constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd >= 0) {
        dup2(fd, 1);
        dup2(fd, 2);
        close(fd);
    }
    if (account.Root) {
        // Groups and gid must change before setuid, after which the process can no longer change
        // them; exit 126 marks this step failing, 127 a failed exec.
        if (setgroups(0, nullptr) != 0 || setgid(account.Gid) != 0 || setuid(account.Uid) != 0)
            _exit(126);
    }
    // Set after the credentials change, since changing the uid or gid clears the parent-death
    // signal.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    execvp(argv[0], argv.data());
    _exit(127);
}

// Returns the child's exit code, or -1 when it could not be started or ended by a signal.
int RunToEnd(const QStringList& args, const QString& logFile)
{
    const pid_t pid = Spawn(args, logFile);
    if (pid < 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Binding port 0 on loopback lets the kernel pick a free port, read back with getsockname; returns
// 0 when either call fails.
int FreePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0
        && getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

} // namespace

TMariaDBServer& TMariaDBServer::Instance()
{
    static TMariaDBServer server;
    return server;
}

TMariaDBServer::TMariaDBServer()
{
    // mkdtemp replaces the XXXXXX in place, so pattern then holds the new folder's path.
    QByteArray pattern = QDir::tempPath().toLocal8Bit() + "/zep-mariadb-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        FError = QStringLiteral("cannot make a temporary folder");
        return;
    }
    FDir = QString::fromLocal8Bit(pattern);
    // Temporary files of its own: servers of tests running side by side must not share /tmp names.
    const QByteArray tmp = pattern + "/tmp";
    // Under root both folders are handed to the mysql user, who must write data and temporary
    // files in them.
    const TAccount account = ServerAccount();
    if (mkdir(tmp.constData(), 0700) != 0
        || (account.Root && (chown(pattern.constData(), account.Uid, account.Gid) != 0
                             || chown(tmp.constData(), account.Uid, account.Gid) != 0))) {
        FError = QStringLiteral("cannot prepare the temporary folder for the server");
        return;
    }
    FPort = FreePort();
    if (Install() && Start()) {
        const QString password = Password();
        // mysql_real_escape_string needs room for twice the input plus a terminator and returns
        // the escaped length, to which the buffer is cut; it uses the FAdmin connection Start
        // opened.
        QByteArray escaped(password.toUtf8().size() * 2 + 1, '\0');
        const QByteArray raw = password.toUtf8();
        escaped.resize(int(mysql_real_escape_string(FAdmin, escaped.data(), raw.constData(), raw.size())));
        // The GRANT runs only if CREATE USER succeeded; a failure leaves its reason in FError.
        Admin(QStringLiteral("CREATE USER '%1'@'%' IDENTIFIED BY '%2'").arg(User(), QString::fromUtf8(escaped)))
            && Admin(QStringLiteral("GRANT ALL PRIVILEGES ON *.* TO '%1'@'%'").arg(User()));
    }
}

TMariaDBServer::~TMariaDBServer()
{
    Stop();
    if (!FDir.isEmpty())
        QDir(FDir).removeRecursively();
}

bool TMariaDBServer::Install()
{
    QStringList args = {QStringLiteral("mariadb-install-db"), QStringLiteral("--no-defaults"),
                        QStringLiteral("--datadir=") + FDir + QStringLiteral("/data"),
                        QStringLiteral("--tmpdir=") + FDir + QStringLiteral("/tmp"),
                        QStringLiteral("--auth-root-authentication-method=normal"), QStringLiteral("--skip-test-db")};
    if (ServerAccount().Root)
        args << QStringLiteral("--user=mysql");
    // Spawn's codes 126 and 127 also count as a failed install.
    if (RunToEnd(args, FDir + QStringLiteral("/install.log")) != 0) {
        FError = QStringLiteral("mariadb-install-db failed, see ") + FDir + QStringLiteral("/install.log");
        return false;
    }
    return true;
}

bool TMariaDBServer::Launch()
{
    QStringList args = {QStringLiteral("mariadbd"),
                        QStringLiteral("--no-defaults"),
                        QStringLiteral("--datadir=") + FDir + QStringLiteral("/data"),
                        QStringLiteral("--tmpdir=") + FDir + QStringLiteral("/tmp"),
                        QStringLiteral("--socket=") + Socket(),
                        QStringLiteral("--port=%1").arg(FPort),
                        QStringLiteral("--bind-address=127.0.0.1"),
                        QStringLiteral("--skip-log-bin"),
                        QStringLiteral("--skip-name-resolve"),
                        QStringLiteral("--pid-file=") + FDir + QStringLiteral("/mariadbd.pid"),
                        QStringLiteral("--log-error=") + FDir + QStringLiteral("/server.log"),
                        QStringLiteral("--character-set-server=utf8mb4"),
                        QStringLiteral("--collation-server=utf8mb4_general_ci"),
                        // Test data need not survive a power cut.
                        QStringLiteral("--innodb-flush-log-at-trx-commit=2"),
                        QStringLiteral("--innodb-doublewrite=0"),
                        QStringLiteral("--innodb-file-per-table=0"),
                        QStringLiteral("--innodb-flush-method=nosync"),
                        QStringLiteral("--innodb-buffer-pool-size=32M")};
    if (ServerAccount().Root)
        args << QStringLiteral("--user=mysql");
    // Launch does not wait for the server; Start follows it with WaitForPing.
    const pid_t pid = Spawn(args, FDir + QStringLiteral("/server.out"));
    // Only a failed fork shows here; a failed exec shows later as the child exiting, which
    // WaitForPing catches.
    if (pid <= 0) {
        FError = QStringLiteral("cannot start mariadbd");
        return false;
    }
    FPid = pid;
    return true;
}

// Every 50 ms it first reaps the server if it has already exited, then pings over the socket with
// a separate mariadb-admin process.
bool TMariaDBServer::WaitForPing(int seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        if (waitpid(pid_t(FPid), &status, WNOHANG) == pid_t(FPid)) {
            FPid = 0;
            FError = QStringLiteral("mariadbd ended at start, see ") + FDir + QStringLiteral("/server.log");
            return false;
        }
        if (RunToEnd({QStringLiteral("mariadb-admin"), QStringLiteral("--no-defaults"), QStringLiteral("--socket=") + Socket(),
                      QStringLiteral("--user=root"), QStringLiteral("ping")},
                     FDir + QStringLiteral("/ping.log"))
            == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    FError = QStringLiteral("mariadbd did not answer, see ") + FDir + QStringLiteral("/server.log");
    return false;
}

bool TMariaDBServer::Start()
{
    // With a server already running, Start does nothing.
    if (FPid > 0)
        return true;
    if (!Launch())
        return false;
    // A server that started but could not be pinged or reached as root is shut down again, leaving
    // FPid at 0.
    if (!WaitForPing(60) || !AdminConnect()) {
        Stop();
        return false;
    }
    return true;
}

// Asks for a clean shutdown, then waits up to 600 × 50 ms = 30 s before killing; returns true in
// every case.
bool TMariaDBServer::Stop()
{
    AdminClose();
    if (FPid <= 0)
        return true;
    RunToEnd({QStringLiteral("mariadb-admin"), QStringLiteral("--no-defaults"), QStringLiteral("--socket=") + Socket(),
              QStringLiteral("--user=root"), QStringLiteral("shutdown")},
             FDir + QStringLiteral("/shutdown.log"));
    int status = 0;
    for (int i = 0; i < 600; ++i) {
        if (waitpid(pid_t(FPid), &status, WNOHANG) == pid_t(FPid)) {
            FPid = 0;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The blocking waitpid after SIGKILL reaps the process so no zombie stays.
    kill(pid_t(FPid), SIGKILL);
    waitpid(pid_t(FPid), &status, 0);
    FPid = 0;
    return true;
}

// Ends the server at once, without a shutdown request, and reaps it.
void TMariaDBServer::Kill()
{
    AdminClose();
    if (FPid <= 0)
        return;
    kill(pid_t(FPid), SIGKILL);
    int status = 0;
    waitpid(pid_t(FPid), &status, 0);
    FPid = 0;
}

// Root over the Unix socket with an empty password; on failure the reason goes to FError and
// FAdmin is left null.
bool TMariaDBServer::AdminConnect()
{
    AdminClose();
    FAdmin = mysql_init(nullptr);
    const QByteArray socket = Socket().toLocal8Bit();
    if (!mysql_real_connect(FAdmin, nullptr, "root", "", nullptr, 0, socket.constData(), 0)) {
        FError = QString::fromUtf8(mysql_error(FAdmin));
        AdminClose();
        return false;
    }
    return true;
}

void TMariaDBServer::AdminClose()
{
    if (FAdmin) {
        mysql_close(FAdmin);
        FAdmin = nullptr;
    }
}

// Reconnects when the admin connection is closed but the server runs; any result set is fetched
// and freed, since the client library needs that before the next query on the connection.
bool TMariaDBServer::Admin(const QString& sql)
{
    if (!FAdmin && (FPid <= 0 || !AdminConnect()))
        return false;
    const QByteArray text = sql.toUtf8();
    if (mysql_real_query(FAdmin, text.constData(), static_cast<unsigned long>(text.size())) != 0) {
        FError = QString::fromUtf8(mysql_error(FAdmin));
        return false;
    }
    if (MYSQL_RES* result = mysql_store_result(FAdmin))
        mysql_free_result(result);
    return true;
}

// Unlike Admin it never opens a connection; returns true only if at least one session of the test
// user was found and a kill was sent.
bool TMariaDBServer::KillUserConnections()
{
    if (!FAdmin)
        return false;
    const QByteArray query = QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST WHERE USER = '%1'").arg(User()).toUtf8();
    if (mysql_real_query(FAdmin, query.constData(), static_cast<unsigned long>(query.size())) != 0)
        return false;
    QStringList ids;
    if (MYSQL_RES* result = mysql_store_result(FAdmin)) {
        while (MYSQL_ROW row = mysql_fetch_row(result))
            ids << QString::fromLatin1(row[0]);
        mysql_free_result(result);
    }
    for (const QString& id : ids)
        Admin(QStringLiteral("KILL CONNECTION ") + id);
    return !ids.isEmpty();
}

// Numbered per server, zeptest1, zeptest2 and so on, so each call gets a database no earlier test
// used; an empty name means creation failed.
QString TMariaDBServer::CreateDatabase()
{
    const QString name = QStringLiteral("zeptest%1").arg(++FDatabases);
    if (!Admin(QStringLiteral("CREATE DATABASE %1 CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci").arg(name)))
        return {};
    return name;
}

// Tests connect over TCP to the loopback port as the test user, not as root over the socket, with
// a 3-second connect timeout.
TMySQLSettings TMariaDBServer::Settings(const QString& database) const
{
    TMySQLSettings settings;
    settings.Host = QStringLiteral("127.0.0.1");
    settings.Port = FPort;
    settings.User = User();
    settings.Password = Password();
    settings.Database = database;
    settings.ConnectTimeoutSeconds = 3;
    return settings;
}
