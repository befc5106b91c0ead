#pragma once
// The simulator as a separate process, and a workstation made of the real link, controller
// model and packet dispatcher that talks to it.
#include "events/eventcontext.h"
#include "events/eventinterfaces.h"
#include "events/packetdispatcher.h"
#include "link/controllerlink.h"
#include "link/linktestutil.h"
#include "link/zepnode.h"
#include "link/zepserver.h"
#include "support/outputlines.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <memory>

// Runs the event loop until the condition holds or the time is up; returns the condition.
// Events are handled as they come, so a round trip costs no polling delay.
inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 15000)
{
    if (condition())
        return true;
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer elapsed;
    elapsed.start();
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition() || elapsed.elapsed() > timeoutMs)
            loop.quit();
    });
    poll.start(1);
    loop.exec();
    return condition();
}

class TSimProcess {
public:
    explicit TSimProcess(const QStringList& arguments)
    {
        FProcess.setProgram(QStringLiteral(ZEP_BUILD_DIR "/zepsim"));
        FProcess.setArguments(arguments);
        CollectOutputLines(FProcess, Output, FOut, Log);
        FProcess.start();
        EXPECT_TRUE(FProcess.waitForStarted(10000));
        EXPECT_TRUE(WaitFor([this] { return !Output.isEmpty() || FProcess.state() == QProcess::NotRunning; }));
    }
    ~TSimProcess()
    {
        Command(QStringLiteral("quit"));
        if (!FProcess.waitForFinished(10000))
            FProcess.kill();
        Log += FProcess.readAllStandardError();
        // A crash, or a sanitizer's report, ends the simulator abnormally.
        EXPECT_EQ(FProcess.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(FProcess.exitCode(), 0);
        if (::testing::Test::HasFailure())
            std::fprintf(stderr, "---- zepsim log ----\n%s\n", Log.right(12000).constData());
    }
    // The port of "tcp HOST:PORT", the first line the simulator writes.
    quint16 Port() const { return Output.isEmpty() ? 0 : quint16(Output.first().section(QLatin1Char(':'), -1).toUInt()); }
    void Command(const QString& line) { FProcess.write((line + QLatin1Char('\n')).toUtf8()); }
    // The lines of "dump WHAT", without the closing line.
    QStringList Dump(const QString& what)
    {
        const qsizetype from = Output.size();
        Command(QStringLiteral("dump ") + what);
        const QString end = QStringLiteral("end ") + what;
        if (!WaitFor([&] { return Output.mid(from).contains(end); }))
            return {QStringLiteral("(no dump)")};
        const QStringList lines = Output.mid(from);
        return lines.mid(0, lines.indexOf(end));
    }

    QStringList Output;
    QByteArray Log;

private:
    QProcess FProcess;
    QByteArray FOut;
};

class TRecordedRows : public TMutationSink {
public:
    std::shared_ptr<const TMutationRow> AddMutationRow(const TMutationRow& row) override
    {
        Rows << row;
        return std::make_shared<TMutationRow>(row);
    }
    // The stored kinds (access events, fire, payments, door contact alerts), not node reports.
    QList<TMutationRow> Events() const
    {
        QList<TMutationRow> events;
        for (const TMutationRow& row : Rows)
            if (row.MutType != 0)
                events << row;
        return events;
    }
    QList<TMutationRow> Rows;
};

// The workstation's side of the link, as the main window wires it.
struct TSimWorkstation {
    explicit TSimWorkstation(std::unique_ptr<TZEPConnector> link)
        : Link(std::move(link))
        , Server(Link.get(), nullptr, nullptr)
    {
        Context.Link = Link.get();
        Context.Server = &Server;
        Context.Nodes = &Nodes;
        Context.Mutations = &Rows;
        Dispatcher = std::make_unique<TPacketDispatcher>(Context);
        Dispatcher->Now = [this] { return Clock; };
        Dispatcher->StartupComplete = [this] { return Started; };
        Link->OnConnect = [this] {
            ++Connects;
            Dispatcher->ControllerConnected();
        };
        Link->OnDisconnect = [this] {
            ++Disconnects;
            Dispatcher->ControllerDisconnected();
        };
        Link->OnPacket = [this](const TZEPPacket& packet) {
            Received << packet;
            Dispatcher->DispatchPacket(packet);
        };
    }
    void Start() { StartControllerLink(*Link); }
    int Count(uint8_t type) const
    {
        int n = 0;
        for (const TZEPPacket& p : Received)
            n += p.Type() == type;
        return n;
    }
    TZEPPacket Last(uint8_t type) const
    {
        for (qsizetype i = Received.size() - 1; i >= 0; --i)
            if (Received[i].Type() == type)
                return Received[i];
        return {};
    }

    std::unique_ptr<TZEPConnector> Link;
    TZEPServer Server;
    TNodeList Nodes;
    TRecordedRows Rows;
    TEventContext Context;
    std::unique_ptr<TPacketDispatcher> Dispatcher;
    QDateTime Clock = QDateTime(QDate(2011, 4, 4), QTime(10, 0, 0)); // a Monday
    bool Started = true;
    QList<TZEPPacket> Received;
    int Connects = 0;
    int Disconnects = 0;
};
