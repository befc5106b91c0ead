#pragma once
#include "link/zeppacket.h"

#include <QFile>
#include <QString>

// The simulator's trace: every packet in both directions and what the simulator did, one
// line each with the time of day, to standard error or to a file; a silent log writes and
// formats nothing (for bursts, where the trace would cost more than the controller).
class TSimLog {
public:
    // An empty path writes to standard error.
    explicit TSimLog(const QString& path = QString(), bool silent = false);
    bool IsOpen() const { return FFile.isOpen(); }
    bool WritesToFile() const { return FToFile; }

    void Line(const QString& text);
    void Received(const QString& front, const TZEPPacket& packet);
    void Sent(const QString& front, const TZEPPacket& packet);

private:
    QFile FFile;
    bool FToFile = false;
};
