/*
 * Two ways for a workstation to reach the simulated controller, built on the link bookkeeping in
 * TSimFront. Subclasses call SetLinked whenever their state may have changed and Receive for each
 * packet that arrives; the base logs it and turns it into the Linked, Unlinked and PacketReceived
 * signals. The TCP front keeps a single client and cuts its byte stream into 8-byte packets. The
 * USB front serves any number of local-socket clients speaking newline-separated JSON, and it
 * counts as linked while it is plugged and at least one client has said hello.
 */
#include "simfronts.h"

#include "simlog.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QTcpSocket>

#include <sys/stat.h>

TSimFront::TSimFront(const QString& name, TSimLog& log, QObject* parent)
    : QObject(parent)
    , FName(name)
    , FLog(log)
{
}

void TSimFront::SetLinked(bool linked)
{
    // Calls that repeat the current state are dropped, so subclasses may call this after any
    // change and listeners see each transition once.
    if (linked == FWasLinked)
        return;
    FWasLinked = linked;
    FLog.Line(FName + (linked ? QStringLiteral(": workstation linked") : QStringLiteral(": workstation gone")));
    if (linked)
        emit Linked();
    else
        emit Unlinked();
}

void TSimFront::Receive(const TZEPPacket& packet)
{
    // The packet is logged before the signal, so the trace shows it ahead of anything the handlers
    // log in response.
    FLog.Received(FName, packet);
    emit PacketReceived(packet);
}

// ---- TCP ----

TSimTcpFront::TSimTcpFront(TSimLog& log, QObject* parent)
    : TSimFront(QStringLiteral("tcp"), log, parent)
{
    connect(&FServer, &QTcpServer::newConnection, this, &TSimTcpFront::Accept);
}

TSimTcpFront::~TSimTcpFront()
{
    // The server deletes its connections with it: no notifications from them while going away.
    if (FClient)
        FClient->disconnect(this);
    FServer.close();
}

bool TSimTcpFront::Listen(const QHostAddress& address, quint16 port, QString& error)
{
    // The address is kept for Plug, which listens again after Unplug has closed the server.
    FAddress = address;
    if (!FServer.listen(address, port)) {
        error = FServer.errorString();
        return false;
    }
    // The port is read back from the server so that a requested port 0 is replaced by the port
    // actually bound, which Plug then reuses.
    FPort = FServer.serverPort();
    Log().Line(QStringLiteral("tcp: listening on %1:%2").arg(address.toString()).arg(FPort));
    return true;
}

void TSimTcpFront::Accept()
{
    while (QTcpSocket* socket = FServer.nextPendingConnection()) {
        if (FClient) {
            Log().Line(QStringLiteral("tcp: a new workstation connection replaces the old one"));
            QTcpSocket* old = FClient;
            FClient = nullptr;
            // The old socket is detached before abort so its disconnected signal never reaches
            // ClientGone; listeners therefore see Unlinked here and then Linked for the new
            // socket.
            old->disconnect(this);
            old->abort();
            old->deleteLater();
            SetLinked(false);
        }
        FClient = socket;
        // Bytes left over from the old connection must not be joined to the first packet of the
        // new one.
        FBuffer.clear();
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(socket, &QTcpSocket::readyRead, this, &TSimTcpFront::Read);
        // The socket is captured so that ClientGone can tell a stale connection from the current
        // one.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { ClientGone(socket); });
        Log().Line(QStringLiteral("tcp: workstation connected from %1:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort()));
        SetLinked(true);
    }
}

void TSimTcpFront::ClientGone(QTcpSocket* socket)
{
    // The socket is deleted later rather than now, because this runs inside the socket's own
    // signal.
    socket->deleteLater();
    if (socket != FClient)
        return;
    FClient = nullptr;
    SetLinked(false);
}

void TSimTcpFront::Read()
{
    if (!FClient)
        return;
    FBuffer += FClient->readAll();
    // Only whole packets are taken: with 20 bytes buffered, two packets go out and 4 bytes wait
    // for the rest.
    while (FBuffer.size() >= 8) {
        const TZEPPacket packet = TZEPPacket::FromBytes(FBuffer.constData(), 8);
        FBuffer.remove(0, 8);
        Receive(packet);
        if (!FClient) // a handler unplugged the controller
            break;
    }
}

bool TSimTcpFront::Send(const TZEPPacket& packet)
{
    if (!FClient || FClient->state() != QAbstractSocket::ConnectedState)
        return false;
    FClient->write(packet.ToByteArray());
    FClient->flush();
    Log().Sent(Name(), packet);
    return true;
}

void TSimTcpFront::Unplug()
{
    // Closing the server first refuses new connections while unplugged; the client is detached
    // before abort so that no ClientGone follows.
    FServer.close();
    if (QTcpSocket* socket = FClient) {
        FClient = nullptr;
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    FBuffer.clear();
    SetLinked(false);
    Log().Line(QStringLiteral("tcp: unplugged"));
}

void TSimTcpFront::Plug()
{
    // Plugging a front that is already listening does nothing.
    if (FServer.isListening())
        return;
    if (!FServer.listen(FAddress, FPort))
        Log().Line(QStringLiteral("tcp: cannot listen again on port %1: %2").arg(FPort).arg(FServer.errorString()));
    else
        Log().Line(QStringLiteral("tcp: plugged in, listening on %1:%2").arg(FAddress.toString()).arg(FPort));
}

// ---- USB HID over the local socket ----

namespace {
QByteArray JsonLine(const QJsonObject& object)
{
    // Compact JSON contains no line breaks, so the trailing newline is the only line end the peer
    // sees for each object.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}
} // namespace

TSimHidFront::TSimHidFront(const TSimHidAttributes& attributes, TSimLog& log, QObject* parent)
    : TSimFront(QStringLiteral("usb"), log, parent)
    , FAttributes(attributes)
{
    connect(&FServer, &QLocalServer::newConnection, this, &TSimHidFront::Accept);
}

TSimHidFront::~TSimHidFront()
{
    // Clients are detached so that sockets closing during teardown do not call Gone on a
    // half-destroyed front.
    for (TClient& client : FClients)
        client.Socket->disconnect(this);
    FServer.close();
}

bool TSimHidFront::Listen(const QString& path, QString& error)
{
    // A socket left by an earlier run is replaced; any other file at that path is left alone.
    struct stat info {};
    // lstat does not follow links, so a symbolic link that points at a socket is not removed.
    if (::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISSOCK(info.st_mode))
        QLocalServer::removeServer(path);
    if (!FServer.listen(path)) {
        error = FServer.errorString();
        return false;
    }
    FPath = path;
    Log().Line(QStringLiteral("usb: device socket %1, device \"%2\" of \"%3\" (vendor %4, product %5, version %6)")
                   .arg(path, FAttributes.Product, FAttributes.Manufacturer)
                   .arg(FAttributes.VendorId)
                   .arg(FAttributes.ProductId)
                   .arg(FAttributes.Version));
    return true;
}

void TSimHidFront::Accept()
{
    while (QLocalSocket* socket = FServer.nextPendingConnection()) {
        // A new client starts with an empty buffer and ungreeted, so it gets nothing until it says
        // hello.
        FClients.append({socket, {}, false});
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Read(socket); });
        // Queued: a socket may report its end while a packet is being written to every client.
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { Gone(socket); }, Qt::QueuedConnection);
        Log().Line(QStringLiteral("usb: workstation connected to the device socket"));
    }
}

void TSimHidFront::Gone(QLocalSocket* socket)
{
    for (qsizetype i = 0; i < FClients.size(); ++i)
        if (FClients[i].Socket == socket) {
            FClients.removeAt(i);
            break;
        }
    socket->deleteLater();
    Log().Line(QStringLiteral("usb: workstation left the device socket"));
    // Losing the last greeted client unlinks the front.
    UpdateLinked();
}

void TSimHidFront::Read(QLocalSocket* socket)
{
    for (qsizetype i = 0; i < FClients.size(); ++i) {
        if (FClients[i].Socket != socket)
            continue;
        FClients[i].Buffer += socket->readAll();
        qsizetype end;
        // The entry is checked again before each line, so if the client list changes while a line
        // is handled, the loop stops instead of using a wrong index.
        while (i < FClients.size() && FClients[i].Socket == socket && (end = FClients[i].Buffer.indexOf('\n')) >= 0) {
            // Blank lines, including a lone carriage return once trimmed, are skipped.
            const QByteArray line = FClients[i].Buffer.left(end).trimmed();
            FClients[i].Buffer.remove(0, end + 1);
            if (!line.isEmpty())
                HandleLine(FClients[i], line);
        }
        return;
    }
}

void TSimHidFront::HandleLine(TClient& client, const QByteArray& line)
{
    // A line that is not a JSON object gives an empty object, whose empty msg and id 0 fall
    // through to the not-understood branch.
    const QJsonObject object = QJsonDocument::fromJson(line).object();
    const QString msg = object.value(QStringLiteral("msg")).toString();
    const int id = object.value(QStringLiteral("id")).toInt();
    if (msg == QLatin1String("hello")) {
        QLocalSocket* socket = client.Socket;
        // The client is marked as greeted before UpdateLinked, so the first hello links the front;
        // attach is sent only while plugged, and ready is sent in any case.
        client.Greeted = true;
        if (FPlugged)
            Write(socket, AttachLine());
        Write(socket, JsonLine({{QStringLiteral("msg"), QStringLiteral("ready")}}));
        UpdateLinked();
    } else if ((msg == QLatin1String("open") || msg == QLatin1String("close")) && id == DeviceId) {
        Log().Line(QStringLiteral("usb: workstation %1 the device").arg(msg == QLatin1String("open") ? "opened" : "closed"));
    } else if (msg == QLatin1String("output") && id == DeviceId && FPlugged) {
        const QByteArray report = QByteArray::fromHex(object.value(QStringLiteral("report")).toString().toLatin1());
        // A report is one report ID byte followed by an 8-byte packet, so 9 bytes are needed; the
        // ID byte is skipped and any bytes past the ninth are ignored.
        if (report.size() < 9) {
            Log().Line(QStringLiteral("usb: output report of %1 bytes dropped").arg(report.size()));
            return;
        }
        Receive(TZEPPacket::FromBytes(report.constData() + 1, 8));
    } else {
        Log().Line(QStringLiteral("usb: message not understood: ") + QString::fromUtf8(line.left(200)));
    }
}

void TSimHidFront::Write(QLocalSocket* socket, const QByteArray& line)
{
    socket->write(line);
    socket->flush();
}

QByteArray TSimHidFront::AttachLine() const
{
    return JsonLine({{QStringLiteral("msg"), QStringLiteral("attach")},
                     {QStringLiteral("id"), DeviceId},
                     {QStringLiteral("vendorId"), FAttributes.VendorId},
                     {QStringLiteral("productId"), FAttributes.ProductId},
                     {QStringLiteral("version"), FAttributes.Version},
                     {QStringLiteral("product"), FAttributes.Product},
                     {QStringLiteral("manufacturer"), FAttributes.Manufacturer}});
}

bool TSimHidFront::IsLinked() const
{
    // Clients that connected but never said hello do not count towards the link.
    if (!FPlugged)
        return false;
    for (const TClient& client : FClients)
        if (client.Greeted)
            return true;
    return false;
}

void TSimHidFront::UpdateLinked()
{
    SetLinked(IsLinked());
}

bool TSimHidFront::Send(const TZEPPacket& packet)
{
    if (!IsLinked())
        return false;
    // The report is a zero report ID followed by the packet: 9 bytes, written as 18 hex digits.
    QByteArray report(1, '\0');
    report += packet.ToByteArray();
    const QByteArray line = JsonLine({{QStringLiteral("msg"), QStringLiteral("input")},
                                      {QStringLiteral("id"), DeviceId},
                                      {QStringLiteral("report"), QString::fromLatin1(report.toHex())}});
    for (const TClient& client : FClients)
        if (client.Greeted)
            Write(client.Socket, line);
    Log().Sent(Name(), packet);
    return true;
}

void TSimHidFront::Unplug()
{
    // Unplug and Plug are idempotent: a second call changes nothing and sends nothing.
    if (!FPlugged)
        return;
    FPlugged = false;
    // Only greeted clients are told, and these are the same clients that were sent attach.
    const QByteArray line = JsonLine({{QStringLiteral("msg"), QStringLiteral("detach")}, {QStringLiteral("id"), DeviceId}});
    for (const TClient& client : FClients)
        if (client.Greeted)
            Write(client.Socket, line);
    Log().Line(QStringLiteral("usb: unplugged"));
    UpdateLinked();
}

void TSimHidFront::Plug()
{
    if (FPlugged)
        return;
    FPlugged = true;
    for (const TClient& client : FClients)
        if (client.Greeted)
            Write(client.Socket, AttachLine());
    Log().Line(QStringLiteral("usb: plugged in"));
    UpdateLinked();
}
