#pragma once
#include "policysave.h"

class TStoreSession;

// The access profiles and the timed-open profiles with their weekly windows, saved from the
// controller model and sent after the commit. A save writes only the profiles whose name or
// windows the operator changed, so another workstation's changes to the others survive (and
// are taken into the model).
class TTimeProfileStore {
public:
    explicit TTimeProfileStore(TStoreSession& session) : FSession(session) {}

    // Saves the model's profiles of one kind (all or none) and, while the controller link is
    // up, uploads them all.
    TPolicySaveResult SaveAccessProfiles();
    TPolicySaveResult SaveOpenProfiles();

private:
    TStoreSession& FSession;
};
