#pragma once
#include "storeresult.h"

class TStoreSession;

// The access groups with their rules, saved from the controller model and sent after the commit.
class TAccessGroupStore {
public:
    explicit TAccessGroupStore(TStoreSession& session) : FSession(session) {}

private:
    [[maybe_unused]] TStoreSession& FSession;
};
