#pragma once
#include "storeresult.h"

class TStoreSession;

// The access profiles and the timed-open profiles with their weekly windows.
class TTimeProfileStore {
public:
    explicit TTimeProfileStore(TStoreSession& session) : FSession(session) {}

private:
    [[maybe_unused]] TStoreSession& FSession;
};
