#pragma once
#include "zepconnector.h"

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

private:
    void Attempt();
    void SocketConnected();
    void SocketDisconnected();
    void SocketError(QAbstractSocket::SocketError error);
    void ReadPackets();
    QString Address() const;

    QString FHost;
    quint16 FPort;
    QTcpSocket FSocket;
    QTimer FRetryTimer;
    QByteArray FBuffer;
    QString FLastFailure; // a refusal repeated every retry is logged once
    bool FDispatching = false;
    bool FStarted = false;
};
