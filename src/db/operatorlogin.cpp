/*
 * Checks an operator's user name and password against the Security table through the connector,
 * filling the user's group, title, rights and name on success and leaving the reason for a refusal
 * in FReason. A stored value that starts with "$argon2" is verified as a hash; any other is
 * compared as plain text and, after a match, replaced by a fresh hash.
 */
#include "operatorlogin.h"

#include "mydbconnector.h"
#include "passwordhash.h"

namespace {
bool IsHash(const QString& stored)
{
    return stored.startsWith(QLatin1String("$argon2"));
}
} // namespace

bool TOperatorLogin::Check(const QString& userName, const QString& password, TSecurityUser& user)
{
    FReason.clear();
    if (!FDb.IsConnected()) {
        FReason = QStringLiteral("not connected");
        return false;
    }
    std::unique_ptr<TMyQuery> query;
    const bool opened =
        FDb.Query(QStringLiteral("SELECT * FROM Security WHERE (SecUsername = %1)").arg(FDb.Quote(userName)), query);
    if (!opened) {
        FReason = FDb.GetLastError();
        FDb.FreeQuery(query);
        return false;
    }
    // Both an unknown name and a duplicated one are refused, with a reason such as "2 rows for the
    // user name".
    if (query->RecordCount() != 1) {
        FReason = QStringLiteral("%1 rows for the user name").arg(query->RecordCount());
        FDb.FreeQuery(query);
        return false;
    }
    const QString stored = query->FieldAsString(QStringLiteral("SecPassword"));
    const bool hashed = IsHash(stored);
    const bool matches = hashed ? VerifyPassword(stored, password) : stored == password;
    if (!matches) {
        FReason = QStringLiteral("wrong password");
        FDb.FreeQuery(query);
        return false;
    }
    user.SecurityGroup = query->FieldAsInteger(QStringLiteral("SecurityGroup"));
    user.SecurityTitle = query->FieldAsString(QStringLiteral("SecurityTitle"));
    user.SecurityRights = query->FieldAsString(QStringLiteral("SecurityRights")).left(4);
    user.SecUsername = query->FieldAsString(QStringLiteral("SecUsername")).left(50);
    FDb.FreeQuery(query);

    // An empty hash leaves the plain text stored; the login succeeds whatever the UPDATE returns.
    if (!hashed) {
        const QString hash = HashPassword(password);
        if (!hash.isEmpty())
            FDb.Execute(QStringLiteral("UPDATE Security SET SecPassword = %1 WHERE SecurityGroup = %2")
                            .arg(FDb.Quote(hash))
                            .arg(user.SecurityGroup));
    }
    return true;
}
