#pragma once
#include "hidservice.h"

#include <QMap>
#include <QTimer>

class QSocketNotifier;

// An opened hidraw device node. The controller uses unnumbered reports: hidraw hands them over
// without a report ID, so every input report gets report ID 0 put in front, and output
// reports are written with report ID 0 first (the kernel strips it). Reading waits on the
// node and on a wake-up, so releasing the device does not wait for a read timeout.
class THidrawDevice : public THidDevice {
public:
    THidrawDevice(const THidDeviceInfo& info, int fd); // takes over fd
    ~THidrawDevice() override;
    bool Write(const QByteArray& report, int& errorCode) override;

protected:
    TReadResult ReadReport(QByteArray& report, int& errorCode) override;
    void InterruptRead() override;

private:
    int FFd;
    int FWake;
};
struct udev;
struct udev_monitor;

// The hidraw devices of this machine. hidapi enumerates them with their attributes; arrival
// and removal come from a libudev monitor on the "hidraw" subsystem, and because a system
// without a udev daemon delivers no such events, the device set is also compared every
// RescanIntervalMs. An opened device is its hidraw node, read and written directly (see
// THidrawDevice): hidapi's handles may not be used from two threads at once, and the reading
// thread and the window thread's writes use the device at the same time.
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
