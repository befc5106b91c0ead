#include "common/inifile.h"
#include "db/mymsaccess.h"
#include "support/workstationprocess.h"
#include "zepsim/simtestutil.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

namespace {

enum class TLinkKind { Tcp, Usb };

// Stored mutations of the program folder's demo database, read through a second connection
// that stays open (opening the encrypted file costs far more than the query).
int StoredMutations(const TProgramHome& home, const QString& card)
{
    static std::unique_ptr<TMyMSAccess> reader;
    static QString readerPath;
    const QString path = home.File("data/demo.accdb");
    if (!reader || readerPath != path) {
        reader = std::make_unique<TMyMSAccess>(path);
        readerPath = path;
    }
    TMyMSAccess& db = *reader;
    if (!db.IsConnected() && !db.Connect())
        return -1;
    std::unique_ptr<TMyQuery> q;
    if (!db.Query(QString("SELECT COUNT(*) FROM Mutations WHERE CardNumber = %1").arg(db.Quote(card)), q))
        return -1;
    return TMyQuery::ToInteger(q->Field(0));
}

bool WaitForCount(const TProgramHome& home, const QString& card, int count, int timeoutMs, qint64* elapsed = nullptr)
{
    // The event loop runs meanwhile: it is what hands the commands to the simulator.
    QElapsedTimer timer;
    timer.start();
    const bool found = WaitFor([&] { return StoredMutations(home, card) >= count; }, timeoutMs);
    if (found && elapsed)
        *elapsed = timer.elapsed();
    return found;
}

bool DataLogHas(const TProgramHome& home, const QString& part)
{
    for (const QString& line : home.LogMessages("datalog.log"))
        if (line.contains(part))
            return true;
    return false;
}

class TLiveEvents : public ::testing::TestWithParam<TLinkKind> {};

} // namespace

// The real workstation, logged in by keystrokes, with the simulator as its controller over TCP
// and as a USB device: presented cards are stored and acknowledged; the events made while the
// controller is off the link arrive after it is back, none lost.
TEST_P(TLiveEvents, CardsArriveAndNothingIsLostAcrossAnUnplug)
{
    TXvfbDisplay x;
    ASSERT_TRUE(x.IsRunning()) << x.Error().toStdString();
    TProgramHome home;
    ASSERT_TRUE(TWorkstationProcess::PrepareDemoHome(home));
    const bool usb = GetParam() == TLinkKind::Usb;
    const QString socket = home.File("zep.sock");
    TSimProcess sim(usb ? QStringList{"--hid-socket", socket, "--nodes", "0010"}
                        : QStringList{"--tcp", "127.0.0.1:0", "--nodes", "0010"});
    ASSERT_FALSE(sim.Output.isEmpty());
    TIniFile profile(home.File("profiles/demo.ini"));
    profile.WriteString("zepconnection", "type", usb ? "usb" : "tcp");
    profile.WriteInteger("zepconnection", "port", sim.Port());
    QProcessEnvironment env;
    if (usb)
        env.insert("ZEPCENTRAL_HID_SOCKET", socket);

    TWorkstationProcess program(x, home, env);
    ASSERT_TRUE(program.Login("admin", "admin")) << program.Output().toStdString();
    ASSERT_TRUE(program.WaitForActionLog("Sent ping nodes command"));

    // A card presented at a node is stored (and so acknowledged) at once.
    sim.Command("present 0a0b0c0d 0010 in");
    qint64 latency = -1;
    ASSERT_TRUE(WaitForCount(home, "0a0b0c0d", 1, 20000, &latency))
        << StoredMutations(home, "0a0b0c0d") << "\n"
        << home.LogMessages("datalog.log").mid(std::max<qsizetype>(0, home.LogMessages("datalog.log").size() - 15)).join('\n').toStdString();
    std::printf("[ latency ] %s: presented card stored after %lld ms (first, includes connecting)\n",
                usb ? "usb" : "tcp", static_cast<long long>(latency));
    sim.Command("present 0a0b0c0e 0010 in");
    ASSERT_TRUE(WaitForCount(home, "0a0b0c0e", 1, 20000, &latency));
    std::printf("[ latency ] %s: presented card stored after %lld ms\n", usb ? "usb" : "tcp",
                static_cast<long long>(latency));

    // Off the link: the workstation notices; events made meanwhile wait in the controller.
    sim.Command("unplug");
    if (usb) {
        EXPECT_TRUE(WaitFor([&] { return DataLogHas(home, "USBCon: Connected device is removed"); }, 10000));
    }
    for (const char* card : {"0a0b0c01", "0a0b0c02", "0a0b0c03"})
        sim.Command(QString("present %1 0010 in").arg(card));
    WaitFor([] { return false; }, 500);
    EXPECT_EQ(StoredMutations(home, "0a0b0c01"), 0);
    sim.Command("plug");
    for (const char* card : {"0a0b0c01", "0a0b0c02", "0a0b0c03"})
        EXPECT_TRUE(WaitForCount(home, card, 1, 20000)) << card;
    // Each exactly once: the resends of a controller never double an event.
    sim.Command("drain");
    WaitFor([] { return false; }, 300);
    for (const char* card : {"0a0b0c0d", "0a0b0c0e", "0a0b0c01", "0a0b0c02", "0a0b0c03"})
        EXPECT_EQ(StoredMutations(home, card), 1) << card;
    ASSERT_TRUE(program.Stop());
    EXPECT_EQ(home.LogMessages("actionlog.log").last(), "Application end");
}

INSTANTIATE_TEST_SUITE_P(Links, TLiveEvents, ::testing::Values(TLinkKind::Tcp, TLinkKind::Usb),
                         [](const auto& info) { return info.param == TLinkKind::Usb ? "Usb" : "Tcp"; });
