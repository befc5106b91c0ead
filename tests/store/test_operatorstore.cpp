// Operators through their store: names as typed, login names that stay unique, the site that
// keeps an account with the Security right, and saves that leave nothing behind when they fail.
#include "storefixture.h"

#include "db/operatorlogin.h"

namespace {

// The password column is part of the snapshot, so a test sees both a changed password and any
// plain text stored there.
const QString Accounts = QStringLiteral("SELECT SecurityGroup, SecurityTitle, SecUsername, SecurityRights, SecPassword FROM Security "
                                        "ORDER BY SecurityGroup");
constexpr unsigned AllRights = 0x0FFF;

class TOperatorStoreTest : public TStoreTest {
protected:
    TOperatorStore& Operators() { return Store->Operators(); }
    // A new account with a login name and rights of its own.
    int AddAccount(const QString& userName, unsigned rights)
    {
        // Add hands back the new account's number through the pointer. Save then gives the account
        // the title Desk and no password.
        int group = 0;
        EXPECT_TRUE(Operators().Add(&group));
        const TStoreResult saved = Operators().Save(group, {QStringLiteral("Desk"), userName, rights, {}});
        EXPECT_TRUE(saved) << saved.Reason().toStdString();
        return group;
    }
    TSecurityUser Account(int group)
    {
        for (const TSecurityUser& user : Operators().List())
            if (user.SecurityGroup == group)
                return user;
        // An account not in the list comes back default-constructed.
        return {};
    }
};

TEST_P(TOperatorStoreTest, TitlesAndLoginNamesComeBackExactlyAsTyped)
{
    const int group = AddAccount(QStringLiteral("desk"), RightMutations);
    for (const QString& name : AwkwardNames()) {
        SCOPED_TRACE(name.toStdString());
        // The awkward name is used as both the title and the login name.
        const TStoreResult saved = Operators().Save(group, {name, name, RightMutations, {}});
        ASSERT_TRUE(saved) << saved.Reason().toStdString();
        const TSecurityUser user = Account(group);
        EXPECT_EQ(user.SecurityTitle, name);
        EXPECT_EQ(user.SecUsername, name);
    }
    // A typed password is stored hashed and the login takes it under the typed name.
    const QString name = AwkwardNames().constFirst();
    ASSERT_TRUE(Operators().Save(group, {QStringLiteral("Desk"), name, RightMutations, QStringLiteral("s3cret")}));
    // No row, password column included, may contain the typed text.
    EXPECT_FALSE(Rows(Accounts).join('\n').contains(QStringLiteral("s3cret")));
    TSecurityUser user;
    // The login looks the account up by the typed name and password and fills in which account it
    // is.
    EXPECT_TRUE(TOperatorLogin(*Db).Check(name, QStringLiteral("s3cret"), user));
    EXPECT_EQ(user.SecurityGroup, group);
}

// "%1" or "A%2" typed as a login name is a name like any other: it never slips past the check.
TEST_P(TOperatorStoreTest, TwoAccountsNeverGetTheSameLoginName)
{
    // Each case pairs a login already held with one typed for another account. The upper- and
    // lower-case pairs show that the check ignores letter case.
    const struct {
        QString Taken;
        QString Typed;
    } cases[] = {
        {QStringLiteral("admin"), QStringLiteral("admin")},
        {QStringLiteral("admin"), QStringLiteral("ADMIN")},
        {QStringLiteral("%1"), QStringLiteral("%1")},
        {QStringLiteral("A%2"), QStringLiteral("A%2")},
        {QStringLiteral("O'Brien \"the\""), QStringLiteral("o'brien \"THE\"")},
    };
    const int other = AddAccount(QStringLiteral("other"), RightMutations);
    const int desk = AddAccount(QStringLiteral("desk"), RightMutations);
    for (const auto& c : cases) {
        SCOPED_TRACE((c.Taken + " / " + c.Typed).toStdString());
        // The "admin" cases need no save: an existing account already holds that login, so the
        // refusal must come from it.
        if (c.Taken != QLatin1String("admin"))
            ASSERT_TRUE(Operators().Save(other, {QStringLiteral("Other"), c.Taken, RightMutations, {}}));
        const QStringList before = Rows(Accounts);
        const int audited = AuditRowCount();
        const TStoreResult saved = Operators().Save(desk, {QStringLiteral("Renamed"), c.Typed, RightMutations, {}});
        // The refusal changes no account and adds no audit row.
        EXPECT_TRUE(saved.IsRefusal());
        EXPECT_EQ(saved.Reason(), QStringLiteral("The username already exists!"));
        EXPECT_EQ(Rows(Accounts), before);
        EXPECT_EQ(AuditRowCount(), audited);
    }
    // Its own name, in another letter case, is no conflict.
    EXPECT_TRUE(Operators().Save(desk, {QStringLiteral("Desk"), QStringLiteral("DESK"), RightMutations, {}}));
}

// The site never loses its last account with the Security right, whichever way it is taken.
TEST_P(TOperatorStoreTest, TheLastSecurityRightIsNeverTakenAway)
{
    const QString lastHolder =
        QStringLiteral("This is the last account with the Security / users right: nobody could manage the operators any more.");
    const QString ownAccount = QStringLiteral("You cannot take the Security / users right away from your own account: nobody "
                                              "could manage the operators any more.");
    // These are all rights except the Security bit, the value an untick saves.
    constexpr unsigned WithoutSecurity = AllRights & ~RightSecurity;
    enum class TWay { Untick, Delete };
    enum class TTarget { Admin, Desk };
    const struct {
        const char* Name;
        unsigned AdminRights;
        unsigned DeskRights;
        QString LoggedIn;
        TTarget Target;
        TWay Way;
        QString Refusal; // empty: done
    } cases[] = {
        {"untick it on the last holder", AllRights, WithoutSecurity, QStringLiteral("desk"), TTarget::Admin, TWay::Untick, lastHolder},
        {"delete the last holder", WithoutSecurity, AllRights, QStringLiteral("admin"), TTarget::Desk, TWay::Delete, lastHolder},
        {"untick it on one's own account, the last", AllRights, WithoutSecurity, QStringLiteral("ADMIN"), TTarget::Admin, TWay::Untick,
         ownAccount},
        {"untick it while another keeps it", AllRights, AllRights, QStringLiteral("admin"), TTarget::Desk, TWay::Untick, {}},
        {"delete a holder while another keeps it", AllRights, AllRights, QStringLiteral("desk"), TTarget::Desk, TWay::Delete, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each round starts from account 1 alone. Its rights are stored as four upper-case hex
        // digits, so AllRights (0x0FFF) becomes "0FFF".
        Run(QStringLiteral("DELETE * FROM Security WHERE SecurityGroup <> 1"));
        Run(QStringLiteral("UPDATE Security SET SecurityRights = \"%1\" WHERE SecurityGroup = 1")
                .arg(QStringLiteral("%1").arg(c.AdminRights, 4, 16, QLatin1Char('0')).toUpper()));
        const int desk = AddAccount(QStringLiteral("desk"), c.DeskRights);
        const int target = c.Target == TTarget::Admin ? 1 : desk;
        // In the third case "ADMIN" is the logged-in operator, and it still counts as account 1's
        // own login, giving the own-account message.
        Session.Operator = c.LoggedIn;
        const QStringList before = Rows(Accounts);
        const int audited = AuditRowCount();
        TStoreResult result = TStoreResult::Done();
        if (c.Way == TWay::Untick) {
            const TSecurityUser account = Account(target);
            // The untick keeps the title and login name and saves only the rights without
            // Security.
            result = Operators().Save(target, {account.SecurityTitle, account.SecUsername, WithoutSecurity, {}});
        } else {
            // RemovalRefusal must give the same text that Remove then refuses with, and an empty
            // text when removal is allowed.
            EXPECT_EQ(Operators().RemovalRefusal(target), c.Refusal);
            result = Operators().Remove(target);
        }
        // The operator is reset before the checks, so a failed assertion cannot leave it for the
        // next round.
        Session.Operator = QStringLiteral("tester");
        if (c.Refusal.isEmpty()) {
            EXPECT_TRUE(result) << result.Reason().toStdString();
            // A removal or untick that is allowed must change the accounts, not just report
            // success.
            EXPECT_NE(Rows(Accounts), before);
            continue;
        }
        EXPECT_TRUE(result.IsRefusal());
        EXPECT_EQ(result.Reason(), c.Refusal);
        EXPECT_EQ(Rows(Accounts), before);
        EXPECT_EQ(AuditRowCount(), audited);
    }
}

TEST_P(TOperatorStoreTest, TheFirstAccountAndTheOnlyOneAreNeverRemoved)
{
    // Account 1 is refused both when it is alone and when a second account has all rights.
    const QString refusal = QStringLiteral("Cannot delete last / first user");
    EXPECT_EQ(Operators().RemovalRefusal(1), refusal);
    const int desk = AddAccount(QStringLiteral("desk"), AllRights);
    EXPECT_EQ(Operators().RemovalRefusal(1), refusal);
    EXPECT_EQ(Operators().Remove(1).Reason(), refusal);
    EXPECT_EQ(Operators().RemovalRefusal(desk), QString());
    ASSERT_TRUE(Operators().Remove(desk));
    // Only account 1 is left after desk goes.
    EXPECT_EQ(Operators().List().size(), 1);
}

TEST_P(TOperatorStoreTest, AFailedStatementLeavesTheAccountsAsTheyWereAndSaysWhy)
{
    const int desk = AddAccount(QStringLiteral("desk"), AllRights);
    const QStringList before = Rows(Accounts);
    const int audited = AuditRowCount();

    // A save that renames and takes the Security right reads twice before it writes; the write is refused.
    FailNext(QStringLiteral("^UPDATE Security"));
    // The save renames the account, sets a password and drops the Security right, and only its
    // UPDATE is refused.
    const TStoreResult saved =
        Operators().Save(desk, {QStringLiteral("Front"), QStringLiteral("front"), RightMutations, QStringLiteral("pw")});
    EXPECT_TRUE(saved.IsFailure());
    EXPECT_TRUE(saved.Reason().contains(QStringLiteral("refused by the test"))) << saved.Reason().toStdString();
    EXPECT_EQ(Rows(Accounts), before);
    EXPECT_EQ(AuditRowCount(), audited);
    // The failure is logged with the old login name and the engine's reason.
    EXPECT_TRUE(Session.Actions.constLast().startsWith(QStringLiteral("Changing user desk failed: refused by the test")));

    // The audit trail refusing its second row undoes the change and the first row.
    FailNext(QStringLiteral("^INSERT INTO AuditTrail"), 1);
    EXPECT_TRUE(Operators().Save(desk, {QStringLiteral("Front"), QStringLiteral("front"), RightMutations, {}}).IsFailure());
    EXPECT_EQ(Rows(Accounts), before);
    EXPECT_EQ(AuditRowCount(), audited);

    FailNext(QStringLiteral("^DELETE"));
    // The removal's DELETE is refused, and the account and audit rows stay as they were.
    EXPECT_TRUE(Operators().Remove(desk).IsFailure());
    EXPECT_EQ(Rows(Accounts), before);
    EXPECT_EQ(AuditRowCount(), audited);

    // Done: title, name and rights each one audit row.
    ASSERT_TRUE(Operators().Save(desk, {QStringLiteral("Front"), QStringLiteral("front"), RightMutations, {}}));
    // The action gives the old and new login names.
    EXPECT_EQ(AuditRowCount(), audited + 3);
    EXPECT_EQ(Session.Actions.constLast(), QStringLiteral("Changed user desk -> front"));
}

// An account removed meanwhile at another workstation is not brought back by a save.
TEST_P(TOperatorStoreTest, AnAccountRemovedElsewhereIsNotSaved)
{
    const int desk = AddAccount(QStringLiteral("desk"), RightMutations);
    std::unique_ptr<TMyDBConnector> other = NewConnector();
    ASSERT_TRUE(other->Connect());
    // The other station deletes desk's row, so only account 1 remains, which the list size below
    // confirms.
    ASSERT_TRUE(other->Execute(QStringLiteral("DELETE * FROM Security WHERE SecurityGroup = ?"), {desk}));
    const TStoreResult saved = Operators().Save(desk, {QStringLiteral("Desk"), QStringLiteral("desk"), RightMutations, {}});
    EXPECT_TRUE(saved.IsRefusal());
    // The save is refused rather than writing the row again.
    EXPECT_EQ(saved.Reason(), QStringLiteral("This user no longer exists."));
    EXPECT_EQ(Operators().List().size(), 1);
}

} // namespace

// The TEST_P cases above run only once this instantiation supplies their parameter values.
ZEP_INSTANTIATE_ENGINES(TOperatorStoreTest);
