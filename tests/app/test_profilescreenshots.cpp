// Renders the profile wizard, the profile dialog and the update check for docs/screenshots when
// ZEP_SCREENSHOT_DIR names a folder:
//   ZEP_SCREENSHOT_DIR=docs/screenshots build/<cfg>/test_app --gtest_filter='ProfileScreenshots*'
#include "app/frmprofilemanagement.h"
#include "app/frmprofilewizard.h"
#include "app/frmupdates.h"
#include "app/updaterlibrary.h"
#include "workstation/workstation.h"
#include "support/programhome.h"
#include "support/scripteddialogs.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

TEST(ProfileScreenshots, Render)
{
    // An empty variable skips the test, so ordinary runs write no images.
    const QString folder = qEnvironmentVariable("ZEP_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "ZEP_SCREENSHOT_DIR not set";
    // Resolved against the current directory now, so a relative folder such as docs/screenshots is
    // taken from where the test was started.
    const QString out = QDir(folder).absolutePath();
    TProgramHome home;
    TScriptedDialogs dialogs;
    QDir().mkpath(home.File("profiles"));
    // Two profiles so the management view lists more than one; each file key is the lowercased
    // name without spaces, e.g. "Main office" gives profiles/mainoffice.ini and
    // data/mainoffice.accdb.
    for (const char* name : {"Main office", "Warehouse"}) {
        TZEPProfile p(home.File(QString("profiles/%1.ini").arg(QString(name).toLower().remove(' '))));
        p.Name = name;
        p.DBFilename = "data/" + QString(name).toLower().remove(' ') + ".accdb";
        p.Device = 500;
        p.BroadcastAccess = true;
        ASSERT_TRUE(p.SaveProfile(p.FilePath, nullptr));
    }
    // The profiles are on disk before LoadProfiles reads them.
    TWorkstation ws;
    ws.StartUp();
    ws.LoadProfiles();
    // Events are processed after show so layout and painting are done before grab; a failed save
    // names the image but does not stop the other shots.
    auto shoot = [&](QWidget& view, const QString& name) {
        view.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(view.grab().save(out + "/" + name + ".png")) << name.toStdString();
    };

    TfrmProfileWizard wizard(ws.ActionLog());
    // Pages 0 to 5 give one image each; the name is set before page 5 is shot, and the click on
    // page 5 presses Finish.
    for (int page = 0; page < 6; ++page) {
        if (page == 5)
            wizard.findChild<QLineEdit*>("txtProfileName")->setText("Reception");
        shoot(wizard, QString("profile-wizard-%1").arg(page));
        wizard.findChild<QPushButton*>("cmdNext")->click();
        if (page == 5)
            break;
    }
    TfrmProfileManagement profiles(ws);
    auto* list = profiles.findChild<QTreeWidget*>("VSTProfiles");
    list->setCurrentItem(list->topLevelItem(0));
    shoot(profiles, "profile-management");

    // The updater library is looked for where this test places no file, so the check shows its
    // result without a library.
    TSharedUpdaterLibrary missing(home.File(UpdaterLibraryFileName()));
    TUpdateCheckContext context = ProgramUpdateCheckContext(&missing, &ws.ActionLog(), {});
    TfrmUpdates updates(context);
    updates.RunCheck();
    shoot(updates, "update-check");
}
