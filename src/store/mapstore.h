#pragma once
#include "storeresult.h"

class TStoreSession;

// The maps with their picture files and the nodes placed on them.
class TMapStore {
public:
    explicit TMapStore(TStoreSession& session) : FSession(session) {}

private:
    [[maybe_unused]] TStoreSession& FSession;
};
