#pragma once
#include "policysave.h"
#include "storeresult.h"

#include <QString>

class TStoreSession;

// The access groups with their rules, saved from the controller model and sent after the commit.
// A save writes only the groups whose name or rules the operator changed, so another
// workstation's changes to the other groups survive (and are taken into the model).
class TAccessGroupStore {
public:
    explicit TAccessGroupStore(TStoreSession& session) : FSession(session) {}

    // Saves the model's access groups (all or none) and, while the controller link is up,
    // uploads them all.
    TPolicySaveResult Save();

    // The number of card holders (not deleted) of the group; false when it cannot be read.
    bool CountCardHolders(int agid, int& count) const;
    // Moves every card holder of one group to another.
    TStoreResult MoveCardHolders(int fromAgid, const QString& fromName, int toAgid, const QString& toName);

private:
    TStoreSession& FSession;
};
