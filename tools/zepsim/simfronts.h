#pragma once
#include "link/zeppacket.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QLocalServer>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

class QLocalSocket;
class QTcpSocket;
class TSimLog;

// How the controller is reached by a workstation. A front is linked while a workstation can
// receive what the controller sends; "unplugging" it takes the controller off the link
// until it is plugged in again.
class TSimFront : public QObject {
    Q_OBJECT
public:
    TSimFront(const QString& name, TSimLog& log, QObject* parent = nullptr);
    const QString& Name() const { return FName; }

    virtual bool IsLinked() const = 0;
    // Hands a packet to the workstation (logged); false when no workstation is linked.
    virtual bool Send(const TZEPPacket& packet) = 0;
    virtual void Unplug() = 0;
    virtual void Plug() = 0;

signals:
    void Linked();
    void Unlinked();
    void PacketReceived(const TZEPPacket& packet);

protected:
    void SetLinked(bool linked);
    void Receive(const TZEPPacket& packet);
    TSimLog& Log() { return FLog; }

private:
    QString FName;
    TSimLog& FLog;
    bool FWasLinked = false;
};

// The controller as a TCP server: one workstation at a time (a new connection replaces the
// old one); both directions carry 8-byte packets back to back. Unplugged, it closes the
// connection and refuses new ones.
class TSimTcpFront : public TSimFront {
    Q_OBJECT
public:
    explicit TSimTcpFront(TSimLog& log, QObject* parent = nullptr);
    ~TSimTcpFront() override;
    // Port 0 takes any free port; Port() tells which.
    bool Listen(const QHostAddress& address, quint16 port, QString& error);
    quint16 Port() const { return FPort; }

    bool IsLinked() const override { return FClient != nullptr; }
    bool Send(const TZEPPacket& packet) override;
    void Unplug() override;
    void Plug() override;

private:
    void Accept();
    void ClientGone(QTcpSocket* socket);
    void Read();

    QTcpServer FServer;
    QHostAddress FAddress;
    quint16 FPort = 0;
    QPointer<QTcpSocket> FClient;
    QByteArray FBuffer;
};

// What a USB device tells about itself.
struct TSimHidAttributes {
    int VendorId = 0;
    int ProductId = 2;
    int Version = 0;
    QString Product = QStringLiteral("ZEP500");
    QString Manufacturer = QStringLiteral("Larkspur Electronica");
};

// The controller as a USB HID device of the workstation's socket backend: listens on a local
// socket, announces its device to every workstation that says hello, takes output reports
// and sends input reports (report ID 0 and one packet), one JSON object per line.
// Unplugged, it detaches the device.
class TSimHidFront : public TSimFront {
    Q_OBJECT
public:
    TSimHidFront(const TSimHidAttributes& attributes, TSimLog& log, QObject* parent = nullptr);
    ~TSimHidFront() override;
    bool Listen(const QString& path, QString& error);

    bool IsLinked() const override;
    bool Send(const TZEPPacket& packet) override;
    void Unplug() override;
    void Plug() override;

    static constexpr int DeviceId = 1;

private:
    struct TClient {
        QLocalSocket* Socket = nullptr;
        QByteArray Buffer;
        bool Greeted = false;
    };
    void Accept();
    void Read(QLocalSocket* socket);
    void Gone(QLocalSocket* socket);
    void HandleLine(TClient& client, const QByteArray& line);
    void Write(QLocalSocket* socket, const QByteArray& line);
    QByteArray AttachLine() const;
    void UpdateLinked();

    TSimHidAttributes FAttributes;
    QLocalServer FServer;
    QString FPath;
    QList<TClient> FClients;
    bool FPlugged = true;
};
