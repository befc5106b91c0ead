#include "adminfixture.h"

#include "db/operatorlogin.h"
#include "views/security/frmsecurity.h"

#include <QCheckBox>
#include <QTreeWidget>

using SecurityTest = AdminEngineTest;

namespace {
QStringList Titles(TfrmSecurity* view)
{
    QStringList out;
    for (const TSecurityUser& user : view->Users())
        out << user.SecurityTitle;
    return out;
}
} // namespace

// Selecting shows the account with its rights; saving composes the rights text, keeps the stored
// password when none is typed, stores a typed one hashed (and the login takes it), refuses
// mismatched passwords and another account's login name (letter case aside).
TEST_P(SecurityTest, SaveRightsPasswordAndUniqueLogin)
{
    Setup << "INSERT INTO Security (SecurityTitle, SecurityRights, SecUsername, SecPassword) VALUES(\"Desk\", \"0C45\", \"desk\", \"x\")";
    auto w = Start(GetParam());
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->OpenRegistered("cmdSecurity"));
    auto* view = qobject_cast<TfrmSecurity*>(w->ChildViews().last()->widget());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Unnamed(view), QStringList{});
    EXPECT_EQ(Titles(view), (QStringList{"Administrator", "Desk"}));
    auto* panel = Child<QWidget>(view, "pnlSecUser");
    EXPECT_TRUE(panel->isHidden());

    view->SelectRow(1);
    EXPECT_FALSE(panel->isHidden());
    EXPECT_EQ(Child<QLabel>(view, "lblDepartmentID")->text(), "User ID: 2");
    EXPECT_EQ(Child<QLineEdit>(view, "txtUsername")->text(), "desk");
    QStringList ticked;
    for (QCheckBox* box : view->findChildren<QCheckBox*>())
        if (box->isChecked())
            ticked << box->objectName();
    ticked.sort();
    EXPECT_EQ(ticked, (QStringList{"chkAccessGroups", "chkSecTabAttendance", "chkSecTabMutations", "chkSecTabService",
                                   "chkTimeAttendance"}));
    EXPECT_FALSE(Child<QCheckBox>(view, "chkSecTabMutations")->isEnabled());

    // All boxes cleared, no password typed: rights 0001, the stored password untouched.
    for (QCheckBox* box : view->findChildren<QCheckBox*>())
        if (box->isEnabled())
            box->setChecked(false);
    Child<QLineEdit>(view, "txtTitle")->setText("Front \"desk\"");
    Click(view, "cmdSaveUser");
    EXPECT_EQ(Column("SELECT SecurityTitle FROM Security WHERE SecurityGroup = 2"), QStringList{"Front \"desk\""});
    EXPECT_EQ(Column("SELECT SecurityRights FROM Security WHERE SecurityGroup = 2"), QStringList{"0001"});
    EXPECT_EQ(Column("SELECT SecPassword FROM Security WHERE SecurityGroup = 2"), QStringList{"x"});
    EXPECT_TRUE(panel->isHidden());
    EXPECT_TRUE(Home.LogMessages("actionlog.log").contains("Changed user desk -> desk"));

    // Mismatched passwords, then another account's name: refused, nothing stored.
    view->SelectRow(1);
    Child<QLineEdit>(view, "txtPass1")->setText("s3cret");
    Child<QLineEdit>(view, "txtPass2")->setText("s3cre");
    Click(view, "cmdSaveUser");
    Child<QLineEdit>(view, "txtPass2")->setText("s3cret");
    Child<QLineEdit>(view, "txtUsername")->setText("ADMIN");
    Click(view, "cmdSaveUser");
    EXPECT_EQ(DialogTexts(), (QStringList{"information: Passwords do not match!", "information: The username already exists!"}));
    EXPECT_EQ(Column("SELECT SecPassword FROM Security WHERE SecurityGroup = 2"), QStringList{"x"});

    // A new name and password with a few rights: stored hashed, the login takes it.
    Child<QLineEdit>(view, "txtUsername")->setText("frontdesk");
    Child<QCheckBox>(view, "chkSecTabCardholders")->setChecked(true);
    Child<QCheckBox>(view, "chkSecTabDebug")->setChecked(true);
    Child<QCheckBox>(view, "chkTimeAttendance")->setChecked(true);
    Click(view, "cmdSaveUser");
    EXPECT_EQ(Column("SELECT SecurityRights FROM Security WHERE SecurityGroup = 2"), QStringList{"0903"});
    const QString stored = Column("SELECT SecPassword FROM Security WHERE SecurityGroup = 2").value(0);
    EXPECT_NE(stored, "s3cret");
    EXPECT_FALSE(stored.contains("s3cret"));
    TSecurityUser user;
    EXPECT_TRUE(TOperatorLogin(Db()).Check("frontdesk", "s3cret", user));
    EXPECT_EQ(user.SecurityGroup, 2);
    EXPECT_FALSE(TOperatorLogin(Db()).Check("frontdesk", "s3cre", user));

    // Saving without changing the login name asks the database nothing about it.
    view->SelectRow(1);
    Child<QLineEdit>(view, "txtPass1")->clear();
    Child<QLineEdit>(view, "txtPass2")->clear();
    const quint64 before = w->Workstation().DBConnector()->StatementCount();
    Click(view, "cmdSaveUser");
    // The update and the reload, and the audit trail's reading of the row before and after.
    EXPECT_EQ(w->Workstation().DBConnector()->StatementCount() - before, 4u);
}

ZEP_ADMIN_ENGINES(SecurityTest);

using SecurityRulesTest = AdminTest;

// A new account is "New user" with login and password "initpwd", the password hashed; the first
// account and the only one are never deleted; the operator keeps their own Security right.
TEST_F(SecurityRulesTest, AddDeleteAndOwnRights)
{
    auto w = Start();
    ASSERT_TRUE(w);
    auto* view = w->OpenView<TfrmSecurity>();

    // The only account, which is also the first.
    view->SelectRow(0);
    Child<QAction>(view, "mnuDelete")->trigger();
    EXPECT_EQ(DialogTexts(), QStringList{"information: Cannot delete last / first user"});

    // Taking one's own Security right away is refused with the reason.
    Dialogs.Calls.clear();
    Child<QCheckBox>(view, "chkSecurity")->setChecked(false);
    Click(view, "cmdSaveUser");
    ASSERT_EQ(Dialogs.Calls.size(), 1);
    EXPECT_TRUE(Dialogs.Calls[0].Text.startsWith("You cannot take the Security / users right away from your own account"));
    EXPECT_EQ(Column("SELECT SecurityRights FROM Security WHERE SecurityGroup = 1"), QStringList{"0FFF"});

    Child<QAction>(view, "mnuAdd")->trigger();
    Child<QAction>(view, "mnuAdd")->trigger();
    EXPECT_EQ(Titles(view), (QStringList{"Administrator", "New user", "New user"}));
    EXPECT_EQ(Column("SELECT SecurityRights FROM Security WHERE SecurityGroup = 2"), QStringList{"0001"});
    EXPECT_NE(Column("SELECT SecPassword FROM Security WHERE SecurityGroup = 2"), QStringList{"initpwd"});
    // Two accounts of the same name: neither logs in until one is renamed.
    TSecurityUser user;
    EXPECT_FALSE(TOperatorLogin(Db()).Check("initpwd", "initpwd", user));
    Dialogs.Calls.clear();
    view->SelectRow(2);
    Dialogs.Answers = {TAnswer::No};
    Child<QAction>(view, "mnuDelete")->trigger();
    EXPECT_EQ(DialogTexts(), QStringList{"confirmation: Are you sure you want to delete user initpwd?"});
    EXPECT_EQ(view->Users().size(), 3);
    Dialogs.Answers = {TAnswer::Yes};
    Child<QAction>(view, "mnuDelete")->trigger();
    EXPECT_EQ(Titles(view), (QStringList{"Administrator", "New user"}));
    EXPECT_TRUE(TOperatorLogin(Db()).Check("initpwd", "initpwd", user));

    // The first account stays even when others exist.
    Dialogs.Calls.clear();
    view->SelectRow(0);
    Child<QAction>(view, "mnuDelete")->trigger();
    EXPECT_EQ(DialogTexts(), QStringList{"information: Cannot delete last / first user"});
    EXPECT_EQ(view->Users().size(), 2);
}

// The site keeps an account with the Security right: the view shows the store's refusal, asks
// nothing and changes nothing, whether the right is unticked on its last holder or that holder is
// deleted.
TEST_F(SecurityRulesTest, TheLastSecurityRightIsKeptAndTheRefusalShown)
{
    Setup << "UPDATE Security SET SecurityRights = \"0F7F\" WHERE SecurityGroup = 1"
          << "INSERT INTO Security (SecurityTitle, SecurityRights, SecUsername, SecPassword) VALUES(\"Desk\", \"0081\", \"desk\", \"x\")";
    auto w = Start();
    ASSERT_TRUE(w);
    auto* view = w->OpenView<TfrmSecurity>();
    const QString refusal =
        "information: This is the last account with the Security / users right: nobody could manage the operators any more.";

    view->SelectRow(1);
    Child<QCheckBox>(view, "chkSecurity")->setChecked(false);
    Click(view, "cmdSaveUser");
    EXPECT_EQ(DialogTexts(), QStringList{refusal});

    Dialogs.Calls.clear();
    view->SelectRow(1);
    Child<QAction>(view, "mnuDelete")->trigger();
    EXPECT_EQ(DialogTexts(), QStringList{refusal});
    EXPECT_EQ(Column("SELECT SecurityRights FROM Security ORDER BY SecurityGroup"), (QStringList{"0F7F", "0081"}));
}
