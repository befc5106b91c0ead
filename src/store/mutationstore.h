#pragma once
#include "storeresult.h"

class TStoreSession;

// The clean-ups of the stored events and of the presence tables.
class TMutationStore {
public:
    explicit TMutationStore(TStoreSession& session) : FSession(session) {}

private:
    [[maybe_unused]] TStoreSession& FSession;
};
