#pragma once
#include "storeresult.h"

class TStoreSession;

// The audit trail as the operators read it.
class TAuditTrailStore {
public:
    explicit TAuditTrailStore(TStoreSession& session) : FSession(session) {}

private:
    [[maybe_unused]] TStoreSession& FSession;
};
