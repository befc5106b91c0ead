#pragma once
#include "zepconnector.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>

// The link to a controller reached over TCP: the workstation connects to host:port and both
// directions carry 8-byte packets back to back, without framing. The connect notification
// comes when the connection stands; a lost or refused connection is tried again every
// RetryIntervalMs, and a loss raises the disconnect notification.
class TTCPCon : public TZEPConnector {
    Q_OBJECT
public:
    TTCPCon(const QString& host, quint16 port, TZEPDataLog* dataLog, QObject* parent = nullptr);
    ~TTCPCon() override;

    void Start();
    bool SendPacket(const TZEPPacket& packet) override;

    static constexpr int RetryIntervalMs = 2000;
    // A controller waits for each acknowledgement, so a healthy one never has more than a few
    // packets on the way. Beyond this many the excess is dropped (one data-log line a flood).
    static constexpr int MaxWaitingPackets = 64;
    // Packets handed over in one go before the window gets its turn again.
    static constexpr int SlicePackets = 32;
    // A flood is over when nothing was dropped for this long.
    static constexpr int FloodQuietMs = 2000;

private:
    void Attempt();
    void SocketConnected();
    void SocketDisconnected();
    void SocketError(QAbstractSocket::SocketError error);
    void ReadPackets();
    // Takes what the socket holds into the buffer, keeping at most MaxWaitingPackets.
    void TakeIn();
    QString Address() const;

    QString FHost;
    quint16 FPort;
    QTcpSocket FSocket;
    QTimer FRetryTimer;
    QByteArray FBuffer;
    QString FLastFailure; // a refusal repeated every retry is logged once
    bool FDispatching = false;
    bool FContinueQueued = false;
    qint64 FDroppedBytes = 0; // of the flood going on
    QElapsedTimer FLastDrop;
    bool FStarted = false;
};
