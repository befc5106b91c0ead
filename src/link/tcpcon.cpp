#include "tcpcon.h"

#include <QScopeGuard>

TTCPCon::TTCPCon(const QString& host, quint16 port, TZEPDataLog* dataLog, QObject* parent)
    : TZEPConnector(dataLog, parent)
    , FHost(host)
    , FPort(port)
{
    FRetryTimer.setInterval(RetryIntervalMs);
    FRetryTimer.setSingleShot(true);
    connect(&FRetryTimer, &QTimer::timeout, this, &TTCPCon::Attempt);
    connect(&FSocket, &QTcpSocket::connected, this, &TTCPCon::SocketConnected);
    connect(&FSocket, &QTcpSocket::disconnected, this, &TTCPCon::SocketDisconnected);
    connect(&FSocket, &QTcpSocket::errorOccurred, this, &TTCPCon::SocketError);
    connect(&FSocket, &QTcpSocket::readyRead, this, &TTCPCon::ReadPackets);
    LogData(QStringLiteral("TCPCon: Created"));
}

TTCPCon::~TTCPCon()
{
    FRetryTimer.stop();
    FSocket.disconnect(this); // no notifications while going away
    FSocket.abort();
    LogData(QStringLiteral("TCPCon: Destroyed"));
}

QString TTCPCon::Address() const
{
    return FHost + QLatin1Char(':') + QString::number(FPort);
}

void TTCPCon::Start()
{
    if (FStarted)
        return;
    FStarted = true;
    NotifyDisconnected();
    Attempt();
    LogData(QStringLiteral("TCPCon: Started"));
}

void TTCPCon::Attempt()
{
    if (FSocket.state() != QAbstractSocket::UnconnectedState)
        return;
    FBuffer.clear();
    FSocket.connectToHost(FHost, FPort);
}

void TTCPCon::SocketConnected()
{
    FLastFailure.clear();
    FSocket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    LogData(QStringLiteral("TCPCon: Connected to ") + Address());
    NotifyConnected();
}

void TTCPCon::SocketDisconnected()
{
    LogData(QStringLiteral("TCPCon: Connection to ") + Address() + QStringLiteral(" lost"));
    FBuffer.clear();
    if (IsConnected())
        NotifyDisconnected();
    FRetryTimer.start();
}

void TTCPCon::SocketError(QAbstractSocket::SocketError error)
{
    if (error == QAbstractSocket::RemoteHostClosedError)
        return; // followed by disconnected
    if (FSocket.state() == QAbstractSocket::ConnectedState)
        return; // a write or read error; the loss itself comes with disconnected
    const QString failure = FSocket.errorString();
    if (failure != FLastFailure)
        LogData(QStringLiteral("TCPCon: Cannot connect to ") + Address() + QStringLiteral(": ") + failure);
    FLastFailure = failure;
    if (IsConnected())
        NotifyDisconnected();
    FRetryTimer.start();
}

void TTCPCon::ReadPackets()
{
    // A handler that lets the event loop run (a short delay) does not get the next packet
    // inside itself, and the socket does not signal again for data that came meanwhile: the
    // outer loop picks it up afterwards and hands it over in order.
    if (FDispatching)
        return;
    FDispatching = true;
    const auto done = qScopeGuard([this] { FDispatching = false; });
    for (;;) {
        FBuffer += FSocket.readAll();
        if (FBuffer.size() < 8)
            break;
        const TZEPPacket packet = TZEPPacket::FromBytes(FBuffer.constData(), 8);
        FBuffer.remove(0, 8);
        NotifyPacket(packet);
    }
}

bool TTCPCon::SendPacket(const TZEPPacket& packet)
{
    if (FSocket.state() != QAbstractSocket::ConnectedState)
        return false;
    const QByteArray bytes = packet.ToByteArray();
    if (FSocket.write(bytes) != bytes.size()) {
        LogData(QStringLiteral("TCPCon: Write error: ") + FSocket.errorString());
        return false;
    }
    FSocket.flush();
    LogData(QStringLiteral("TCPCon: Sent packet: ") + packet.ToLogText());
    return true;
}
