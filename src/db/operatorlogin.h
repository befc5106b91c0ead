#pragma once
#include "common/publictypes.h"

#include <QString>

class TMyDBConnector;

// Checks an operator's user name and password against table Security. The user name is found
// through the quoting helper and must name exactly one row; the password is compared in code,
// exactly (case matters), against the stored salted hash. A row that still holds a plain
// password (an older database) logs in when it matches exactly and is rewritten hashed.
class TOperatorLogin {
public:
    explicit TOperatorLogin(TMyDBConnector& db) : FDb(db) {}

    // True and the operator filled in when the login is right.
    bool Check(const QString& userName, const QString& password, TSecurityUser& user);
    // Why the last Check failed, for the log (never shown to the operator).
    QString LastReason() const { return FReason; }

private:
    TMyDBConnector& FDb;
    QString FReason;
};
