// The administration desks in the main window: their toolbar buttons follow the operator's
// rights and open one view each; File > Options opens the dialog made at start.
#include "adminfixture.h"

#include "views/admin/frmdepartments.h"
#include "views/security/frmoptions.h"
#include "views/security/frmsecurity.h"
#include "views/admin/frmstatusandservice.h"

using AdminViewsTest = AdminTest;

TEST_F(AdminViewsTest, ToolbarFollowsRightsAndOpensEachViewOnce)
{
    // Departments and Status & Service, no Security.
    Sql("data/main.accdb", QString("INSERT INTO Security (SecurityTitle, SecurityRights, SecUsername, SecPassword) "
                                   "VALUES(\"Desk\", \"0049\", \"desk\", \"%1\")")
                               .arg(HashPassword("desk")));
    QFile::remove(Home.File("profiles/second.ini"));
    ScriptLogin({{"desk", "desk"}});
    TfrmMain w;
    ASSERT_TRUE(w.LoginSucceeded());
    w.CompleteStartup(nullptr);
    EXPECT_EQ(VisibleButtons(w), (QStringList{"cmdDepartments", "cmdAttendance", "cmdStatusAndService"}));
    const struct {
        const char* Button;
        const QMetaObject* Type;
    } views[] = {{"cmdDepartments", &TfrmDepartments::staticMetaObject},
                 {"cmdStatusAndService", &TfrmStatusAndService::staticMetaObject}};
    for (const auto& v : views) {
        QAction* button = w.findChild<QAction*>(v.Button);
        EXPECT_TRUE(button->isEnabled()) << v.Button;
        button->trigger();
        button->trigger();
        int open = 0;
        for (QMdiSubWindow* sub : w.ChildViews())
            open += sub->widget()->metaObject() == v.Type;
        EXPECT_EQ(open, 1) << v.Button;
    }
    // Without the right the Security button is out of sight and out of use.
    EXPECT_FALSE(w.findChild<QAction*>("cmdSecurity")->isEnabled());

    QAction* options = w.findChild<QAction*>("mnuFileOptions");
    EXPECT_TRUE(options->isEnabled());
    QStringList shown;
    Dialogs.OnExec = [&](QDialog& dialog) {
        shown << dialog.metaObject()->className();
        return 0;
    };
    options->trigger();
    EXPECT_EQ(shown, QStringList{"TfrmOptions"});
    EXPECT_EQ(w.findChildren<TfrmOptions*>().size(), 1);
}
