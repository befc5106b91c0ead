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
    FContinueQueued = false;
    TakeIn();
    for (int handed = 0; FBuffer.size() >= 8; ++handed) {
        if (handed == SlicePackets) {
            // A backlog goes on after the window had its turn (repaint, input).
            if (!FContinueQueued) {
                FContinueQueued = true;
                QTimer::singleShot(0, this, &TTCPCon::ReadPackets);
            }
            return;
        }
        const TZEPPacket packet = TZEPPacket::FromBytes(FBuffer.constData(), 8);
        FBuffer.remove(0, 8);
        NotifyPacket(packet);
        TakeIn();
    }
}

void TTCPCon::TakeIn()
{
    FBuffer += FSocket.readAll();
    const qsizetype whole = FBuffer.size() / 8 * 8;
    const qsizetype limit = qsizetype(MaxWaitingPackets) * 8;
    // A flood is over once nothing was dropped for a while: its total goes to the data log.
    if (FDroppedBytes > 0 && FLastDrop.elapsed() > FloodQuietMs) {
        LogData(QStringLiteral("TCPCon: Flood over, %1 packets dropped in all").arg(FDroppedBytes / 8));
        FDroppedBytes = 0;
    }
    if (whole <= limit)
        return;
    // The newest whole packets go; the part of a packet at the end stays, so the stream keeps
    // its 8-byte rhythm.
    if (FDroppedBytes == 0)
        LogData(QStringLiteral("TCPCon: More than %1 packets waiting, the excess is dropped").arg(MaxWaitingPackets));
    FDroppedBytes += whole - limit;
    FLastDrop.start();
    FBuffer.remove(limit, whole - limit);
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
