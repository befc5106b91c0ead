#pragma once
#include "hidservice.h"
#include "zepconnector.h"

#include <QTimer>

#include <memory>
#include <vector>

// The link to the controller over USB HID. The controller is the attached HID device that
// matches all five criteria; its 9-byte reports carry report ID 0 and one packet.
// After a match the connect notification follows ConnectDelayTimer (1000 ms), but packets
// can be sent from the moment the controller is found.
class TUSBCon : public TZEPConnector {
    Q_OBJECT
public:
    // Without a service the one of this run is created (CreateHidService): the simulator's
    // socket when ZEPCENTRAL_HID_SOCKET is set, else the hidraw devices.
    explicit TUSBCon(TZEPDataLog* dataLog, std::unique_ptr<HidService> service = nullptr, QObject* parent = nullptr);
    ~TUSBCon() override;

    // Match criteria; set them before Start.
    QString MatchProduct;
    int MatchVendorId = 0;
    int MatchProductId = 0;
    int MatchVersion = 0;
    QString MatchManufacturer;
    // The criteria of the controller with the profile's device number (500 gives ZEP500).
    void SetControllerCriteria(int deviceNumber);

    // Hooks the service's notifications and looks for the controller.
    void Start();
    bool SendPacket(const TZEPPacket& packet) override;

    // The device that matched the criteria, or null while searching.
    const THidDevice* CurrentDevice() const { return FCurrentDevice; }
    int OpenedDeviceCount() const { return int(FOpenedDevices.size()); }
    bool ConnectPending() const { return FConnectDelayTimer.isActive(); }
    HidService* Service() const { return FService.get(); }
    bool Matches(const THidDeviceInfo& info) const;

    static constexpr int ConnectDelayMs = 1000;

private:
    void DeviceArrived(const THidDeviceInfo& info);
    void DeviceRemoved(const THidDeviceInfo& info);
    void DeviceSetChanged();
    void ConnectDelayElapsed();
    void ReportReceived(const QByteArray& report);
    void ReadError(int errorCode);
    void ReleaseDevices();

    QTimer FConnectDelayTimer;
    const bool FDelayedConnect = true;
    std::unique_ptr<HidService> FService;
    std::vector<std::unique_ptr<THidDevice>> FOpenedDevices;
    THidDevice* FCurrentDevice = nullptr;
    bool FStarted = false;
};

// Name of a device in the log lines: vendor ID in decimal, ":" and the product string.
QString HidDeviceLogName(const THidDeviceInfo& info);
