#include "usbcon.h"

#include <algorithm>

QString HidDeviceLogName(const THidDeviceInfo& info)
{
    return QString::number(info.VendorId) + QLatin1Char(':') + info.Product;
}

TUSBCon::TUSBCon(TZEPDataLog* dataLog, std::unique_ptr<HidService> service, QObject* parent)
    : TZEPConnector(dataLog, parent)
    , FService(service ? std::move(service) : CreateHidService(dataLog))
{
    FConnectDelayTimer.setInterval(ConnectDelayMs);
    FConnectDelayTimer.setSingleShot(true);
    connect(&FConnectDelayTimer, &QTimer::timeout, this, &TUSBCon::ConnectDelayElapsed);
    LogData(QStringLiteral("USBCon: Created"));
}

TUSBCon::~TUSBCon()
{
    // Stop every reading thread before anything they hand reports to goes away.
    ReleaseDevices();
    FService.reset();
    LogData(QStringLiteral("USBCon: Destroyed"));
}

void TUSBCon::SetControllerCriteria(int deviceNumber)
{
    MatchProduct = QStringLiteral("ZEP") + QString::number(deviceNumber);
    MatchVendorId = 0;
    MatchProductId = 2;
    MatchVersion = 0;
    MatchManufacturer = QStringLiteral("Larkspur Electronica");
}

bool TUSBCon::Matches(const THidDeviceInfo& info) const
{
    return info.Product == MatchProduct && info.VendorId == MatchVendorId && info.ProductId == MatchProductId &&
           info.Version == MatchVersion && info.Manufacturer == MatchManufacturer;
}

void TUSBCon::Start()
{
    if (FStarted)
        return;
    FStarted = true;
    NotifyDisconnected();
    connect(FService.get(), &HidService::DeviceArrived, this, &TUSBCon::DeviceArrived);
    connect(FService.get(), &HidService::DeviceRemoved, this, &TUSBCon::DeviceRemoved);
    connect(FService.get(), &HidService::DeviceSetChanged, this, &TUSBCon::DeviceSetChanged);
    // Hooking the arrival notification reports the devices already attached, and hooking
    // the device-set change runs one at once.
    for (const THidDeviceInfo& info : FService->Enumerate())
        DeviceArrived(info);
    DeviceSetChanged();
    LogData(QStringLiteral("USBCon: Started"));
}

void TUSBCon::ReleaseDevices()
{
    FCurrentDevice = nullptr;
    for (auto& device : FOpenedDevices)
        device->StopReading();
    FOpenedDevices.clear();
}

void TUSBCon::DeviceSetChanged()
{
    // The controller is dropped with the others without a disconnect notification; when it is
    // found again, a new connect notification follows the delay. Its handle itself is kept
    // open and reading across the change, so that a report in flight while an unrelated
    // device comes or goes is not lost.
    std::unique_ptr<THidDevice> kept;
    const auto current = std::find_if(FOpenedDevices.begin(), FOpenedDevices.end(),
                                      [this](const auto& d) { return d.get() == FCurrentDevice; });
    if (current != FOpenedDevices.end()) {
        kept = std::move(*current);
        FOpenedDevices.erase(current);
    }
    ReleaseDevices();
    for (const THidDeviceInfo& info : FService->Enumerate()) {
        int errorCode = 0;
        std::unique_ptr<THidDevice> device;
        if (kept && kept->Info() == info)
            device = std::move(kept);
        else
            device = FService->Open(info, errorCode);
        const bool matches = Matches(info);
        if (device) {
            THidDevice* opened = device.get();
            FOpenedDevices.push_back(std::move(device));
            if (matches) {
                if (FCurrentDevice)
                    FCurrentDevice->StopReading(); // only the current device is read
                FCurrentDevice = opened;
                if (!opened->IsReading())
                    opened->StartReading(
                        this, [this](const QByteArray& report) { ReportReceived(report); },
                        [this](int code) { ReadError(code); });
                if (FDelayedConnect) {
                    if (!FConnectDelayTimer.isActive()) // a running delay is not restarted
                        FConnectDelayTimer.start();
                    LogData(QStringLiteral("USBCon: Timer Enabled"));
                } else {
                    NotifyConnected();
                }
            } else {
                opened->StopReading();
            }
        } else if (matches) {
            // Usually missing access rights on the device node: say so instead of searching silently.
            LogData(QStringLiteral("USBCon: Cannot open ") + HidDeviceLogName(info) + QStringLiteral(": ") +
                    FService->ErrorText(errorCode));
        }
        LogData(QStringLiteral("USBCon: Enum of ") + HidDeviceLogName(info));
    }
    if (kept)
        kept->StopReading(); // the controller is no longer attached
}

void TUSBCon::DeviceArrived(const THidDeviceInfo& info)
{
    LogData(QStringLiteral("USBCon: Arrival of ") + HidDeviceLogName(info));
}

void TUSBCon::DeviceRemoved(const THidDeviceInfo& info)
{
    LogData(QStringLiteral("USBCon: Removal of ") + HidDeviceLogName(info));
    if (!FCurrentDevice || FCurrentDevice->Info().Path != info.Path)
        return;
    LogData(QStringLiteral("USBCon: Connected device is removed"));
    const auto it = std::find_if(FOpenedDevices.begin(), FOpenedDevices.end(),
                                 [this](const auto& d) { return d.get() == FCurrentDevice; });
    FCurrentDevice = nullptr;
    if (it != FOpenedDevices.end()) {
        (*it)->StopReading();
        FOpenedDevices.erase(it);
    }
    // A controller that has gone is not announced as connected a moment later.
    FConnectDelayTimer.stop();
    NotifyDisconnected();
}

void TUSBCon::ConnectDelayElapsed()
{
    FConnectDelayTimer.stop();
    if (FCurrentDevice)
        NotifyConnected();
}

void TUSBCon::ReportReceived(const QByteArray& report)
{
    if (report.size() < 9) {
        LogData(QStringLiteral("USBCon: Short report dropped (%1 bytes)").arg(report.size()));
        return;
    }
    NotifyPacket(TZEPPacket::FromBytes(report.constData() + 1, 8));
}

void TUSBCon::ReadError(int errorCode)
{
    LogData(QStringLiteral("USBCon: API Error (%1)").arg(errorCode));
}

bool TUSBCon::SendPacket(const TZEPPacket& packet)
{
    if (!FCurrentDevice)
        return false;
    QByteArray report(1, '\0');
    report += packet.ToByteArray();
    int errorCode = 0;
    if (!FCurrentDevice->Write(report, errorCode)) {
        LogData(QStringLiteral("USBCon: Write error: ") + FService->ErrorText(errorCode));
        return false;
    }
    LogData(QStringLiteral("USBCon: Sent packet: ") + packet.ToLogText());
    return true;
}
