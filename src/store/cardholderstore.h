#pragma once
#include "storeresult.h"

class TStoreSession;

// The card holders of the site, with their photographs and the nodes that keep them locally.
class TCardHolderStore {
public:
    explicit TCardHolderStore(TStoreSession& session) : FSession(session) {}

private:
    [[maybe_unused]] TStoreSession& FSession;
};
