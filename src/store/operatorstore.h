#pragma once
#include "storeresult.h"

class TStoreSession;

// The operators' accounts and their rights; the site never loses its last account with the Security right.
class TOperatorStore {
public:
    explicit TOperatorStore(TStoreSession& session) : FSession(session) {}

private:
    [[maybe_unused]] TStoreSession& FSession;
};
