/*
 * Runs the reading thread of an opened HID device and hands what it reads to a receiver's thread.
 * It also provides a queue-fed device for backends that have no device node, and picks the backend
 * for the run. StartReading makes a TReader that the device, its thread and every queued handover
 * share. ReadLoop calls the derived ReadReport and, through Deliver, waits for each handler to
 * finish on the receiver's thread before it reads again. StopReading sets Stop under the reader's
 * mutex, wakes every wait and the derived read, then joins the thread.
 */
#include "hidservice.h"

#include "hidapiservice.h"
#include "sockethidservice.h"

#include <QMetaObject>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <cstring>

// ---- THidDevice ------------------------------------------------------------

struct THidDevice::TReader {
    // Held weakly: when the receiver has been destroyed, Deliver posts nothing and returns at
    // once.
    QPointer<QObject> Receiver;
    TReportHandler OnReport;
    TErrorHandler OnError;
    std::atomic<bool> Stop{false};
    std::mutex Mutex;
    std::condition_variable Changed;
    // Each handover gets the next ticket, and Deliver waits until Handled reaches it, so at most
    // one handover is outstanding.
    uint64_t Posted = 0;  // handovers posted to the receiver
    uint64_t Handled = 0; // handovers that have run (or were skipped)
};

THidDevice::THidDevice(const THidDeviceInfo& info)
    : FInfo(info)
{
}

THidDevice::~THidDevice()
{
    // A derived class must have stopped reading: its ReadReport is gone by now.
    Q_ASSERT(!FThread.joinable());
}

void THidDevice::StartReading(QObject* receiver, TReportHandler onReport, TErrorHandler onError)
{
    // A second call first ends the running thread, because assigning to a joinable std::thread
    // would terminate the program.
    StopReading();
    // The reader is shared with the thread and the queued lambdas, so it outlives StopReading's
    // reset while a handover is still queued.
    auto reader = std::make_shared<TReader>();
    reader->Receiver = receiver;
    reader->OnReport = std::move(onReport);
    reader->OnError = std::move(onError);
    FReader = reader;
    FThread = std::thread([this, reader] { ReadLoop(reader); });
}

void THidDevice::StopReading()
{
    if (!FThread.joinable())
        return;
    {
        // Stop is set under the mutex so a waiter cannot miss it between checking its condition
        // and going to sleep.
        std::lock_guard lock(FReader->Mutex);
        FReader->Stop = true;
    }
    FReader->Changed.notify_all();
    // Wakes a ReadReport that is waiting on its source; without it, join could wait for the whole
    // read timeout.
    InterruptRead();
    FThread.join();
    FReader.reset();
}

void THidDevice::Deliver(const std::shared_ptr<TReader>& reader, std::function<void()> call)
{
    uint64_t ticket;
    {
        std::lock_guard lock(reader->Mutex);
        ticket = ++reader->Posted;
    }
    QObject* receiver = reader->Receiver.data();
    if (!receiver)
        return;
    QMetaObject::invokeMethod(
        receiver,
        [reader, ticket, call = std::move(call)] {
            // The reading thread goes on also when a handler fails (a log that cannot be
            // written); the failure itself goes on to the program's general error handler.
            const auto handled = qScopeGuard([&] {
                {
                    std::lock_guard lock(reader->Mutex);
                    reader->Handled = ticket;
                }
                reader->Changed.notify_all();
            });
            // After StopReading, a handover that is still queued runs only to set Handled, and its
            // report is dropped.
            if (!reader->Stop)
                call();
        },
        Qt::QueuedConnection);
    // The wait also ends on Stop, so StopReading called on the receiver's thread cannot deadlock
    // against a handover that this same thread would have to run.
    std::unique_lock lock(reader->Mutex);
    reader->Changed.wait(lock, [&] { return reader->Handled >= ticket || reader->Stop; });
}

void THidDevice::ReadLoop(const std::shared_ptr<TReader>& reader)
{
    int lastError = 0;
    while (!reader->Stop) {
        QByteArray report;
        int code = 0;
        switch (ReadReport(report, code)) {
        case TReadResult::Nothing:
            break;
        case TReadResult::Report:
            // Clearing lastError lets the same error be handed over again after a good report:
            // errors 5, 5, 5 give one OnError, while 5, a report, 5 give two.
            lastError = 0;
            Deliver(reader, [reader, report] { reader->OnReport(report); });
            break;
        case TReadResult::Error: {
            // A failing device tends to fail on every read: hand each run of equal errors over
            // once, and pause so a vanished device does not spin until its removal is seen.
            if (code != lastError)
                Deliver(reader, [reader, code] { reader->OnError(code); });
            lastError = code;
            std::unique_lock lock(reader->Mutex);
            // The pause ends early when StopReading sets Stop and notifies.
            reader->Changed.wait_for(lock, std::chrono::milliseconds(100), [&] { return bool(reader->Stop); });
            break;
        }
        }
    }
}

// ---- THidReportQueue / TQueuedHidDevice --------------------------------------

void THidReportQueue::PushReport(const QByteArray& report)
{
    {
        std::lock_guard lock(FMutex);
        FItems.push_back({report, 0});
    }
    FReady.notify_all();
}

void THidReportQueue::PushError(int errorCode)
{
    {
        std::lock_guard lock(FMutex);
        // An empty report carrying a code marks an error; TQueuedHidDevice::ReadReport treats code
        // 0 as a report, so PushError(0) arrives as an empty report.
        FItems.push_back({QByteArray(), errorCode});
    }
    FReady.notify_all();
}

bool THidReportQueue::Take(QByteArray& report, int& errorCode, int timeoutMs)
{
    std::unique_lock lock(FMutex);
    // An interrupt ends the wait even when nothing is queued, and it is cleared here, so it ends
    // only one Take; an item already queued is still returned.
    FReady.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !FItems.empty() || FInterrupted; });
    FInterrupted = false;
    if (FItems.empty())
        return false;
    report = FItems.front().Report;
    errorCode = FItems.front().ErrorCode;
    FItems.pop_front();
    return true;
}

void THidReportQueue::Interrupt()
{
    {
        std::lock_guard lock(FMutex);
        FInterrupted = true;
    }
    FReady.notify_all();
}

int THidReportQueue::Pending() const
{
    std::lock_guard lock(FMutex);
    return int(FItems.size());
}

TQueuedHidDevice::TQueuedHidDevice(const THidDeviceInfo& info, std::shared_ptr<THidReportQueue> queue, TWriter writer)
    : THidDevice(info)
    , FQueue(std::move(queue))
    , FWriter(std::move(writer))
{
}

TQueuedHidDevice::~TQueuedHidDevice()
{
    // Reading must stop here, because the base destructor asserts that the thread has ended and
    // this class's ReadReport is gone by then.
    StopReading();
}

bool TQueuedHidDevice::Write(const QByteArray& report, int& errorCode)
{
    return FWriter(report, errorCode);
}

THidDevice::TReadResult TQueuedHidDevice::ReadReport(QByteArray& report, int& errorCode)
{
    errorCode = 0;
    // On a timeout or an interrupt the loop in ReadLoop checks Stop again before the next read.
    if (!FQueue->Take(report, errorCode, 100))
        return TReadResult::Nothing;
    return errorCode ? TReadResult::Error : TReadResult::Report;
}

void TQueuedHidDevice::InterruptRead()
{
    FQueue->Interrupt();
}

// ---- HidService -------------------------------------------------------------

HidService::HidService(QObject* parent)
    : QObject(parent)
{
    // With delay 0 the signal is queued, so it comes once the event loop runs, after the creator
    // has connected its slots.
    QTimer::singleShot(0, this, [this] { emit DeviceSetChanged(); });
}

HidService::~HidService() = default;

QString HidService::ErrorText(int errorCode) const
{
    // The codes are errno values, and strerror's text is in the local 8-bit encoding.
    return QString::fromLocal8Bit(std::strerror(errorCode));
}

std::unique_ptr<HidService> CreateHidService(TZEPDataLog* dataLog)
{
    const QString socketPath = qEnvironmentVariable(HidSocketVariable);
    // An unset or empty variable selects the hidraw service.
    if (!socketPath.isEmpty())
        return std::make_unique<SocketHidService>(socketPath, dataLog);
    return std::make_unique<HidapiService>(dataLog);
}
