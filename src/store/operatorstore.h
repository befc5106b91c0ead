#pragma once
#include "storeresult.h"

#include "common/publictypes.h"

#include <QString>
#include <QVector>

class TStoreSession;

// What the operators view changes of an account.
struct TOperatorChange {
    QString Title;
    QString UserName;
    unsigned Rights = RightMutations;
    QString Password; // as typed; empty keeps the stored one
};

// The operators' accounts and their rights; the site never loses its last account with the Security right.
//
// Login names are unique, letter case aside (as the login finds them); a password is stored
// hashed, never as typed. The first account and the only one are never removed, and nobody takes
// the Security right away from the account they are logged in as.
class TOperatorStore {
public:
    explicit TOperatorStore(TStoreSession& session) : FSession(session) {}

    // All accounts by SecurityGroup; empty when the database cannot be read.
    QVector<TSecurityUser> List() const;

    // Saves title, login name, rights and (when one is typed) the password of an account.
    TStoreResult Save(int securityGroup, const TOperatorChange& change);
    // Adds an account "New user" with login and password "initpwd" and only the mutations; its
    // SecurityGroup in newGroup.
    TStoreResult Add(int* newGroup = nullptr);
    // Why the account may not be removed, in the operator's words; empty when it may (or when the
    // database cannot say: Remove tells then).
    QString RemovalRefusal(int securityGroup) const;
    // Removes an account that may be removed.
    TStoreResult Remove(int securityGroup);

    // The login name a new account gets, and its first password.
    static QString NewAccountLogin() { return QStringLiteral("initpwd"); }

private:
    TStoreSession& FSession;
};
