#pragma once
#include "hidservice.h"

#include <atomic>
#include <vector>

// HID devices of another process (the controller simulator) reached through a local
// (Unix-domain, stream) socket named by ZEPCENTRAL_HID_SOCKET (a full path, or a bare name in
// the temporary folder as with Qt's local sockets). The other process listens;
// the workstation connects, and the devices it announces behave like attached USB HID devices.
//
// Wire format: one JSON object per line (UTF-8, ended by "\n"); "msg" names the message.
// Reports are written as lowercase hexadecimal text, report ID first (a controller report
// is 9 bytes: 00 and one 8-byte packet).
//
//   workstation -> device side
//     {"msg":"hello"}                               sent after connecting
//     {"msg":"open","id":1}                         the workstation opened device 1
//     {"msg":"close","id":1}                        ... and released it
//     {"msg":"output","id":1,"report":"00460008..."} one output report to device 1
//   device side -> workstation
//     {"msg":"attach","id":1,"vendorId":0,"productId":2,"version":0,
//      "product":"ZEP500","manufacturer":"Larkspur Electronica"}
//                                                   device 1 is plugged in
//     {"msg":"detach","id":1}                       device 1 is unplugged
//     {"msg":"ready"}                               answers "hello" after the attach lines of
//                                                   every device already present
//     {"msg":"input","id":1,"report":"006c05000205010000"}  one input report
//     {"msg":"readError","id":1,"code":5}           a read error with its system error code
//
// Key order carries no meaning (the workstation writes keys sorted: {"id":1,"msg":"open"}),
// so the device side parses the JSON rather than comparing text. Ids are chosen by the device
// side (positive integers); an "attach" of an id already attached replaces that device
// (removal, then arrival). At start the workstation waits up to HelloTimeoutMs (2 s) for
// "ready", so the devices present then are found by the first enumeration rather than
// announced one by one. Input for a device nobody opened is kept until it is read. A write
// succeeds when the line was handed to the socket; writes to a device that is not attached
// fail with ENODEV. Lines that cannot be understood are ignored (and logged). When the
// connection is lost every device is removed, and the connection is tried again every
// ReconnectIntervalMs (2 s).
class SocketHidService : public HidService {
    Q_OBJECT
public:
    explicit SocketHidService(const QString& socketPath, TZEPDataLog* dataLog, QObject* parent = nullptr);
    ~SocketHidService() override;

    QList<THidDeviceInfo> Enumerate() override;
    std::unique_ptr<THidDevice> Open(const THidDeviceInfo& info, int& errorCode) override;

    bool IsLinked() const { return FFd.load() >= 0; }
    static constexpr int ReconnectIntervalMs = 2000;
    static constexpr int HelloTimeoutMs = 2000;

private:
    struct TDevice {
        int Id = 0;
        THidDeviceInfo Info;
        std::shared_ptr<THidReportQueue> Queue;
    };
    TDevice* Find(int id); // under FMutex
    void Run();
    bool ConnectSocket();
    void HandleLine(const QByteArray& line, bool& ready);
    void DropAllDevices();
    bool SendLine(const QByteArray& line, int& errorCode);
    void Log(const QString& line);
    void PostArrival(const THidDeviceInfo& info);
    void PostRemoval(const THidDeviceInfo& info);

    QString FSocketPath;
    TZEPDataLog* FDataLog;
    std::atomic<int> FFd{-1};
    int FWakeFd = -1;
    std::atomic<bool> FStop{false};
    std::thread FThread;

    std::mutex FWriteMutex;    // one writer at a time; the socket is not closed during a write
    mutable std::mutex FMutex; // guards the fields below
    std::condition_variable FReadyChanged;
    bool FReadyOnce = false;
    std::vector<TDevice> FDevices; // in the order they were attached
};
