#pragma once
#include "hidservice.h"

#include <QMap>
#include <QTimer>

class QSocketNotifier;
struct udev;
struct udev_monitor;

// The hidraw devices of this machine through hidapi. Arrival and removal come from a
// libudev monitor on the "hidraw" subsystem; because a system without a udev daemon delivers
// no such events, the device set is also compared every RescanIntervalMs.
// The controller uses unnumbered reports: hidraw hands them over without a report ID, so
// every input report gets report ID 0 put in front, and output reports are written with
// report ID 0 first (the kernel strips it).
class HidapiService : public HidService {
    Q_OBJECT
public:
    explicit HidapiService(TZEPDataLog* dataLog, QObject* parent = nullptr);
    ~HidapiService() override;

    QList<THidDeviceInfo> Enumerate() override;
    std::unique_ptr<THidDevice> Open(const THidDeviceInfo& info, int& errorCode) override;

    bool HasUdevMonitor() const { return FMonitor != nullptr; }
    static constexpr int RescanIntervalMs = 2000;

private:
    void Rescan();
    void UdevEvent();

    QMap<QString, THidDeviceInfo> FKnown; // by path, as last seen
    QTimer FRescanTimer;
    udev* FUdev = nullptr;
    udev_monitor* FMonitor = nullptr;
    QSocketNotifier* FNotifier = nullptr;
};
