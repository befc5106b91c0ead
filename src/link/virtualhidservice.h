#pragma once
#include "hidservice.h"

#include <QMap>

// An in-process HID service whose devices appear and vanish on command, for tests and demos.
// Notifications are emitted at once on the calling thread (the window thread); reports pushed
// into a device travel through the device's reading thread like real input reports.
class VirtualHidService : public HidService {
    Q_OBJECT
public:
    explicit VirtualHidService(QObject* parent = nullptr);
    ~VirtualHidService() override;

    // Attaches a device (its Path is set here) and returns its id. With notify, the arrival
    // and then the device-set change are signalled, as when a device is plugged in.
    int Plug(THidDeviceInfo info, bool notify = true);
    // Detaches a device: removal, then device-set change. Its opened handles stop working.
    void Unplug(int id);

    // An input report (report ID first) or a read error from the device.
    void PushReport(int id, const QByteArray& report);
    void PushReadError(int id, int errorCode);
    // Makes writes to the device fail with the error code; 0 makes them succeed again.
    void FailWrites(int id, int errorCode);
    // Makes opening the device fail with the error code (missing access rights); 0 lets it open.
    void FailOpens(int id, int errorCode);
    // Output reports written to the device, oldest first.
    QList<QByteArray> Written(int id) const;
    // Reports pushed but not yet taken by a reading thread.
    int PendingReports(int id) const;

    QList<THidDeviceInfo> Enumerate() override;
    std::unique_ptr<THidDevice> Open(const THidDeviceInfo& info, int& errorCode) override;

private:
    struct TDevice;
    std::shared_ptr<TDevice> Find(int id) const;
    QMap<int, std::shared_ptr<TDevice>> FDevices;
    int FNextId = 1;
};
