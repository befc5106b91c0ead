#pragma once
#include "mylogger.h"

// Log of operator actions and program events (actionlog.log).
class TZEPActionLog : public TMyLogger {
public:
    using TMyLogger::TMyLogger;
    static constexpr int MaxLines = 20000;
};
