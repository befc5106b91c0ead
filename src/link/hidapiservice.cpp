#include "hidapiservice.h"

#include "common/zepdatalog.h"

#include <QSocketNotifier>

#include <hidapi/hidapi.h>
#include <libudev.h>

#include <algorithm>
#include <cerrno>

namespace {

QString FromWide(const wchar_t* text)
{
    return text ? QString::fromWCharArray(text) : QString();
}

class THidapiDevice : public THidDevice {
public:
    THidapiDevice(const THidDeviceInfo& info, hid_device* handle)
        : THidDevice(info)
        , FHandle(handle)
    {
    }
    ~THidapiDevice() override
    {
        StopReading();
        hid_close(FHandle);
    }

    bool Write(const QByteArray& report, int& errorCode) override
    {
        errno = 0;
        const int written = hid_write(FHandle, reinterpret_cast<const unsigned char*>(report.constData()),
                                      size_t(report.size()));
        if (written == report.size())
            return true;
        errorCode = errno ? errno : EIO;
        return false;
    }

protected:
    TReadResult ReadReport(QByteArray& report, int& errorCode) override
    {
        unsigned char buffer[65];
        errno = 0;
        const int n = hid_read_timeout(FHandle, buffer, sizeof buffer, 100);
        if (n == 0)
            return TReadResult::Nothing;
        if (n < 0) {
            errorCode = errno ? errno : EIO;
            return TReadResult::Error;
        }
        report = QByteArray(1, '\0') + QByteArray(reinterpret_cast<const char*>(buffer), n);
        return TReadResult::Report;
    }

private:
    hid_device* FHandle;
};

} // namespace

HidapiService::HidapiService(TZEPDataLog* dataLog, QObject* parent)
    : HidService(parent)
{
    hid_init();
    FUdev = udev_new();
    if (FUdev) {
        FMonitor = udev_monitor_new_from_netlink(FUdev, "udev");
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
    errno = 0;
    hid_device* handle = hid_open_path(info.Path.toLocal8Bit().constData());
    if (!handle) {
        errorCode = errno ? errno : ENODEV;
        return nullptr;
    }
    errorCode = 0;
    return std::make_unique<THidapiDevice>(info, handle);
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
    if (changed)
        emit DeviceSetChanged();
}
