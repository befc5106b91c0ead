#pragma once
#include "zeppacket.h"

#include <QObject>
#include <QString>

#include <functional>

class TZEPDataLog;

// The abstract packet link to the controller. A transport finds the controller, tells its
// owner when it becomes reachable and when it goes away, hands every received packet to
// the owner and sends packets on request. All notifications run on the owner's thread.
class TZEPConnector : public QObject {
    Q_OBJECT
public:
    // dataLog may be null: the link then works without writing its trace.
    explicit TZEPConnector(TZEPDataLog* dataLog, QObject* parent = nullptr);
    ~TZEPConnector() override;

    std::function<void()> OnConnect;                   // the controller became reachable
    std::function<void()> OnDisconnect;                // the controller went away
    std::function<void(const TZEPPacket&)> OnPacket;   // every received packet
    std::function<void(const QString&)> OnError;       // a transport's report of a problem

    // Hands one packet to the controller; true when the transport took it. Nothing waits
    // for an answer and nothing is retried; without a controller the packet is dropped.
    virtual bool SendPacket(const TZEPPacket& packet) = 0;
    bool IsConnected() const { return Connected; }

    void NotifyConnected();
    void NotifyDisconnected();
    // Writes the receive line to the data log, then raises OnPacket.
    void NotifyPacket(const TZEPPacket& packet);

protected:
    // Writes one line to the data log when there is one.
    void LogData(const QString& line) const;
    TZEPDataLog* DataLog() const { return FDataLog; }

private:
    TZEPDataLog* FDataLog;
    bool Connected = false;
};
