/*
 * Connects the HID service to a device simulator over a Unix stream socket that carries
 * newline-terminated JSON objects in both directions. A background thread started by the
 * constructor connects, retries every ReconnectIntervalMs while the socket is missing, reads lines
 * and keeps the device list. Each listed device has its own report queue, which opened devices
 * read through TQueuedHidDevice. FMutex guards the device list and FReadyOnce, FWriteMutex guards
 * FFd for sending and closing, and notifications and log lines are queued to the service's own
 * thread.
 */
#include "sockethidservice.h"

#include "common/zepdatalog.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

QByteArray JsonLine(const QJsonObject& object)
{
    // The compact form keeps each object on one line, which is the framing Run splits input on.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

class TSocketHidDevice : public TQueuedHidDevice {
public:
    TSocketHidDevice(const THidDeviceInfo& info, std::shared_ptr<THidReportQueue> queue, TWriter writer,
                     std::function<void()> onClose)
        : TQueuedHidDevice(info, std::move(queue), std::move(writer))
        , FOnClose(std::move(onClose))
    {
    }
    ~TSocketHidDevice() override
    {
        // Reading stops before the simulator is sent "close", so no report is handed over for a
        // closed device.
        StopReading();
        FOnClose();
    }

private:
    std::function<void()> FOnClose;
};

} // namespace

SocketHidService::SocketHidService(const QString& socketPath, TZEPDataLog* dataLog, QObject* parent)
    : HidService(parent)
    // A bare name lives in the temporary folder, as with Qt's local sockets.
    , FSocketPath(QDir::isAbsolutePath(socketPath) ? socketPath : QDir::tempPath() + QLatin1Char('/') + socketPath)
    , FDataLog(dataLog)
{
    // The destructor writes to this descriptor to wake the thread's poll.
    FWakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    FThread = std::thread([this] { Run(); });
    // Wait briefly for the device list, so that the first enumeration already sees it.
    std::unique_lock lock(FMutex);
    // A failed connect also sets FReadyOnce, so a missing socket does not hold up start-up for the
    // full timeout.
    FReadyChanged.wait_for(lock, std::chrono::milliseconds(HelloTimeoutMs), [this] { return FReadyOnce; });
}

SocketHidService::~SocketHidService()
{
    FStop = true;
    const uint64_t one = 1;
    // Wakes the thread's poll so that it sees FStop.
    if (::write(FWakeFd, &one, sizeof one) < 0) {
        // the thread also wakes up within its poll interval
    }
    // The socket is closed only after the thread has ended, so Run never uses a closed descriptor.
    FThread.join();
    if (FFd >= 0)
        ::close(FFd);
    ::close(FWakeFd);
}

void SocketHidService::Log(const QString& line)
{
    if (!FDataLog)
        return;
    // The data log is written on the window thread only.
    QMetaObject::invokeMethod(this, [this, line] { FDataLog->Log(line); }, Qt::QueuedConnection);
}

void SocketHidService::PostArrival(const THidDeviceInfo& info)
{
    // The arrival and DeviceSetChanged go out in one queued call, so receivers see them back to
    // back on the service's thread.
    QMetaObject::invokeMethod(
        this,
        [this, info] {
            emit DeviceArrived(info);
            emit DeviceSetChanged();
        },
        Qt::QueuedConnection);
}

void SocketHidService::PostRemoval(const THidDeviceInfo& info)
{
    QMetaObject::invokeMethod(
        this,
        [this, info] {
            emit DeviceRemoved(info);
            emit DeviceSetChanged();
        },
        Qt::QueuedConnection);
}

bool SocketHidService::ConnectSocket()
{
    const QByteArray path = FSocketPath.toLocal8Bit();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must keep a terminating zero; address is zero-filled, so a path shorter than the
    // array is still terminated after the copy.
    if (size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::copy(path.cbegin(), path.cend(), address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return false;
    }
    FFd = fd;
    return true;
}

bool SocketHidService::SendLine(const QByteArray& line, int& errorCode)
{
    // The lock keeps lines from several threads from interleaving and keeps Run from closing FFd
    // during a send.
    std::lock_guard lock(FWriteMutex);
    const int fd = FFd;
    if (fd < 0) {
        errorCode = ENOTCONN;
        return false;
    }
    qsizetype done = 0;
    while (done < line.size()) {
        // MSG_NOSIGNAL turns a closed peer into EPIPE instead of a SIGPIPE that would end the
        // process. send may write only part of the line, so the loop sends the rest.
        const ssize_t n = ::send(fd, line.constData() + done, size_t(line.size() - done), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            errorCode = errno;
            return false;
        }
        done += n;
    }
    return true;
}

void SocketHidService::Run()
{
    // Makes the "not available" line appear once for each run of failed attempts, not every
    // ReconnectIntervalMs.
    bool loggedFailure = false;
    QByteArray buffer;
    while (!FStop) {
        if (FFd < 0) {
            if (ConnectSocket()) {
                loggedFailure = false;
                Log(QStringLiteral("USBCon: Device socket connected: ") + FSocketPath);
                int code = 0;
                // The result of sending hello is not checked; a dead socket shows up at the next
                // recv.
                SendLine(JsonLine({{QStringLiteral("msg"), QStringLiteral("hello")}}), code);
            } else {
                if (!loggedFailure)
                    Log(QStringLiteral("USBCon: Device socket not available: ") + FSocketPath);
                loggedFailure = true;
                {
                    std::lock_guard lock(FMutex);
                    FReadyOnce = true; // nothing to wait for at start-up
                }
                FReadyChanged.notify_all();
                // Sleeps for the reconnect interval unless the destructor writes the wake
                // descriptor first.
                pollfd wake{FWakeFd, POLLIN, 0};
                ::poll(&wake, 1, ReconnectIntervalMs);
                continue;
            }
        }
        pollfd fds[2] = {{FFd, POLLIN, 0}, {FWakeFd, POLLIN, 0}};
        // There is no timeout, so only data, a hang-up or the wake descriptor end the wait; a
        // failed poll, for example one interrupted by a signal, is retried.
        if (::poll(fds, 2, -1) < 0)
            continue;
        // The wake descriptor means FStop is set, and the loop condition then ends the thread.
        if (fds[1].revents)
            continue;
        char chunk[4096];
        const ssize_t n = ::recv(FFd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR)
            continue;
        // 0 means the simulator closed the socket, and any other failure is handled the same way.
        if (n <= 0) {
            {
                std::lock_guard lock(FWriteMutex);
                ::close(FFd);
                // This happens under FWriteMutex, so a concurrent SendLine either finishes first
                // or sees -1 and reports ENOTCONN.
                FFd = -1;
            }
            // A partial line from the old connection must not be joined to data from the next one.
            buffer.clear();
            Log(QStringLiteral("USBCon: Device socket closed: ") + FSocketPath);
            // Every device is reported removed, and the next connection attaches them again.
            DropAllDevices();
            continue;
        }
        buffer.append(chunk, n);
        qsizetype end;
        // Each complete line is handled and the rest is kept: a buffer holding line a, a newline
        // and the start of line b handles a and keeps the start of b.
        while ((end = buffer.indexOf('\n')) >= 0) {
            const QByteArray line = buffer.left(end).trimmed();
            buffer.remove(0, end + 1);
            bool ready = false;
            if (!line.isEmpty())
                HandleLine(line, ready);
            if (ready) {
                {
                    std::lock_guard lock(FMutex);
                    FReadyOnce = true;
                }
                FReadyChanged.notify_all();
            }
        }
    }
}

void SocketHidService::DropAllDevices()
{
    std::vector<TDevice> gone;
    {
        std::lock_guard lock(FMutex);
        // The list is swapped out under the lock, and the removals are posted after the lock is
        // released.
        gone.swap(FDevices);
    }
    for (const TDevice& device : gone)
        PostRemoval(device.Info);
}

SocketHidService::TDevice* SocketHidService::Find(int id)
{
    // Callers hold FMutex, and the pointer stays valid only until FDevices changes.
    for (TDevice& device : FDevices)
        if (device.Id == id)
            return &device;
    return nullptr;
}

void SocketHidService::HandleLine(const QByteArray& line, bool& ready)
{
    QJsonParseError error;
    // Input that is not a JSON object yields an empty object and so an empty msg, which ends in
    // the not-understood branch.
    const QJsonObject object = QJsonDocument::fromJson(line, &error).object();
    const QString msg = object.value(QStringLiteral("msg")).toString();
    // A missing id reads as 0, which no attach accepts and no Find matches.
    const int id = object.value(QStringLiteral("id")).toInt(0);
    std::unique_lock lock(FMutex);
    const bool announce = FReadyOnce; // the devices present at start-up are not arrivals
    if (msg == QLatin1String("ready")) {
        ready = true;
    } else if (msg == QLatin1String("attach") && id > 0) {
        THidDeviceInfo info;
        // Id 7 gives the path socket:7, and Open looks the device up by this path.
        info.Path = QStringLiteral("socket:%1").arg(id);
        info.VendorId = object.value(QStringLiteral("vendorId")).toInt();
        info.ProductId = object.value(QStringLiteral("productId")).toInt();
        info.Version = object.value(QStringLiteral("version")).toInt();
        info.Product = object.value(QStringLiteral("product")).toString();
        info.Manufacturer = object.value(QStringLiteral("manufacturer")).toString();
        // The replaced entry's queue stays with any device opened on it, and that device receives
        // no more input, because reports for this id now go to the new queue.
        if (TDevice* existing = Find(id)) { // attached again: the old one is gone
            const THidDeviceInfo old = existing->Info;
            FDevices.erase(FDevices.begin() + (existing - FDevices.data()));
            if (announce)
                PostRemoval(old);
        }
        FDevices.push_back({id, info, std::make_shared<THidReportQueue>()});
        if (announce)
            PostArrival(info);
    } else if (TDevice* device = msg == QLatin1String("detach") ? Find(id) : nullptr) {
        const THidDeviceInfo info = device->Info;
        FDevices.erase(FDevices.begin() + (device - FDevices.data()));
        PostRemoval(info);
    } else if (TDevice* device = msg == QLatin1String("input") ? Find(id) : nullptr) {
        // The report travels as hex text and is queued as bytes for the opened device's reading
        // thread; input for an id that is not attached falls through to the not-understood branch.
        device->Queue->PushReport(QByteArray::fromHex(object.value(QStringLiteral("report")).toString().toLatin1()));
    } else if (TDevice* device = msg == QLatin1String("readError") ? Find(id) : nullptr) {
        // A missing code reads as EIO, and a code of 0 reaches the device as an empty report.
        device->Queue->PushError(object.value(QStringLiteral("code")).toInt(EIO));
    } else {
        // Logging needs no device data, so FMutex is released first.
        lock.unlock();
        Log(QStringLiteral("USBCon: Device socket message not understood: ") + QString::fromUtf8(line.left(200)));
    }
}

QList<THidDeviceInfo> SocketHidService::Enumerate()
{
    QList<THidDeviceInfo> list;
    std::lock_guard lock(FMutex);
    // The list is a copy made under the lock, in attach order.
    for (const TDevice& device : FDevices)
        list << device.Info;
    return list;
}

std::unique_ptr<THidDevice> SocketHidService::Open(const THidDeviceInfo& info, int& errorCode)
{
    std::shared_ptr<THidReportQueue> queue;
    int id = 0;
    {
        std::lock_guard lock(FMutex);
        for (const TDevice& device : FDevices) {
            // Ids are unique in FDevices, so at most one entry matches the path.
            if (device.Info.Path == info.Path) {
                queue = device.Queue;
                id = device.Id;
            }
        }
    }
    if (!queue) {
        // ENODEV is returned when the device was detached after it was enumerated.
        errorCode = ENODEV;
        return nullptr;
    }
    errorCode = 0;
    const auto message = [id](const char* msg) {
        return JsonLine({{QStringLiteral("msg"), QString::fromLatin1(msg)}, {QStringLiteral("id"), id}});
    };
    int code = 0;
    // The result of sending open is not checked; a broken socket shows up at the first write.
    SendLine(message("open"), code);
    // Opened devices are released before the service (the transport owns both in that order).
    return std::make_unique<TSocketHidDevice>(
        info, queue,
        [this, id](const QByteArray& report, int& writeError) {
            {
                std::lock_guard lock(FMutex);
                // Writes fail with ENODEV once the id is detached. The lock is released before
                // sending, so a blocking send does not hold up Run.
                if (!Find(id)) {
                    writeError = ENODEV;
                    return false;
                }
            }
            return SendLine(JsonLine({{QStringLiteral("msg"), QStringLiteral("output")},
                                      {QStringLiteral("id"), id},
                                      {QStringLiteral("report"), QString::fromLatin1(report.toHex())}}),
                            writeError);
        },
        [this, message] {
            int ignored = 0;
            // The close line is sent even if the device was detached, and a failure to send it is
            // ignored.
            SendLine(message("close"), ignored);
        });
}
