#pragma once
#include "storeresult.h"

class TStoreSession;

// The site's options: the free-field captions and the card-print picture.
class TOptionStore {
public:
    explicit TOptionStore(TStoreSession& session) : FSession(session) {}

private:
    [[maybe_unused]] TStoreSession& FSession;
};
