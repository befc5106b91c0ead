// The workstation without windows (zepstation) killed with SIGKILL at random moments of a
// simulator's bursts and started again, many times, on either engine: right after a packet reached
// it, right after an event's second packet, and during a journal replay (the database locked by
// another writer, or on the server engine the database server killed in the same burst). At the
// end every event the controller saw acknowledged is stored exactly once and the database is
// intact. ZEP_CRASH_KILLS sets the number of kills (bench/crash-kills runs a long series),
// ZEP_CRASH_SEED repeats a series.
#include "common/zepprofile.h"
#include "db/databasebackup.h"
#include "db/dbfixture.h"
#include "db/dbschema.h"
#include "support/mariadbserver.h"
#include "support/stationprocess.h"
#include "zepsim/simtestutil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>

#include <csignal>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The link between the workstation and the simulator, passed on by the test packet by packet, so
// that a kill can be aimed at a moment of the exchange: right after a packet reached the
// workstation. Either side going away takes the other down, as a broken link would.
class TLinkTap : public QObject {
public:
    explicit TLinkTap(quint16 controllerPort)
        : FControllerPort(controllerPort)
    {
        FServer.listen(QHostAddress::LocalHost, 0);
        connect(&FServer, &QTcpServer::newConnection, this, &TLinkTap::Accept);
    }
    ~TLinkTap() override { Drop(); }
    quint16 Port() const { return FServer.serverPort(); }

    // Called after each packet of the controller was handed to the workstation.
    std::function<void(const TZEPPacket&)> OnPacket;
    // True when the workstation sent something the tap has not passed on yet (inside OnPacket:
    // an answer to that packet).
    bool AnswerWaiting() const
    {
        int bytes = 0;
        return FStation && (FStation->bytesAvailable() > 0
                            || (::ioctl(int(FStation->socketDescriptor()), FIONREAD, &bytes) == 0 && bytes > 0));
    }

private:
    void Accept()
    {
        while (QTcpSocket* station = FServer.nextPendingConnection()) {
            Drop();
            auto* controller = new QTcpSocket(this);
            controller->connectToHost(QHostAddress::LocalHost, FControllerPort);
            if (!controller->waitForConnected(5000)) {
                station->abort();
                station->deleteLater();
                controller->deleteLater();
                continue;
            }
            FStation = station;
            FController = controller;
            connect(station, &QTcpSocket::readyRead, this, [this, station] {
                if (station == FStation)
                    PassAnswers();
            });
            connect(controller, &QTcpSocket::readyRead, this, [this, controller] {
                if (controller == FController)
                    Pass();
            });
            for (QTcpSocket* side : {station, controller})
                connect(side, &QTcpSocket::disconnected, this, [this, side] {
                    if (side == FStation || side == FController)
                        Drop();
                });
        }
    }
    void Pass()
    {
        FPending += FController->readAll();
        while (FPending.size() >= 8 && FStation) {
            const QByteArray packet = FPending.left(8);
            FPending.remove(0, 8);
            FStation->write(packet);
            FStation->flush();
            if (OnPacket)
                OnPacket(TZEPPacket::FromBytes(packet.constData(), 8));
        }
    }
    void PassAnswers()
    {
        FController->write(FStation->readAll());
        FController->flush();
    }
    void Drop()
    {
        for (QTcpSocket* side : {FStation, FController}) {
            if (!side)
                continue;
            side->disconnect(this);
            side->abort();
            side->deleteLater();
        }
        FStation = FController = nullptr;
        FPending.clear();
    }

    QTcpServer FServer;
    quint16 FControllerPort;
    QTcpSocket* FStation = nullptr;
    QTcpSocket* FController = nullptr;
    QByteArray FPending;
};

// The lines of a log file that contain a text, reading only what was added since last time.
class TLogTail {
public:
    explicit TLogTail(const QString& path)
        : FPath(path)
    {
    }
    QStringList Lines(const QString& part)
    {
        QFile file(FPath);
        if (file.open(QIODevice::ReadOnly) && file.size() > FOffset && file.seek(FOffset)) {
            FPartial += file.readAll();
            FOffset = file.pos();
            const qsizetype end = FPartial.lastIndexOf('\n') + 1;
            FLines += QString::fromUtf8(FPartial.left(end)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            FPartial.remove(0, end);
        }
        return FLines.filter(part);
    }

private:
    QString FPath;
    qint64 FOffset = 0;
    QByteArray FPartial;
    QStringList FLines;
};

enum class TKill { AnyPacket, SecondPacket, Replay };
constexpr int KillKinds = 3;
// Half the kills aim at the moments around an event's second packet.
constexpr TKill KillOrder[] = {TKill::SecondPacket, TKill::AnyPacket, TKill::SecondPacket, TKill::Replay};

class CrashTest : public ::testing::TestWithParam<TEngine> {
protected:
    void SetUp() override
    {
        Seed = qEnvironmentVariableIsSet("ZEP_CRASH_SEED") ? quint32(qEnvironmentVariableIntValue("ZEP_CRASH_SEED"))
                                                           : QRandomGenerator::global()->generate();
        Random.seed(Seed);
        Kills = qEnvironmentVariableIsSet("ZEP_CRASH_KILLS") ? qEnvironmentVariableIntValue("ZEP_CRASH_KILLS") : 24;
        std::printf("[ figures ] seed %u, %d kills\n", Seed, Kills);

        // The controller grants its cards at a node that keeps attendance and time attendance.
        Sim = std::make_unique<TSimProcess>(QStringList{"--tcp", "127.0.0.1:0", "--nodes", "00c1", "--quiet"});
        ASSERT_NE(Sim->Port(), 0);
        Sim->Command("node option 00c1 3 1");
        Sim->Command("rule 1 1 1 0");
        for (int card = 1; card <= 8; ++card)
            Sim->Command(QStringLiteral("card add c0ffee%1 1").arg(card, 2, 10, QLatin1Char('0')));
        Tap = std::make_unique<TLinkTap>(Sim->Port());

        TZEPProfile profile({});
        profile.LinkType = "tcp";
        profile.LinkHost = "127.0.0.1";
        profile.LinkPort = Tap->Port();
        if (GetParam() == TEngine::MySQL) {
            TMariaDBServer& server = TMariaDBServer::Instance();
            ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
            const TMySQLSettings settings = server.Settings(server.CreateDatabase());
            profile.DBType = "mysql";
            profile.DBHost = settings.Host;
            profile.DBPort = settings.Port;
            profile.DBUsername = settings.User;
            profile.DBPassword = settings.Password;
            profile.DBFilename = settings.Database;
            Station = std::make_unique<TStationProcess>("crash", profile);
            Db = std::make_unique<TMyMySQL>(settings);
        } else {
            profile.DBType = "access";
            profile.DBFilename = "data/main.accdb";
            Station = std::make_unique<TStationProcess>("crash", profile);
            QString error;
            ASSERT_TRUE(TMyMSAccess::CreateDatabaseFile(Station->File("data/main.accdb"), error)) << error.toStdString();
            Db = std::make_unique<TMyMSAccess>(Station->File("data/main.accdb"));
        }
        ASSERT_TRUE(Db->Connect()) << Db->GetLastError().toStdString();
        QString error;
        ASSERT_TRUE(CreateSchema(*Db, error)) << error.toStdString();
        ASSERT_TRUE(Db->Execute("INSERT INTO Node (NGID, NodeNumber, NodeName, Deleted, NodeOption1, NodeOption3, "
                                "NodeOption10) VALUES(1, \"00c1\", \"Gate\", 0, 2, 16, 1)"));

        // Each packet of the controller counts; an armed kill goes off after its packet.
        Tap->OnPacket = [this](const TZEPPacket& packet) {
            const bool second = packet.Type() == 0x3F;
            SecondPackets += second;
            if (!second)
                LastFirst = packet;
            if (KillAfter <= 0 || (KillOnSecond && !second) || --KillAfter > 0)
                return;
            if (KillOnSecond)
                KillOnceDurable(MessageBytes(LastFirst, packet));
            else
                KillAfterUs(KillDelayUs);
        };
    }
    void TearDown() override
    {
        if (Tap)
            Tap->OnPacket = nullptr;
        Station.reset();
        Tap.reset();
        Sim.reset();
    }

    // The test's own connection, opened when needed.
    TMyDBConnector& Reader()
    {
        if (!Db->IsConnected())
            Db->Connect();
        return *Db;
    }
    int Stored() { return Reader().IsConnected() ? TMyQuery::ToInteger(DbScalar(*Db, "SELECT COUNT(*) FROM Mutations")) : -1; }
    // SIGKILL. The embedded database is left with no connection open, as at a site: the next
    // one to open it recovers from its write-ahead log whatever the killed process had written.
    void Crash(qint64 pid)
    {
        if (GetParam() == TEngine::Access)
            Db->Disconnect();
        ::kill(pid_t(pid), SIGKILL);
    }
    int Pending()
    {
        const QStringList state = Sim->Dump("state").filter(" pending ");
        return state.isEmpty() ? -1 : state.first().section(QLatin1Char(' '), -1).toInt();
    }
    // Events enough for the next kill wait in the controller: a burst a day, a minute apart, so
    // that no two events of the whole test are alike.
    void TopUp()
    {
        if (Pending() >= 400)
            return;
        Sim->Command(QStringLiteral("clock %1 06:00").arg(QDate(2030, 1, 1).addDays(Pushed / Burst).toString(Qt::ISODate)));
        Sim->Command(QStringLiteral("burst %1 00c1 60").arg(Burst));
        Pushed += Burst;
    }
    void Arm(bool onSecond, int after, int delayUs = 0)
    {
        KillOnSecond = onSecond;
        KillDelayUs = delayUs;
        KillAfter = after;
    }
    void KillAfterUs(int delayUs)
    {
        if (delayUs > 0)
            ::usleep(useconds_t(delayUs));
        Crash(Station->Pid());
    }
    // The process's state letter and, while it waits in a system call, that call's number.
    static char State(qint64 pid, long& call)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        QFile syscall(QStringLiteral("/proc/%1/syscall").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return 'X';
        const QByteArray line = stat.readAll();
        bool number = false;
        call = syscall.open(QIODevice::ReadOnly) ? syscall.readAll().split(' ').value(0).toLong(&number) : -1;
        if (!number)
            call = -1;
        return line.mid(line.lastIndexOf(')') + 2, 1).at(0);
    }
    // Stops the process; true when it is syncing a file instead: it has written what it syncs
    // (a commit, a journal line), which a crash of the process alone does not undo.
    static bool StopOrSyncing(qint64 pid)
    {
        ::kill(pid_t(pid), SIGSTOP);
        for (;;) {
            long call = -1;
            const char state = State(pid, call);
            if (state == 'D' && (call == SYS_fdatasync || call == SYS_fsync))
                return true;
            if (state == 'T' || state == 't' || state == 'Z' || state == 'X')
                return false;
            ::usleep(5);
        }
    }
    // The event is in the database or in the journal.
    bool Durable(const QByteArray& message)
    {
        const QString hex = QString::fromLatin1(message.toHex());
        if (TMyQuery::ToInteger(DbScalar(Reader(), QStringLiteral("SELECT COUNT(*) FROM LastEvents WHERE Packets = \"%1\"").arg(hex))) > 0)
            return true;
        QFile journal(Station->File("data/crash.journal"));
        return journal.open(QIODevice::ReadOnly) && journal.readAll().contains(hex.toLatin1());
    }
    // After an event's second packet: the workstation is stopped again and again, a few
    // microseconds of its time apart, until it syncs or the event is durable, and then killed: in
    // the window between the event made durable and its acknowledgement, unless that has left.
    void KillOnceDurable(const QByteArray& message)
    {
        const qint64 pid = Station->Pid();
        for (int step = 0; step < 2000; ++step) {
            ::usleep(useconds_t(Random.bounded(50)));
            if (StopOrSyncing(pid) || Durable(message)) {
                InWindow += !Tap->AnswerWaiting();
                break;
            }
            ::kill(pid_t(pid), SIGCONT);
        }
        Crash(pid);
    }
    // The station's data log of this run set aside, so that the next run starts a new one.
    void SetLogAside(int run)
    {
        QFile::rename(Station->File("datalog.log"), Station->File(QStringLiteral("datalog.%1.log").arg(run, 4, 10, QLatin1Char('0'))));
    }
    int LogLines(const QString& part) const
    {
        int found = 0;
        const QDir home(Station->File("."));
        for (const QString& name : home.entryList({"datalog*.log"})) {
            QFile file(home.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                found += int(file.readAll().count(part.toUtf8()));
        }
        return found;
    }
    // The database takes no event for a while; once it does again, the workstation is killed
    // while it replays what waited in its journal.
    void KillDuringReplay(int waiting)
    {
        TMariaDBServer& server = TMariaDBServer::Instance();
        const bool serverEngine = GetParam() == TEngine::MySQL;
        if (serverEngine) {
            server.Kill();
            ++ServerKills;
        } else {
            ASSERT_TRUE(Reader().BeginTransaction("crash test", 5000)) << Db->GetLastError().toStdString();
        }
        const int from = SecondPackets;
        ASSERT_TRUE(WaitFor([&] { return SecondPackets >= from + waiting; }, 60000)) << SecondPackets - from;
        if (serverEngine) {
            ASSERT_TRUE(server.Start()) << server.Error().toStdString();
            Db->Disconnect();
            ASSERT_TRUE(Db->Connect()) << Db->GetLastError().toStdString();
        } else {
            Db->RollbackTransaction();
        }
        // After one or two slices, or once the journal is empty if it held no more.
        TLogTail log(Station->File("datalog.log"));
        const qsizetype slices = 1 + Random.bounded(2);
        ASSERT_TRUE(WaitFor([&] {
            const QStringList replayed = log.Lines("Event journal: ");
            return replayed.size() >= slices || !replayed.filter(", 0 waiting").isEmpty();
        }, 60000));
        Crash(Station->Pid());
    }

    quint32 Seed = 0;
    QRandomGenerator Random;
    int Kills = 0;
    static constexpr int Burst = 800;
    int Pushed = 0;
    int ServerKills = 0;
    std::unique_ptr<TSimProcess> Sim;
    std::unique_ptr<TLinkTap> Tap;
    std::unique_ptr<TStationProcess> Station;
    std::unique_ptr<TMyDBConnector> Db;
    int SecondPackets = 0;
    TZEPPacket LastFirst;
    int InWindow = 0; // kills between an event made durable and its acknowledgement
    int KillAfter = 0;
    bool KillOnSecond = false;
    int KillDelayUs = 0;
};

} // namespace

TEST_P(CrashTest, AcknowledgedEventsAreStoredOnceWhateverTheKills)
{
    QElapsedTimer clock;
    clock.start();
    int byKind[KillKinds] = {};
    for (int run = 0; run < Kills; ++run) {
        TopUp();
        ASSERT_TRUE(Station->Start());
        ASSERT_TRUE(Station->Ready()) << "run " << run;
        const TKill kind = KillOrder[run % std::size(KillOrder)];
        ++byKind[int(kind)];
        switch (kind) {
        case TKill::AnyPacket: // anywhere in the exchange
            Arm(false, 1 + int(Random.bounded(400)), int(Random.bounded(3000)));
            break;
        case TKill::SecondPacket: // once the event is durable, mostly before its acknowledgement
            Arm(true, 1 + int(Random.bounded(150)));
            break;
        case TKill::Replay:
            ASSERT_NO_FATAL_FAILURE(KillDuringReplay(100 + int(Random.bounded(300))));
            break;
        }
        ASSERT_TRUE(WaitFor([&] { return !Station->Running(); }, 120000)) << "run " << run;
        EXPECT_TRUE(Station->EndedBySignal()) << "run " << run << ": " << Station->Output.join('\n').toStdString();
        KillAfter = 0;
        Station->Kill();
        SetLogAside(run);
    }

    // The last run takes everything the controller still holds and the journal still keeps.
    ASSERT_TRUE(Station->Start());
    ASSERT_TRUE(Station->Ready());
    Sim->Command("drain");
    Sim->Command("echo drained");
    ASSERT_TRUE(WaitFor([&] { return Sim->Output.contains("drained"); }, 300000)) << Pending();
    ASSERT_TRUE(WaitFor([&] { return Stored() >= Pushed; }, 300000)) << Stored() << " of " << Pushed;
    EXPECT_TRUE(Station->Stop());
    SetLogAside(Kills);

    EXPECT_EQ(Pending(), 0);
    EXPECT_EQ(Stored(), Pushed);
    EXPECT_GT(InWindow, 0) << "no kill fell between an event made durable and its acknowledgement";
    const int twice = TMyQuery::ToInteger(DbScalar(Reader(), "SELECT COUNT(*) FROM (SELECT CardNumber FROM Mutations GROUP BY "
                                                        "CardNumber, MutDate, MutDirection HAVING COUNT(*) > 1) AS Twice"));
    EXPECT_EQ(twice, 0);
    QString integrity;
    if (GetParam() == TEngine::MySQL) {
        std::unique_ptr<TMyQuery> check;
        ASSERT_TRUE(Db->Query("CHECK TABLE Mutations, EventKeys, LastEvents, Attendance, TimeAttendance", check))
            << Db->GetLastError().toStdString();
        for (check->First(); !check->Eof(); check->Next())
            if (check->FieldAsString("Msg_type") == "status")
                integrity += check->FieldAsString("Table") + ": " + check->FieldAsString("Msg_text") + "; ";
        EXPECT_EQ(integrity.count(": OK;"), 5) << integrity.toStdString();
    } else {
        Db->Disconnect();
        const TDatabaseBackup::TCheck check = TDatabaseBackup::Check(Station->File("data/main.accdb"), TMyMSAccess::DatabasePassword);
        EXPECT_EQ(check.Verdict, TDatabaseBackup::TVerdict::Usable) << check.Detail.toStdString();
        integrity = check.Verdict == TDatabaseBackup::TVerdict::Usable ? QStringLiteral("integrity_check ok") : check.Detail;
        ASSERT_TRUE(Db->Connect());
    }
    std::printf("[ figures ] %s: %d kills (%d after any packet, %d after a second packet, %d in a replay; %d of the database "
                "server; %d between an event made durable and its acknowledgement) in %.0f s; %d events acknowledged, %d stored, %d stored twice; %d resends recognised; %s\n",
                GetParam() == TEngine::MySQL ? "MariaDB" : "embedded", Kills, byKind[0], byKind[1], byKind[2], ServerKills,
                InWindow, clock.elapsed() / 1000.0, Pushed - Pending(), Stored(), twice,
                LogLines("sent again after a restart"), qPrintable(integrity));
}

INSTANTIATE_TEST_SUITE_P(Engines, CrashTest, ::testing::Values(TEngine::Access, TEngine::MySQL),
                         [](const auto& info) { return info.param == TEngine::MySQL ? "MariaDB" : "Embedded"; });
