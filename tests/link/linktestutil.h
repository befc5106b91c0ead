#pragma once
#include "link/zeppacket.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>
#include <ostream>

inline void PrintTo(const TZEPPacket& packet, std::ostream* os)
{
    *os << packet.ToLogText().toStdString();
}

// Runs the event loop until the condition holds or the time is up; returns the condition.
inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 3000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// Runs the event loop for the given time.
inline void RunEvents(int ms)
{
    WaitUntil([] { return false; }, ms);
}
