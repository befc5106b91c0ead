/*
 * Lists HID devices through hidapi but opens and talks to each one directly as a hidraw device
 * node. Changes to the device set are found by comparing a fresh enumeration with the map kept
 * from the last one, triggered by udev hidraw events when the monitor could be set up and in any
 * case by a periodic timer. Each opened device owns its file descriptor plus an eventfd, which
 * lets another thread wake a reader waiting in ReadReport's poll.
 */
#include "hidapiservice.h"

#include "common/zepdatalog.h"

#include <QFile>
#include <QSocketNotifier>

#include <hidapi/hidapi.h>
#include <libudev.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

QString FromWide(const wchar_t* text)
{
    return text ? QString::fromWCharArray(text) : QString();
}

} // namespace

HidapiService::HidapiService(TZEPDataLog* dataLog, QObject* parent)
    : HidService(parent)
{
    hid_init();
    FUdev = udev_new();
    if (FUdev) {
        FMonitor = udev_monitor_new_from_netlink(FUdev, "udev");
        // If filtering to hidraw or enabling receiving fails, the monitor is released and only the
        // rescan timer notices changes.
        if (FMonitor && (udev_monitor_filter_add_match_subsystem_devtype(FMonitor, "hidraw", nullptr) < 0 ||
                         udev_monitor_enable_receiving(FMonitor) < 0)) {
            udev_monitor_unref(FMonitor);
            FMonitor = nullptr;
        }
    }
    if (FMonitor) {
        FNotifier = new QSocketNotifier(udev_monitor_get_fd(FMonitor), QSocketNotifier::Read, this);
        connect(FNotifier, &QSocketNotifier::activated, this, &HidapiService::UdevEvent);
    }
    // Seeding the known map here means the first rescan reports only changes since construction,
    // not every attached device as arriving.
    for (const THidDeviceInfo& info : Enumerate())
        FKnown.insert(info.Path, info);
    FRescanTimer.setInterval(RescanIntervalMs);
    connect(&FRescanTimer, &QTimer::timeout, this, &HidapiService::Rescan);
    FRescanTimer.start();
    if (dataLog) {
        dataLog->Log(QStringLiteral("USBCon: hidraw service, %1 HID device(s) attached, %2")
                         .arg(FKnown.size())
                         .arg(FMonitor ? QStringLiteral("udev monitor active")
                                       : QStringLiteral("no udev monitor, polling only")));
    }
}

HidapiService::~HidapiService()
{
    // The notifier watches the monitor's descriptor, so it goes before the monitor is released.
    delete FNotifier;
    FNotifier = nullptr;
    if (FMonitor)
        udev_monitor_unref(FMonitor);
    if (FUdev)
        udev_unref(FUdev);
    // hid_exit is left out: other open handles of this process may still use the library.
}

QList<THidDeviceInfo> HidapiService::Enumerate()
{
    QList<THidDeviceInfo> list;
    // Vendor and product 0 ask hidapi for every HID device; the entries are copied into Qt strings
    // before the enumeration is freed.
    hid_device_info* all = hid_enumerate(0, 0);
    for (const hid_device_info* d = all; d; d = d->next) {
        const QString path = QString::fromLocal8Bit(d->path);
        // One entry per device node: several usages of one node are one device here.
        if (std::any_of(list.cbegin(), list.cend(), [&](const THidDeviceInfo& i) { return i.Path == path; }))
            continue;
        THidDeviceInfo info;
        info.Path = path;
        info.VendorId = d->vendor_id;
        info.ProductId = d->product_id;
        info.Version = d->release_number;
        info.Product = FromWide(d->product_string);
        info.Manufacturer = FromWide(d->manufacturer_string);
        list << info;
    }
    hid_free_enumeration(all);
    return list;
}

std::unique_ptr<THidDevice> HidapiService::Open(const THidDeviceInfo& info, int& errorCode)
{
    // The device node is opened directly rather than through hidapi; on failure errno is handed
    // back and no device is made.
    const int fd = ::open(QFile::encodeName(info.Path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        errorCode = errno;
        return nullptr;
    }
    errorCode = 0;
    return std::make_unique<THidrawDevice>(info, fd);
}

// ---- THidrawDevice ----------------------------------------------------------------

THidrawDevice::THidrawDevice(const THidDeviceInfo& info, int fd)
    : THidDevice(info)
    , FFd(fd)
    , FWake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

THidrawDevice::~THidrawDevice()
{
    StopReading();
    ::close(FFd);
    if (FWake >= 0)
        ::close(FWake);
}

bool THidrawDevice::Write(const QByteArray& report, int& errorCode)
{
    for (;;) {
        const ssize_t n = ::write(FFd, report.constData(), size_t(report.size()));
        // A short write counts as failure with EIO; only an interrupted write is retried.
        if (n == report.size())
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        errorCode = n < 0 ? errno : EIO;
        return false;
    }
}

THidDevice::TReadResult THidrawDevice::ReadReport(QByteArray& report, int& errorCode)
{
    pollfd fds[2] = {{FFd, POLLIN, 0}, {FWake, POLLIN, 0}};
    // Waits at most 100 ms, so the caller regains control even without a wake-up; a timeout or
    // EINTR returns Nothing.
    const int ready = ::poll(fds, FWake >= 0 ? 2 : 1, 100);
    if (ready < 0) {
        if (errno == EINTR)
            return TReadResult::Nothing;
        errorCode = errno;
        return TReadResult::Error;
    }
    if (ready == 0)
        return TReadResult::Nothing;
    // A wake-up wins over a ready device: the counter is drained and Nothing returned, leaving any
    // pending report for the next call.
    if (FWake >= 0 && fds[1].revents) {
        uint64_t count;
        if (::read(FWake, &count, sizeof count) < 0) {
            // already drained
        }
        return TReadResult::Nothing;
    }
    char buffer[65];
    const ssize_t n = ::read(FFd, buffer, sizeof buffer);
    if (n > 0) {
        // hidraw hands unnumbered reports over without their report ID.
        report = QByteArray(1, '\0') + QByteArray(buffer, int(n));
        return TReadResult::Report;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return TReadResult::Nothing;
    errorCode = n < 0 ? errno : ENODEV; // end of file: the device has gone
    return TReadResult::Error;
}

void THidrawDevice::InterruptRead()
{
    const uint64_t one = 1;
    if (FWake >= 0 && ::write(FWake, &one, sizeof one) < 0) {
        // the reader also returns within its poll interval
    }
}

void HidapiService::UdevEvent()
{
    // Drain the monitor; the device set itself is taken from a fresh enumeration.
    while (udev_device* device = udev_monitor_receive_device(FMonitor))
        udev_device_unref(device);
    Rescan();
}

void HidapiService::Rescan()
{
    QMap<QString, THidDeviceInfo> now;
    for (const THidDeviceInfo& info : Enumerate())
        now.insert(info.Path, info);
    // A device node reused by another device within one interval counts as removal and arrival.
    bool changed = false;
    for (auto it = FKnown.cbegin(); it != FKnown.cend(); ++it) {
        // QMap::value returns a default entry for a missing path, which compares unequal, so a
        // vanished path counts as removed; all removals are emitted before any arrival.
        if (now.value(it.key()) != it.value()) {
            changed = true;
            emit DeviceRemoved(it.value());
        }
    }
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        if (FKnown.value(it.key()) != it.value()) {
            changed = true;
            emit DeviceArrived(it.value());
        }
    }
    FKnown = now;
    // DeviceSetChanged fires once per rescan however many devices changed.
    if (changed)
        emit DeviceSetChanged();
}
