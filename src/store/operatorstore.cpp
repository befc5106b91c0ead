/*
 * Manages the Security table of operator accounts: listing, adding, editing and removing them,
 * each change in a TUnitOfWork that watches the affected rows with the password column recorded
 * only as changed. The first account and the last remaining account are never removed. The
 * Security right is never taken from the last account holding it, nor from the operator's own
 * account. A renamed account may not take another account's username. Passwords are hashed before
 * any database work, and Save judges the account by the row its watch reads under the lock.
 */
#include "operatorstore.h"

#include "storesession.h"
#include "unitofwork.h"

#include "common/translation.h"
#include "db/mydbconnector.h"
#include "db/passwordhash.h"

#include <QMap>

namespace {
const QString Kind = QStringLiteral("Operator");
const QString Rows = QStringLiteral("SELECT SecurityGroup, SecurityTitle, SecUsername, SecurityRights, SecPassword FROM Security");
const QString ByGroup = QStringLiteral(" WHERE SecurityGroup = ?");
// The hash is recorded only as "changed".
const QStringList Secret = {QStringLiteral("SecPassword")};
// The account made with the database; it is never removed.
constexpr int FirstAccount = 1;

QString LastSecurityHolder()
{
    return Tr("This is the last account with the Security / users right: nobody could manage the operators any more.");
}

// The rights of every account by SecurityGroup; false when they cannot be read.
bool ReadRights(TMyDBConnector& db, QMap<int, unsigned>& rights)
{
    std::unique_ptr<TMyQuery> query;
    if (!db.Query(QStringLiteral("SELECT SecurityGroup, SecurityRights FROM Security"), {}, query))
        return false;
    // Rights are kept as the numeric value of the stored text; QMap::insert keeps only the last
    // row read for a repeated SecurityGroup.
    for (query->First(); !query->Eof(); query->Next())
        rights.insert(query->FieldAsInteger(QStringLiteral("SecurityGroup")),
                      RightsValue(query->FieldAsString(QStringLiteral("SecurityRights"))));
    return true;
}

// Whether an account besides the one given holds the Security right.
bool OtherSecurityHolder(const QMap<int, unsigned>& rights, int securityGroup)
{
    // Example: rights {1: Security, 2: none}; for group 1 this returns false, for group 2 true.
    for (auto it = rights.cbegin(); it != rights.cend(); ++it)
        if (it.key() != securityGroup && (it.value() & RightSecurity) != 0)
            return true;
    return false;
}

// Why the account may not be removed (refusal stays empty when it may); false when the accounts
// cannot be read.
bool CheckRemoval(TMyDBConnector& db, int securityGroup, QString& refusal)
{
    QMap<int, unsigned> rights;
    if (!ReadRights(db, rights))
        return false;
    // The first account, and an account that is the only one left, are refused before the
    // Security-right rule is checked.
    if (securityGroup == FirstAccount || (rights.size() == 1 && rights.contains(securityGroup)))
        refusal = Tr("Cannot delete last / first user");
    else if ((rights.value(securityGroup) & RightSecurity) != 0 && !OtherSecurityHolder(rights, securityGroup))
        refusal = LastSecurityHolder();
    // Returns true whenever the rights were read, refused or not; callers must look at refusal as
    // well.
    return true;
}

QString FieldText(const TAuditFields& fields, const QString& name)
{
    for (const auto& field : fields)
        if (field.first.compare(name, Qt::CaseInsensitive) == 0)
            return field.second;
    return {};
}
} // namespace

QVector<TSecurityUser> TOperatorStore::List() const
{
    QVector<TSecurityUser> users;
    TMyDBConnector* db = FSession.Database();
    if (!db || !db->IsConnected())
        return users;
    std::unique_ptr<TMyQuery> query;
    if (db->Query(QStringLiteral("SELECT SecurityGroup, SecurityTitle, SecurityRights, SecUsername FROM Security "
                                 "ORDER BY SecurityGroup ASC"),
                  {}, query))
        for (query->First(); !query->Eof(); query->Next()) {
            TSecurityUser user;
            user.SecurityGroup = query->FieldAsInteger(QStringLiteral("SecurityGroup"));
            user.SecurityTitle = query->FieldAsString(QStringLiteral("SecurityTitle"));
            // Rights are cut to four characters and names to fifty, whatever the column holds.
            user.SecurityRights = query->FieldAsString(QStringLiteral("SecurityRights")).left(4);
            user.SecUsername = query->FieldAsString(QStringLiteral("SecUsername")).left(50);
            users << user;
        }
    return users;
}

TStoreResult TOperatorStore::Save(int securityGroup, const TOperatorChange& change)
{
    // Stored as the login checks it: hashed, never as typed.
    QString hash;
    // An empty password leaves the stored hash unchanged; an empty hash means hashing failed and
    // stops before any database work.
    if (!change.Password.isEmpty()) {
        hash = HashPassword(change.Password);
        if (hash.isEmpty())
            return TStoreResult::Failed(Tr("The password could not be stored."));
    }
    TUnitOfWork work(FSession);
    // The watch reads the account first, under the lock: the rules below judge the account as it
    // stands now, not as the view loaded it, without a statement of their own.
    TAuditRows current;
    bool currentRead = false;
    work.Watch(Kind, [&](TMyDBConnector& db) {
        TAuditRows rows = TAuditTrail::ReadRows(db, Rows + ByGroup, {securityGroup});
        // Only the first rows this reader returns are kept in current, however often the watch
        // calls it.
        if (!currentRead) {
            current = rows;
            currentRead = true;
        }
        return rows;
    }, Secret);
    QString oldName;
    const TStoreResult result = work.Run([&](TMyDBConnector& db, QString& refusal) {
        // The audit rows are keyed by the SecurityGroup in decimal text.
        const auto account = current.constFind(QString::number(securityGroup));
        if (account == current.cend()) {
            // Removed meanwhile at another workstation, or not readable.
            bool read = false;
            if (ReadScalar(db, QStringLiteral("SELECT SecurityGroup FROM Security") + ByGroup, {securityGroup}, &read).isNull() && read)
                refusal = Tr("This user no longer exists.");
            return false;
        }
        oldName = FieldText(*account, QStringLiteral("SecUsername"));
        // The Security-right checks apply only when the stored account has the right and the
        // change drops it.
        if ((RightsValue(FieldText(*account, QStringLiteral("SecurityRights"))) & RightSecurity) != 0
            && (change.Rights & RightSecurity) == 0) {
            // Without the Security right nobody at this desk could manage the operators any more.
            const QString self = FSession.OperatorName();
            // An empty operator name skips the own-account check, leaving only the last-holder
            // check.
            if (!self.isEmpty() && oldName.compare(self, Qt::CaseInsensitive) == 0) {
                refusal = Tr("You cannot take the Security / users right away from your own account: nobody could manage the "
                             "operators any more.");
                return false;
            }
            QMap<int, unsigned> rights;
            if (!ReadRights(db, rights))
                return false;
            if (!OtherSecurityHolder(rights, securityGroup)) {
                refusal = LastSecurityHolder();
                return false;
            }
        }
        // Only a changed username is checked for duplicates; the comparison here is exact, so a
        // change of letter case alone still runs the query.
        if (change.UserName != oldName) {
            // Another account of that name (letter case aside, as the login finds it).
            bool read = false;
            const QVariant other = ReadScalar(
                db, QStringLiteral("SELECT SecurityGroup FROM Security WHERE (SecUsername = ?) AND (SecurityGroup <> ?)"),
                {change.UserName, securityGroup}, &read);
            if (!read)
                return false;
            if (other.isValid()) {
                refusal = Tr("The username already exists!");
                return false;
            }
        }
        QString sql = QStringLiteral("UPDATE Security SET SecurityTitle = ?, SecUsername = ?, SecurityRights = ?, "
                                     "SecurityRights2 = \"0000\", SecurityRights3 = \"0000\", SecurityRights4 = \"0000\"");
        QVariantList values{change.Title, change.UserName,
                            QStringLiteral("%1").arg(change.Rights, 4, 16, QLatin1Char('0')).toUpper()};
        if (!hash.isEmpty()) {
            sql += QStringLiteral(", SecPassword = ?");
            values << hash;
        }
        values << securityGroup;
        return db.ExecuteAny(sql + ByGroup, values);
    });
    if (result)
        FSession.LogAction(QStringLiteral("Changed user ") + oldName + QStringLiteral(" -> ") + change.UserName);
    else if (result.IsFailure())
        FSession.LogAction(QStringLiteral("Changing user ") + oldName + QStringLiteral(" failed: ") + result.Reason());
    return result;
}

TStoreResult TOperatorStore::Add(int* newGroup)
{
    // Every new account gets NewAccountLogin as its username and, hashed, as its password.
    const QString hash = HashPassword(NewAccountLogin());
    if (hash.isEmpty())
        return TStoreResult::Failed(Tr("The password could not be stored."));
    TUnitOfWork work(FSession);
    work.Watch(Kind, Rows, {}, Secret);
    int id = 0;
    const TStoreResult result = work.Run([&](TMyDBConnector& db, QString&) {
        if (!db.Execute(QStringLiteral("INSERT INTO Security (SecurityTitle, SecurityRights, SecUsername, SecPassword, "
                                       "SecurityRights2, SecurityRights3, SecurityRights4) VALUES(\"New user\", \"0001\", ?, ?, "
                                       "\"0000\", \"0000\", \"0000\")"),
                        {NewAccountLogin(), hash}))
            return false;
        // The new SecurityGroup is taken as the highest one right after the insert, inside the
        // same unit of work.
        id = TMyQuery::ToInteger(ReadScalar(db, QStringLiteral("SELECT MAX(SecurityGroup) FROM Security"), {}));
        return true;
    });
    if (result && newGroup)
        *newGroup = id;
    return result;
}

QString TOperatorStore::RemovalRefusal(int securityGroup) const
{
    QString refusal;
    TMyDBConnector* db = FSession.Database();
    // Without a connected database, or when the rights cannot be read, the refusal stays empty, so
    // nothing is blocked here; Remove checks again inside its unit of work.
    if (db && db->IsConnected())
        CheckRemoval(*db, securityGroup, refusal);
    return refusal;
}

TStoreResult TOperatorStore::Remove(int securityGroup)
{
    TUnitOfWork work(FSession);
    work.Watch(Kind, Rows + ByGroup, {securityGroup}, Secret);
    return work.Run([&](TMyDBConnector& db, QString& refusal) {
        // The check repeats inside the unit of work, so the account is judged as it stands now; a
        // non-empty refusal stops the delete.
        return CheckRemoval(db, securityGroup, refusal) && refusal.isEmpty()
            && db.ExecuteAny(QStringLiteral("DELETE * FROM Security") + ByGroup, {securityGroup});
    });
}
