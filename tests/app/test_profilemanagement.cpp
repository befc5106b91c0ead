/*
 * Tests the profile management dialog and the way into it from the login dialog, using two profile
 * files written to the program folder and loaded into a workstation started without a window. The
 * dialog is read through object names: the VSTProfiles tree lists the profiles by name, the
 * PopupMenu's actions add and delete, and the pnlProfile panel edits the selected profile. Every
 * dialog call is scripted and recorded, so confirmations, information boxes and nested modal
 * dialogs are answered by the test and their texts checked afterwards.
 */
#include "app/frmmain.h"
#include "app/frmprofilemanagement.h"
#include "app/frmprofilewizard.h"
#include "workstation/workstation.h"
#include "support/accessiblenames.h"
#include "support/programhome.h"
#include "support/scripteddialogs.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Two profiles on disk, loaded into a started workstation.
struct ProfileManagementTest : ::testing::Test {
    TProgramHome Home;
    TScriptedDialogs Dialogs;
    // Ws is declared after Home and Dialogs, so it is destroyed first, while the program folder
    // and the scripted dialogs still exist.
    TWorkstation Ws;

    void SetUp() override
    {
        // The profiles folder must exist before SaveProfile writes the two profile files into it.
        QDir().mkpath(Home.File("profiles"));
        QDir().mkpath(Home.File("data"));
        // The first profile's 5 lies below the dialog's range for the maximum number of mutations;
        // the second profile uses MySQL.
        WriteProfile("main.ini", "Main office", 5, "access");
        WriteProfile("second.ini", "Second site", 300, "mysql");
        // StartUp opens the logs and fills the text tables before LoadProfiles, which returns
        // false when no profile is valid.
        Ws.StartUp();
        ASSERT_TRUE(Ws.LoadProfiles());
    }
    void WriteProfile(const QString& file, const QString& name, int maxMutations, const QString& type)
    {
        TZEPProfile p(Home.File("profiles/" + file));
        p.Name = name;
        p.DBType = type;
        // Derives the database name from the file name: "main.ini" becomes "data/main.accdb". The
        // copy keeps file itself unchanged.
        p.DBFilename = "data/" + QString(file).replace(".ini", ".accdb");
        p.MaxMutations = maxMutations;
        p.Device = 500;
        ASSERT_TRUE(p.SaveProfile(p.FilePath, nullptr));
    }
    // Returns -1 when no row carries the name.
    static int RowOf(QTreeWidget* list, const QString& name)
    {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0) == name)
                return i;
        return -1;
    }
    static void Select(QDialog& dialog, const QString& name)
    {
        auto* list = dialog.findChild<QTreeWidget*>("VSTProfiles");
        list->setCurrentItem(list->topLevelItem(RowOf(list, name)));
    }
    static QStringList Rows(QDialog& dialog)
    {
        QStringList rows;
        auto* list = dialog.findChild<QTreeWidget*>("VSTProfiles");
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            rows << list->topLevelItem(i)->text(0);
        return rows;
    }
    // The menu sets its actions' enabled state when it is about to show, so the signal is emitted
    // before an action is read; without it, mnuDelete would keep the state from the earlier
    // selection.
    static QAction* Menu(QDialog& dialog, const char* name)
    {
        auto* menu = dialog.findChild<QMenu*>("PopupMenu");
        emit menu->aboutToShow();
        return dialog.findChild<QAction*>(name);
    }
};

} // namespace

TEST_F(ProfileManagementTest, SelectingEditingAndSavingAProfile)
{
    TfrmProfileManagement dialog(Ws);
    EXPECT_EQ(Rows(dialog).size(), 2);
    auto* panel = dialog.findChild<QWidget*>("pnlProfile");
    // The edit panel stays hidden and Delete stays disabled until a profile is selected.
    EXPECT_TRUE(panel->isHidden());
    EXPECT_FALSE(Menu(dialog, "mnuDelete")->isEnabled());

    Select(dialog, "Main office");
    EXPECT_FALSE(panel->isHidden());
    EXPECT_TRUE(Menu(dialog, "mnuDelete")->isEnabled());
    EXPECT_EQ(dialog.findChild<QLineEdit*>("txtProfileName")->text(), "Main office");
    EXPECT_EQ(dialog.findChild<QLineEdit*>("txtDBFileName")->text(), "data/main.accdb");
    // The spin box raises the stored 5 to its minimum of 20, and saving writes that 20 back to the
    // file.
    EXPECT_EQ(dialog.findChild<QSpinBox*>("updMaxMutations")->value(), 20); // 5 is below the range
    EXPECT_TRUE(dialog.findChild<QRadioButton*>("dbTypeAccess")->isChecked());
    EXPECT_EQ(dialog.findChild<QLineEdit*>("txtProfileName")->maxLength(), 20);

    dialog.findChild<QLineEdit*>("txtProfileName")->setText("Head office");
    dialog.findChild<QLineEdit*>("txtDBFileName")->setText("shop");
    dialog.findChild<QCheckBox*>("chkBroadcastNodeState")->setChecked(true);
    dialog.findChild<QCheckBox*>("chkBroadcastAccess")->setChecked(true);
    dialog.findChild<QPushButton*>("cmdSaveProfile")->click();
    ASSERT_EQ(Dialogs.Calls.size(), 1);
    EXPECT_EQ(Dialogs.Calls.first().Kind, "information");
    EXPECT_EQ(Dialogs.Calls.first().Text, "Profile saved!");
    EXPECT_EQ(Rows(dialog).first(), "Head office");

    TZEPProfile saved(Home.File("profiles/main.ini"));
    ASSERT_TRUE(saved.LoadProfile());
    EXPECT_EQ(saved.Name, "Head office");
    EXPECT_EQ(saved.DBFilename, "shop");
    EXPECT_EQ(saved.DBType, "access");
    EXPECT_EQ(saved.MaxMutations, 20);
    EXPECT_TRUE(saved.BroadcastNodeState && saved.BroadcastAccess);
    EXPECT_FALSE(saved.BroadcastNoAccess || saved.BroadcastNodeContact || saved.BroadcastNodeDoorbell);
    // Edited in place: the running program sees the flags at once.
    EXPECT_TRUE(Ws.ProfileList().at(0)->BroadcastAccess || Ws.ProfileList().at(1)->BroadcastAccess);

    // An empty name would make the profile vanish: refused.
    Dialogs.Calls.clear();
    // A name made only of a space counts as empty. The save is refused with a warning, and the
    // file keeps "Head office".
    dialog.findChild<QLineEdit*>("txtProfileName")->setText(" ");
    dialog.findChild<QPushButton*>("cmdSaveProfile")->click();
    ASSERT_EQ(Dialogs.Calls.size(), 1);
    EXPECT_EQ(Dialogs.Calls.first().Kind, "warning");
    ASSERT_TRUE(saved.LoadProfile());
    EXPECT_EQ(saved.Name, "Head office");
    // Every control must carry an accessible name; on failure, the message lists the controls that
    // lack one.
    EXPECT_TRUE(ControlsWithoutAccessibleName(&dialog).isEmpty())
        << ControlsWithoutAccessibleName(&dialog).join(", ").toStdString();
}

TEST_F(ProfileManagementTest, DeleteAsksAndKeepsTheDatabase)
{
    // The database file exists beforehand, so the test can show that deleting the profile leaves
    // it in place.
    Home.WriteText("data/second.accdb", "data");
    TfrmProfileManagement dialog(Ws);
    Select(dialog, "Second site");
    // The first confirmation is answered No, so both the file and the row stay.
    Dialogs.Answers = {TAnswer::No};
    Menu(dialog, "mnuDelete")->trigger();
    EXPECT_TRUE(QFile::exists(Home.File("profiles/second.ini")));
    EXPECT_EQ(Rows(dialog).size(), 2);

    Dialogs.Answers = {TAnswer::Yes};
    Menu(dialog, "mnuDelete")->trigger();
    EXPECT_FALSE(QFile::exists(Home.File("profiles/second.ini")));
    EXPECT_TRUE(QFile::exists(Home.File("data/second.accdb")));
    EXPECT_EQ(Rows(dialog), QStringList{"Main office"});
    // The two recorded calls are the two confirmations; the second one names the profile.
    ASSERT_EQ(Dialogs.Calls.size(), 2);
    EXPECT_EQ(Dialogs.Calls.at(1).Kind, "confirmation");
    EXPECT_EQ(Dialogs.Calls.at(1).Text, "Delete the profile Second site? Its database file is kept.");
    EXPECT_EQ(Home.LogMessages("actionlog.log").last(), "Deleted the profile file " + Home.File("profiles/second.ini"));
}

TEST_F(ProfileManagementTest, AddRunsTheWizardAndLeavesTheListAsItIs)
{
    ASSERT_TRUE(QFile::copy(ZEP_BUILD_DIR "/default.accdb", Home.File("default.accdb")));
    Dialogs.OnExec = [](QDialog& dialog) {
        auto& wizard = static_cast<TfrmProfileWizard&>(dialog);
        auto* next = wizard.findChild<QPushButton*>("cmdNext");
        // Next is clicked until page 5, where the profile name is entered; one more click finishes
        // the wizard, and its result becomes the value of exec.
        while (wizard.Page() != 5)
            next->click();
        wizard.findChild<QLineEdit*>("txtProfileName")->setText("Third");
        next->click();
        return wizard.result();
    };
    TfrmProfileManagement dialog(Ws);
    Menu(dialog, "mnuAdd")->trigger();
    // The new profile's file name comes from its name: "Third" becomes third.ini.
    EXPECT_TRUE(QFile::exists(Home.File("profiles/third.ini")));
    ASSERT_EQ(Dialogs.Calls.size(), 2);
    EXPECT_EQ(Dialogs.Calls.at(1).Text, "The new profile will be visible after restarting the application");
    // The list keeps its two rows, because the new profile appears only after a restart.
    EXPECT_EQ(Rows(dialog).size(), 2);
}

// The login dialog's "..." opens the profile dialog; its list is read again afterwards.
TEST_F(ProfileManagementTest, LoginButtonOpensTheDialogAndReloadsTheList)
{
    QStringList forms;
    int loginRows = -1;
    // This single Yes answers the delete confirmation that comes up inside the nested management
    // dialog.
    Dialogs.Answers = {TAnswer::Yes};
    Dialogs.OnExec = [&](QDialog& dialog) {
        forms << dialog.objectName();
        if (dialog.objectName() == "frmProfileManagement") {
            Select(dialog, "Second site");
            Menu(dialog, "mnuDelete")->trigger();
        } else if (dialog.objectName() == "frmLogin") {
            // The button runs the management dialog modally through the same OnExec. After it
            // returns, the profile combo is read again and shows the one remaining profile.
            dialog.findChild<QToolButton*>("cmdManageProfiles")->click();
            loginRows = dialog.findChild<QComboBox*>("cboProfile")->count();
        }
        // Rejecting every dialog, the login included, means no profile opens in the frame.
        return int(QDialog::Rejected);
    };
    TfrmMain w;
    EXPECT_EQ(forms, QStringList({"frmLogin", "frmProfileManagement"}));
    EXPECT_EQ(loginRows, 1);
}
