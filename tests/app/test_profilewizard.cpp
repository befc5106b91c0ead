/*
 * Tests the profile wizard: paging and button states, how the profile name picks its file
 * locations and turns red, what Finish writes, the names Finish refuses, an existing database and
 * a TCP link, the MySQL connection check, and the first start of the main window with and without
 * a finished wizard. The fixture gives each test a program folder with the template database,
 * empty profiles and data folders, and an action log. The scripted dialogs record every message
 * box in Calls, answer file choosers from FileNames, and run OnExec for each dialog the main
 * window executes, so each test drives the forms without a user.
 */
#include "app/frmmain.h"
#include "app/frmprofilewizard.h"
#include "common/functionlib.h"
#include "common/inifile.h"
#include "common/programfolder.h"
#include "common/zepactionlog.h"
#include "db/mymsaccess.h"
#include "support/accessiblenames.h"
#include "support/mariadbserver.h"
#include "support/programhome.h"
#include "support/scripteddialogs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace {

// A program folder with the template database, no profile yet, and an action log.
struct ProfileWizardTest : ::testing::Test {
    TProgramHome Home;
    TScriptedDialogs Dialogs;
    // Held by pointer so the first-start tests can reset it before TfrmMain is created and the
    // main window writes the same log file itself.
    std::unique_ptr<TZEPActionLog> Log;

    void SetUp() override
    {
        QDir().mkpath(Home.File("profiles"));
        QDir().mkpath(Home.File("data"));
        // Finish copies this template into data/, and FinishCopiesTheTemplateAndSavesTheProfile
        // removes it again to reach the template in the build folder.
        ASSERT_TRUE(QFile::copy(ZEP_BUILD_DIR "/default.accdb", Home.File("default.accdb")));
        Log = std::make_unique<TZEPActionLog>(Home.File("actionlog.log"));
    }

    template <class T>
    static T* Find(QDialog& wizard, const char* name)
    {
        // EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
        // void; a missing child is reported by its name and null is returned.
        T* found = wizard.findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static void Next(QDialog& wizard) { Find<QPushButton>(wizard, "cmdNext")->click(); }
    static void Choose(QDialog& wizard, const char* name) { Find<QRadioButton>(wizard, name)->setChecked(true); }
    // Pages 0 to 4 with their defaults, then the name on page 5 (Finish is not pressed).
    static void WalkToName(QDialog& wizard, const QString& name, std::function<void(int page)> onPage = {})
    {
        // Precondition: every page before 5 accepts Next with its defaults. onPage gets the
        // current page before each Next, so a test can change controls on page 2 or 4 before
        // leaving it.
        auto& w = static_cast<TfrmProfileWizard&>(wizard);
        while (w.Page() != 5) {
            if (onPage)
                onPage(w.Page());
            Next(wizard);
        }
        Find<QLineEdit>(wizard, "txtProfileName")->setText(name);
    }
    static bool Red(QDialog& wizard)
    {
        // The field counts as red only when its Base palette colour is exactly Qt::red.
        return Find<QLineEdit>(wizard, "txtProfileName")->palette().color(QPalette::Base) == QColor(Qt::red);
    }
    static QByteArray Content(const QString& file)
    {
        QFile f(file);
        // An unreadable or missing file gives an empty array, so it compares equal only to an
        // empty or missing file.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList Warnings() const
    {
        QStringList texts;
        // Only calls of kind "warning" are collected; error boxes are checked through Calls
        // directly in NoProfileWithoutItsDatabase.
        for (const auto& call : Dialogs.Calls)
            if (call.Kind == "warning")
                texts << call.Text;
        return texts;
    }
};

} // namespace

TEST_F(ProfileWizardTest, PagesButtonsAndLocations)
{
    TfrmProfileWizard wizard(*Log);
    // The whole log is compared, so constructing the wizard must write this one line and nothing
    // else.
    EXPECT_EQ(Home.LogMessages("actionlog.log"), QStringList{"Loading profile wizard..."});
    auto* back = Find<QPushButton>(wizard, "cmdBack");
    auto* next = Find<QPushButton>(wizard, "cmdNext");
    EXPECT_FALSE(back->isEnabled());
    EXPECT_TRUE(Find<QRadioButton>(wizard, "dbTypeMySQL")->isEnabled());
    // Two Next presses with defaults reach page 2, the choice between a new and an existing Access
    // database.
    Next(wizard);
    Next(wizard);
    // Page 2: browsing belongs to the existing database only.
    auto* browse = Find<QPushButton>(wizard, "cmdBrowseExistingDB");
    EXPECT_FALSE(browse->isEnabled());
    Choose(wizard, "dbExisting");
    EXPECT_TRUE(browse->isEnabled());
    Choose(wizard, "dbNew");
    EXPECT_FALSE(browse->isEnabled());
    Next(wizard);
    // With a new database, page 3 shows the data folder in native separators with a trailing
    // separator.
    EXPECT_EQ(Find<QLabel>(wizard, "lblDBLocation")->text(), QDir::toNativeSeparators(Home.File("data") + "/"));
    // Pages 3 and 4 both have Back enabled and the plain Next label; only page 5 relabels it
    // "Finish!".
    for (int page = 3; page < 5; ++page) {
        EXPECT_TRUE(back->isEnabled());
        EXPECT_EQ(next->text(), "Next >>") << page;
        Next(wizard);
    }
    EXPECT_EQ(wizard.Page(), 5);
    EXPECT_EQ(next->text(), "Finish!");
    EXPECT_EQ(Find<QLineEdit>(wizard, "txtProfileName")->text(), "New profile");

    // The location follows the name; taken names and names without a key are red.
    auto* name = Find<QLineEdit>(wizard, "txtProfileName");
    auto* location = Find<QLabel>(wizard, "lblProfileLocation");
    name->setText("Main Office");
    EXPECT_TRUE(location->text().endsWith(QDir::toNativeSeparators("profiles/mainoffice.ini")));
    EXPECT_FALSE(Red(wizard));
    // The key is the lowercase letters and digits of the name: "Main Office!" gives mainoffice,
    // the same key as the file just written, so the field turns red although the profile file does
    // not exist.
    Home.WriteText("data/mainoffice.accdb", "taken");
    name->setText("Main Office!");
    EXPECT_TRUE(Red(wizard));
    // An empty name has no key, so no location is shown and the field is red.
    name->setText("");
    EXPECT_TRUE(location->text().isEmpty());
    EXPECT_TRUE(Red(wizard));

    // Back from page 5 must restore the Next label that page 5 changed.
    back->click();
    EXPECT_EQ(wizard.Page(), 4);
    EXPECT_EQ(next->text(), "Next >>");
    // Every control of every page needs an accessible name; the failure message lists the ones
    // without.
    EXPECT_TRUE(ControlsWithoutAccessibleName(&wizard).isEmpty())
        << ControlsWithoutAccessibleName(&wizard).join(", ").toStdString();
}

TEST_F(ProfileWizardTest, FinishCopiesTheTemplateAndSavesTheProfile)
{
    TfrmProfileWizard wizard(*Log);
    WalkToName(wizard, "Main office");
    // On page 5, Next is Finish.
    Next(wizard);
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    EXPECT_EQ(Content(Home.File("data/mainoffice.accdb")), Content(Home.File("default.accdb")));
    const QString profile = Home.File("profiles/mainoffice.ini");
    // Every key is written in this order even when unused. With all defaults the database is
    // Access with a filename relative to the program folder, the link is usb device 500,
    // maxmutations is 300 and each broadcast flag is 0.
    EXPECT_EQ(Home.Lines("profiles/mainoffice.ini"),
              QStringList({"[profile]", "name=Main office", "zepconfig=0", "[database]", "type=access",
                           "filename=data/mainoffice.accdb", "host=", "port=0", "username=", "password=",
                           "[zepconnection]", "type=usb", "device=500", "host=", "port=0", "username=", "password=",
                           "[settings]", "maxmutations=300", "broadcastnoaccess=0", "broadcastnodestate=0",
                           "broadcastnodecontact=0", "broadcastnodedoorbell=0", "broadcastaccess=0"}));
    const QStringList log = Home.LogMessages("actionlog.log");
    EXPECT_TRUE(log.contains("Creating new access database"));
    // Saving the profile is the last step Finish logs.
    EXPECT_EQ(log.last(), "Saving a profile to " + profile);
    EXPECT_TRUE(Warnings().isEmpty()) << Warnings().join("\n").toStdString();

    // A program folder without its own template (the demo's, one the package made): the
    // template beside the program serves.
    ASSERT_TRUE(QFile::remove(Home.File("default.accdb")));
    TfrmProfileWizard second(*Log);
    WalkToName(second, "Training");
    Next(second);
    EXPECT_EQ(second.result(), QDialog::Accepted);
    EXPECT_EQ(Content(Home.File("data/training.accdb")), Content(ZEP_BUILD_DIR "/default.accdb"));
}

// Finish refuses what would lose data or make an unusable profile, and the operator can go on
// with another name.
TEST_F(ProfileWizardTest, FinishRefusesEmptyKeysAndTakenFiles)
{
    Home.WriteText("data/taken.accdb", "another installation's data");
    Home.WriteText("profiles/existing.ini", "[profile]\r\nname=Existing\r\n");
    // Each name with a fragment of its warning: "" and "!!! ---" keep no letter or digit, so their
    // key is empty; "Taken" and "Existing" reduce to keys whose database or profile file already
    // exists.
    const struct {
        const char* Name;
        const char* Says;
    } cases[] = {{"", "at least one letter or digit"},
                 {"!!! ---", "at least one letter or digit"},
                 {"Taken", "taken.accdb exists already"},
                 {"Existing", "existing.ini exists already"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Cleared per case so Warnings() holds exactly this case's single warning.
        Dialogs.Calls.clear();
        TfrmProfileWizard wizard(*Log);
        WalkToName(wizard, c.Name);
        Next(wizard);
        EXPECT_NE(wizard.result(), QDialog::Accepted);
        // A refused Finish leaves the wizard open on page 5 so the name can be changed.
        EXPECT_EQ(wizard.Page(), 5);
        ASSERT_EQ(Warnings().size(), 1);
        EXPECT_TRUE(Warnings().first().contains(c.Says)) << Warnings().first().toStdString();
        // Another name finishes.
        Find<QLineEdit>(wizard, "txtProfileName")->setText(QString("Other ") + c.Name);
        Next(wizard);
        EXPECT_EQ(wizard.result(), QDialog::Accepted);
        // The files are removed with the same key rule as the wizard's, so after the loop only the
        // prepared existing.ini is in profiles.
        QFile::remove(Home.File("profiles/other" + KeepDigitsAndLowercase(QString(c.Name).toLower()) + ".ini"));
        QFile::remove(Home.File("data/other" + KeepDigitsAndLowercase(QString(c.Name).toLower()) + ".accdb"));
    }
    // The taken files must still be byte for byte what was written before the loop.
    EXPECT_EQ(Content(Home.File("data/taken.accdb")), "another installation's data");
    EXPECT_EQ(Content(Home.File("profiles/existing.ini")), "[profile]\r\nname=Existing\r\n");
    EXPECT_EQ(QDir(Home.File("profiles")).entryList(QDir::Files), QStringList{"existing.ini"});
}

TEST_F(ProfileWizardTest, ExistingDatabaseAndTcpLink)
{
    // The existing database is in use: its newest work is still in the write-ahead log.
    ASSERT_TRUE(QFile::copy(ZEP_BUILD_DIR "/default.accdb", Home.File("site-old.accdb")));
    // While old stays connected, the inserted row is only in site-old.accdb-wal, which the size
    // check confirms.
    TMyMSAccess old(Home.File("site-old.accdb"));
    ASSERT_TRUE(old.Connect()) << old.GetLastError().toStdString();
    ASSERT_TRUE(old.Execute("INSERT INTO Department (DepName) VALUES (?)", {QStringLiteral("Only in the log")}));
    ASSERT_TRUE(QFileInfo(Home.File("site-old.accdb-wal")).size() > 0);

    // The next file chooser answers with this path, so the Browse click on page 2 fills
    // txtExistingDB.
    Dialogs.FileNames = {Home.File("site-old.accdb")};
    TfrmProfileWizard wizard(*Log);
    WalkToName(wizard, "Site 2", [&](int page) {
        if (page == 2) {
            Choose(wizard, "dbExisting");
            Find<QPushButton>(wizard, "cmdBrowseExistingDB")->click();
        }
        if (page == 4) {
            // The host field is disabled until the TCP link is chosen.
            EXPECT_FALSE(Find<QLineEdit>(wizard, "txtLinkHost")->isEnabled());
            Choose(wizard, "zepconTCP");
            Find<QLineEdit>(wizard, "txtLinkHost")->setText("10.0.0.7");
            Find<QSpinBox>(wizard, "txtLinkPort")->setValue(4001);
            Find<QLineEdit>(wizard, "txtLinkUser")->setText("zep");
            Find<QLineEdit>(wizard, "txtLinkPassword")->setText("secret");
        }
    });
    EXPECT_EQ(Find<QLineEdit>(wizard, "txtExistingDB")->text(), Home.File("site-old.accdb"));
    Next(wizard);
    ASSERT_EQ(wizard.result(), QDialog::Accepted);
    TMyMSAccess copy(Home.File("data/site2.accdb"));
    // Finding the row in the copy shows the wizard copied the database with its write-ahead log
    // content, not just the main file.
    ASSERT_TRUE(copy.Connect()) << copy.GetLastError().toStdString();
    std::unique_ptr<TMyQuery> query;
    ASSERT_TRUE(copy.Query("SELECT COUNT(*) FROM Department WHERE DepName = ?", {QStringLiteral("Only in the log")}, query));
    EXPECT_EQ(TMyQuery::ToInteger(query->Field(0)), 1);
    const QStringList log = Home.LogMessages("actionlog.log");
    // The header line is followed directly by the source line and then the destination line.
    const qsizetype at = log.indexOf("Copy existing database to new location:");
    ASSERT_GE(at, 0);
    EXPECT_EQ(log.mid(at + 1, 2), QStringList({"Source: " + Home.File("site-old.accdb"),
                                               "Destination: " + Home.File("data/site2.accdb")}));
    // Reloaded from disk: the database is stored under the new key's relative path, not the chosen
    // source path, and all four TCP link settings are kept.
    TZEPProfile p(Home.File("profiles/site2.ini"));
    ASSERT_TRUE(p.LoadProfile());
    EXPECT_EQ(p.DBFilename, "data/site2.accdb");
    EXPECT_EQ(p.LinkType, "tcp");
    EXPECT_EQ(p.LinkHost, "10.0.0.7");
    EXPECT_EQ(p.LinkPort, 4001);
    EXPECT_EQ(p.LinkUsername, "zep");
    EXPECT_EQ(p.LinkPassword, "secret");
}

// A database that cannot be made (the chosen file is no database of ours) writes no profile:
// its login could only fail.
TEST_F(ProfileWizardTest, NoProfileWithoutItsDatabase)
{
    // A text file with the database extension, which the wizard cannot copy as a database.
    Home.WriteText("notes.accdb", "not a database");
    Dialogs.FileNames = {Home.File("notes.accdb")};
    TfrmProfileWizard wizard(*Log);
    WalkToName(wizard, "Site 3", [&](int page) {
        if (page == 2) {
            Choose(wizard, "dbExisting");
            Find<QPushButton>(wizard, "cmdBrowseExistingDB")->click();
        }
    });
    // Finish reports an error, not a warning, and leaves neither the profile nor a partial
    // database behind.
    Next(wizard);
    EXPECT_NE(wizard.result(), QDialog::Accepted);
    ASSERT_FALSE(Dialogs.Calls.isEmpty());
    EXPECT_EQ(Dialogs.Calls.last().Kind, "error");
    EXPECT_TRUE(Dialogs.Calls.last().Text.contains("could not be copied")) << Dialogs.Calls.last().Text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Home.File("profiles/site3.ini")));
    EXPECT_FALSE(QFileInfo::exists(Home.File("data/site3.accdb")));
}

// A MySQL profile is saved only after a test connection to its server succeeds.
TEST_F(ProfileWizardTest, MySQLProfileIsTriedBeforeFinish)
{
    TMariaDBServer& server = TMariaDBServer::Instance();
    ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
    // A fresh database name on the shared server; empty means it could not be made.
    const QString database = server.CreateDatabase();
    ASSERT_FALSE(database.isEmpty());
    TfrmProfileWizard wizard(*Log);
    Next(wizard);
    Choose(wizard, "dbTypeMySQL");
    Next(wizard);
    // Choosing MySQL on page 1 leads to MySQLPage instead of the Access database pages.
    ASSERT_EQ(wizard.Page(), TfrmProfileWizard::MySQLPage);
    Find<QLineEdit>(wizard, "txtDBHost")->setText("127.0.0.1");
    Find<QSpinBox>(wizard, "txtDBPort")->setValue(server.Port());
    Find<QLineEdit>(wizard, "txtDBUser")->setText(TMariaDBServer::User());
    // Wrong on purpose: leaving the MySQL page does not test the connection, so page 4 is still
    // reached.
    Find<QLineEdit>(wizard, "txtDBPassword")->setText("wrong");
    Find<QLineEdit>(wizard, "txtDBName")->setText(database);
    Next(wizard);
    EXPECT_EQ(wizard.Page(), 4);
    // Back from page 4 follows the chosen database type and returns to MySQLPage.
    Find<QPushButton>(wizard, "cmdBack")->click();
    EXPECT_EQ(wizard.Page(), TfrmProfileWizard::MySQLPage);
    Next(wizard);
    Next(wizard);
    Find<QLineEdit>(wizard, "txtProfileName")->setText("Server");
    Next(wizard);
    // Finish tests the connection; the wrong password gives one warning, writes no profile and
    // keeps the wizard open.
    EXPECT_NE(wizard.result(), QDialog::Accepted);
    ASSERT_EQ(Warnings().size(), 1);
    EXPECT_TRUE(Warnings().first().startsWith("Could not connect to the database: "));
    EXPECT_FALSE(QFile::exists(Home.File("profiles/server.ini")));

    // The wizard is still on page 5, so the field on MySQLPage is corrected through findChild and
    // Next presses Finish again.
    Find<QLineEdit>(wizard, "txtDBPassword")->setText(TMariaDBServer::Password());
    Next(wizard);
    ASSERT_EQ(wizard.result(), QDialog::Accepted);
    TZEPProfile p(Home.File("profiles/server.ini"));
    ASSERT_TRUE(p.LoadProfile());
    // For MySQL, DBFilename holds the database name and no Access file is created in data.
    EXPECT_EQ(p.DBType, "mysql");
    EXPECT_EQ(p.DBHost, "127.0.0.1");
    EXPECT_EQ(p.DBPort, server.Port());
    EXPECT_EQ(p.DBUsername, TMariaDBServer::User());
    EXPECT_EQ(p.DBPassword, TMariaDBServer::Password());
    EXPECT_EQ(p.DBFilename, database);
    EXPECT_FALSE(QFile::exists(Home.File("data/server.accdb")));
}

// The first start without a profile runs the wizard; the login then follows on the new profile.
TEST_F(ProfileWizardTest, FirstStartRunsTheWizardThenTheLogin)
{
    // Closes the fixture's log before TfrmMain starts writing to the same file.
    Log.reset();
    QStringList forms;
    // Each executed dialog is recorded by object name, and the value returned here becomes its
    // result, so the list shows the order of the forms.
    Dialogs.OnExec = [&](QDialog& dialog) {
        forms << dialog.objectName();
        if (dialog.objectName() == "frmProfileWizard") {
            WalkToName(dialog, "Main office");
            Next(dialog);
            return dialog.result();
        }
        if (dialog.objectName() == "frmLogin") {
            // The credentials are entered and OK clicked; dialog.result() then reports whether the
            // login accepted them.
            dialog.findChild<QLineEdit*>("txtUsername")->setText("admin");
            dialog.findChild<QLineEdit*>("txtPassword")->setText("admin");
            dialog.findChild<QPushButton*>("cmdOK")->click();
            return dialog.result();
        }
        // Any other dialog is rejected, and its name in forms fails the order check.
        return int(QDialog::Rejected);
    };
    TfrmMain w;
    EXPECT_EQ(forms, QStringList({"frmProfileWizard", "frmLogin"}));
    ASSERT_TRUE(w.LoginSucceeded());
    EXPECT_EQ(w.Workstation().ActiveProfile()->Name, "Main office");
    // The log names the profile and its file key.
    EXPECT_TRUE(Home.LogMessages("actionlog.log").contains("Using profile Main office (mainoffice.ini)"));
}

TEST_F(ProfileWizardTest, FirstStartWithTheWizardCancelledEndsAfterTheWarning)
{
    Log.reset();
    Dialogs.OnExec = [](QDialog& dialog) {
        // Cancel sets the dialog's result, which is returned as the exec result.
        if (dialog.objectName() == "frmProfileWizard")
            dialog.findChild<QPushButton*>("cmdCancel")->click();
        return dialog.result();
    };
    {
        TfrmMain w;
        EXPECT_FALSE(w.LoginSucceeded());
    }
    // Exactly one warning, with this exact text, follows the cancelled wizard.
    ASSERT_EQ(Warnings().size(), 1);
    EXPECT_EQ(Warnings().first(), "No profiles found! This program cannot work without a database connection!");
    const QStringList log = Home.LogMessages("actionlog.log");
    EXPECT_TRUE(log.contains("No profiles, so cannot open any database"));
    EXPECT_EQ(log.last(), "Application end");
}
