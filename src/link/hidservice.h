#pragma once
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class TZEPDataLog;

// What enumeration tells about one attached HID device.
struct THidDeviceInfo {
    QString Path;          // the backend's key of the device (a device node, a simulator id)
    int VendorId = 0;
    int ProductId = 0;
    int Version = 0;       // device release number
    QString Product;
    QString Manufacturer;
    bool operator==(const THidDeviceInfo&) const = default;
};

// One opened HID device. Reports are read on a reading thread of the device and handed to
// the receiver's thread one at a time, in arrival order: the reading thread waits until the
// handler has run before it reads the next report, and releasing the device wakes it, so
// stopping never waits on a handler that cannot run.
class THidDevice {
public:
    using TReportHandler = std::function<void(const QByteArray& report)>; // report ID first
    using TErrorHandler = std::function<void(int errorCode)>;

    explicit THidDevice(const THidDeviceInfo& info);
    virtual ~THidDevice(); // derived classes call StopReading() in their own destructor
    THidDevice(const THidDevice&) = delete;
    THidDevice& operator=(const THidDevice&) = delete;

    const THidDeviceInfo& Info() const { return FInfo; }

    // Starts the reading thread; handlers run on receiver's thread. A read error is handed
    // over once per run of equal errors, and reading goes on after a short pause.
    void StartReading(QObject* receiver, TReportHandler onReport, TErrorHandler onError);
    // Stops the reading thread and waits for it to end; reports not yet handled are dropped.
    void StopReading();
    bool IsReading() const { return FThread.joinable(); }

    // Writes one output report (report ID first), blocking until written.
    // On failure returns false with the system's error code.
    virtual bool Write(const QByteArray& report, int& errorCode) = 0;

protected:
    enum class TReadResult { Report, Nothing, Error };
    // Waits a short while (about 100 ms at most) for one input report, report ID first.
    virtual TReadResult ReadReport(QByteArray& report, int& errorCode) = 0;
    // Makes a waiting ReadReport return soon; called when reading stops.
    virtual void InterruptRead() {}

private:
    struct TReader;
    void ReadLoop(const std::shared_ptr<TReader>& reader);
    static void Deliver(const std::shared_ptr<TReader>& reader, std::function<void()> call);

    THidDeviceInfo FInfo;
    std::shared_ptr<TReader> FReader;
    std::thread FThread;
};

// A thread-safe queue of input reports and read errors, filled by whoever stands in for the
// hardware (the in-process test service, the socket backend's receiving thread).
class THidReportQueue {
public:
    void PushReport(const QByteArray& report);
    void PushError(int errorCode);
    // Waits up to timeoutMs for an item; false when none came (or the wait was interrupted).
    bool Take(QByteArray& report, int& errorCode, int timeoutMs);
    void Interrupt();
    int Pending() const;

private:
    struct TItem {
        QByteArray Report;
        int ErrorCode = 0;
    };
    mutable std::mutex FMutex;
    std::condition_variable FReady;
    std::deque<TItem> FItems;
    bool FInterrupted = false;
};

// An opened device whose input comes from a THidReportQueue and whose output goes to a function.
class TQueuedHidDevice : public THidDevice {
public:
    using TWriter = std::function<bool(const QByteArray& report, int& errorCode)>;
    TQueuedHidDevice(const THidDeviceInfo& info, std::shared_ptr<THidReportQueue> queue, TWriter writer);
    ~TQueuedHidDevice() override;
    bool Write(const QByteArray& report, int& errorCode) override;

protected:
    TReadResult ReadReport(QByteArray& report, int& errorCode) override;
    void InterruptRead() override;

private:
    std::shared_ptr<THidReportQueue> FQueue;
    TWriter FWriter;
};

// The platform's HID service as the USB transport needs it. Notifications are signals
// emitted on the thread that owns the service (the window thread). Once shortly after the
// service was created, when the event loop runs, DeviceSetChanged is emitted by itself.
class HidService : public QObject {
    Q_OBJECT
public:
    explicit HidService(QObject* parent = nullptr);
    ~HidService() override;

    // The attached devices, in the service's order.
    virtual QList<THidDeviceInfo> Enumerate() = 0;
    // Opens a device for reading and writing; null when it cannot be opened (errorCode says why).
    virtual std::unique_ptr<THidDevice> Open(const THidDeviceInfo& info, int& errorCode) = 0;
    // The system's message text for an error code.
    virtual QString ErrorText(int errorCode) const;

signals:
    void DeviceArrived(const THidDeviceInfo& info);
    void DeviceRemoved(const THidDeviceInfo& info);
    // Emitted after the arrival or removal notifications of one change.
    void DeviceSetChanged();
};

// The environment variable that, when set, names the local socket of a device simulator;
// the controller link then talks to the simulator instead of the hidraw devices.
inline constexpr const char* HidSocketVariable = "ZEPCENTRAL_HID_SOCKET";

// The service for this run: the socket backend when ZEPCENTRAL_HID_SOCKET is set, else hidraw.
std::unique_ptr<HidService> CreateHidService(TZEPDataLog* dataLog);
