#pragma once
#include "storeresult.h"

class TStoreSession;

// The reports: the history, the attendance list and the time-attendance report.
class TReportStore {
public:
    explicit TReportStore(TStoreSession& session) : FSession(session) {}

private:
    [[maybe_unused]] TStoreSession& FSession;
};
