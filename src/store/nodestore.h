#pragma once
#include "storeresult.h"

class TStoreSession;

// The nodes and the node groups.
class TNodeStore {
public:
    explicit TNodeStore(TStoreSession& session) : FSession(session) {}

private:
    [[maybe_unused]] TStoreSession& FSession;
};
