#pragma once
#include "storeresult.h"

#include <QString>

// What a save of a policy table (access groups, access profiles, timed-open profiles) came to:
// first the database's answer; once the database took the table and while the controller link
// is up, whether the controller was sent it. A link that is down is no failure of the save; a
// table the controller model will not send (a time window that is not hexadecimal) is.
struct TPolicySaveResult {
    TStoreResult Stored = TStoreResult::Done();
    bool Sent = false;
    // Why the controller was not sent what the database took, for the operator; empty otherwise.
    QString NotSent;

    bool Saved() const { return Stored.Saved() && NotSent.isEmpty(); }
    explicit operator bool() const { return Saved(); }
};
