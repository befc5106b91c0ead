/*
 * Simulated HID devices, kept in a map from id to shared device state. Plug and Unplug change the
 * map and emit the service's notifications on the calling thread. Enumerate lists the map in id
 * order, and Open hands out a queued device handle that shares the device's report queue and
 * reaches the rest of the device state only through a weak pointer. Test hooks push input or read
 * errors into the queue, make opens or writes fail, and read back what the handles wrote.
 */
#include "virtualhidservice.h"

#include <cerrno>

// Shared state of one simulated device; its queue is shared with every handle opened on it, so a
// report pushed here reaches whichever handle is reading.
struct VirtualHidService::TDevice {
    THidDeviceInfo Info;
    std::shared_ptr<THidReportQueue> Queue = std::make_shared<THidReportQueue>();
    mutable std::mutex Mutex; // the fields below are written from reading and window threads
    bool Attached = true;
    int WriteError = 0;
    int OpenError = 0;
    QList<QByteArray> Written;
};

VirtualHidService::VirtualHidService(QObject* parent)
    : HidService(parent)
{
}

VirtualHidService::~VirtualHidService() = default;

int VirtualHidService::Plug(THidDeviceInfo info, bool notify)
{
    // Ids count up from 1 and are never reused, so the first device gets path virtual:1 and a
    // device plugged again later gets a new path.
    const int id = FNextId++;
    info.Path = QStringLiteral("virtual:%1").arg(id);
    auto device = std::make_shared<TDevice>();
    device->Info = info;
    FDevices.insert(id, device);
    // Without notify the device is only picked up by the next Enumerate; nobody is told it
    // arrived.
    if (notify) {
        emit DeviceArrived(info);
        emit DeviceSetChanged();
    }
    return id;
}

void VirtualHidService::Unplug(int id)
{
    // take removes the entry at once, so Enumerate and Open no longer see it; an unknown id does
    // nothing.
    const auto device = FDevices.take(id);
    if (!device)
        return;
    {
        // Clearing Attached under the device lock makes every handle still open fail its writes
        // with ENODEV.
        std::lock_guard lock(device->Mutex);
        device->Attached = false;
    }
    emit DeviceRemoved(device->Info);
    emit DeviceSetChanged();
}

std::shared_ptr<VirtualHidService::TDevice> VirtualHidService::Find(int id) const
{
    return FDevices.value(id);
}

void VirtualHidService::PushReport(int id, const QByteArray& report)
{
    if (const auto device = Find(id))
        device->Queue->PushReport(report);
}

void VirtualHidService::PushReadError(int id, int errorCode)
{
    if (const auto device = Find(id))
        device->Queue->PushError(errorCode);
}

void VirtualHidService::FailWrites(int id, int errorCode)
{
    if (const auto device = Find(id)) {
        std::lock_guard lock(device->Mutex);
        device->WriteError = errorCode;
    }
}

void VirtualHidService::FailOpens(int id, int errorCode)
{
    if (const auto device = Find(id))
        device->OpenError = errorCode;
}

QList<QByteArray> VirtualHidService::Written(int id) const
{
    if (const auto device = Find(id)) {
        std::lock_guard lock(device->Mutex);
        return device->Written;
    }
    return {};
}

int VirtualHidService::PendingReports(int id) const
{
    const auto device = Find(id);
    return device ? device->Queue->Pending() : 0;
}

QList<THidDeviceInfo> VirtualHidService::Enumerate()
{
    QList<THidDeviceInfo> list;
    for (const auto& device : std::as_const(FDevices))
        list << device->Info;
    return list;
}

std::unique_ptr<THidDevice> VirtualHidService::Open(const THidDeviceInfo& info, int& errorCode)
{
    for (const auto& device : std::as_const(FDevices)) {
        if (device->Info.Path != info.Path)
            continue;
        // A matching device with an open error returns that code and no handle; otherwise
        // errorCode is set to 0 here.
        errorCode = device->OpenError;
        if (errorCode)
            return nullptr;
        std::weak_ptr<TDevice> weak = device;
        return std::make_unique<TQueuedHidDevice>(
            device->Info, device->Queue, [weak](const QByteArray& report, int& code) {
                const auto target = weak.lock();
                // The device state is gone once Unplug and every other owner have let it go.
                if (!target) {
                    code = ENODEV;
                    return false;
                }
                std::lock_guard lock(target->Mutex);
                if (!target->Attached) {
                    code = ENODEV;
                    return false;
                }
                if (target->WriteError) {
                    code = target->WriteError;
                    return false;
                }
                target->Written << report;
                return true;
            });
    }
    // No device has this path, for example one unplugged since the enumeration that produced info.
    errorCode = ENODEV;
    return nullptr;
}
