#pragma once
#include "storeresult.h"

class TStoreSession;

// The nodes where a refused card raises an alarm.
class TAlarmNodeStore {
public:
    explicit TAlarmNodeStore(TStoreSession& session) : FSession(session) {}

private:
    [[maybe_unused]] TStoreSession& FSession;
};
