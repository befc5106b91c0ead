#pragma once
#include "link/zeppacket.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>
#include <ostream>

inline void PrintTo(const TZEPPacket& packet, std::ostream* os)
{
    *os << packet.ToLogText().toStdString();
}

// Runs the event loop until the condition holds or the time is up; returns the condition.
inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 3000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// Runs the event loop for the given time.
inline void RunEvents(int ms)
{
    WaitUntil([] { return false; }, ms);
}

#include "db/mydbconnector.h"
#include "link/linkinput.h"
#include "link/zepconnector.h"

#include <QMap>
#include <QSet>
#include <QVariant>

// A link that records what is sent to it.
class TPacketRecorder : public TZEPConnector {
public:
    TPacketRecorder()
        : TZEPConnector(nullptr)
    {
    }
    bool SendPacket(const TZEPPacket& packet) override
    {
        Sent << packet;
        return true;
    }
    QList<TZEPPacket> Sent;
};

// Records the operator's error messages.
class TRecordedMessages : public TOperatorMessages {
public:
    void ShowError(const QString& text) override { Errors << text; }
    QStringList Errors;
};

// A database that records statements and answers queries from a table of canned results.
class TFakeDB : public TMyDBConnector {
public:
    struct TResult {
        QStringList Columns;
        QList<QVariantList> Rows;
    };
    QString Type = QStringLiteral("access");
    bool Connected = true;
    QStringList Statements;           // every Execute/Query, in order
    QMap<QString, TResult> Results;   // by exact statement; unknown queries fail
    QSet<QString> Failing;            // statements that fail with an engine error
    QMap<QString, qint64> RowsChanged; // by exact statement; 1 when not given

    QString GetDBType() const override { return Type; }
    bool Connect() override { return Connected; }
    void Disconnect() override {}
    bool IsConnected() override { return Connected; }
    QStringList TableNames() override { return {}; }
    QStringList IndexNames() override { return {}; }
    bool BeginTransaction(const QString&, int) override { return true; }
    bool CommitTransaction() override { return true; }
    void RollbackTransaction() override {}

protected:
    bool DoExecute(const QString& sql, qint64& rowsChanged) override
    {
        Statements << sql;
        rowsChanged = RowsChanged.value(sql, 1);
        if (Failing.contains(sql)) {
            SetLastError(QStringLiteral("engine says no"));
            return false;
        }
        return true;
    }
    bool DoQuery(const QString& sql, TMyQuery& query) override
    {
        Statements << sql;
        if (!Results.contains(sql)) {
            SetLastError(QStringLiteral("no such table"));
            return false;
        }
        const TResult& result = Results[sql];
        query.SetColumns(result.Columns);
        for (const QVariantList& row : result.Rows)
            for (const QVariant& value : row)
                query.AppendValue(value);
        query.SetOpen();
        return true;
    }
};
