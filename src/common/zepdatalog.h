#pragma once
#include "mylogger.h"

// Log of controller traffic and database errors of the event path (datalog.log).
class TZEPDataLog : public TMyLogger {
public:
    using TMyLogger::TMyLogger;
    static constexpr int MaxLines = 50000;
};
