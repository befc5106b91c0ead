/*
 * Tests the login path of TfrmMain, whose construction runs the login dialog: ScriptLogin supplies
 * the user name and password pairs tried in order, optionally with a callback that works on the
 * dialog itself. Results are read through LoginSucceeded, the workstation's current user and
 * profile, the status panels, the action log in Home, the dialogs recorded in Dialogs.Calls and
 * the program settings ini. The fixture starts with main.ini and second.ini in profiles, which
 * tests remove or overwrite to reach starts without profiles or with a missing database; one test
 * runs against a MariaDB server.
 */
#include "loginfixture.h"

TEST_F(LoginTest, TemplateAdministratorLogsInAndReachesTheRunningState)
{
    ScriptLogin({{"admin", "admin"}});
    TfrmMain w;
    ASSERT_TRUE(w.LoginSucceeded());
    EXPECT_EQ(w.Workstation().CurrentUser().SecUsername, "admin");
    EXPECT_EQ(w.Workstation().CurrentUser().SecurityTitle, "Administrator");
    EXPECT_EQ(w.Workstation().ActiveProfileIndex(), 0);
    EXPECT_EQ(w.Workstation().MaxMutations(), 300);
    EXPECT_EQ(w.StatusPanelText(TStatusPanel::Profile), "Profile: Main office");
    EXPECT_EQ(w.StatusPanelText(TStatusPanel::Database), "DB: connected (Access)");
    ASSERT_NE(w.Workstation().DBConnector(), nullptr);
    EXPECT_TRUE(w.Workstation().DBConnector()->IsConnected());
    const QStringList log = Home.LogMessages("actionlog.log");
    const QStringList expected = {"Using profile Main office (main.ini)", "Connecting to database...",
                                  "Connect success!", "SESSION START - Administrator(admin)"};
    for (const QString& line : expected)
        EXPECT_TRUE(log.contains(line)) << line.toStdString();
    // The profile line must be logged before the session starts.
    EXPECT_LT(log.indexOf("Using profile Main office (main.ini)"), log.indexOf("SESSION START - Administrator(admin)"));
    EXPECT_EQ(VisibleButtons(w).size(), 9);
    const TIniFile settings(ProgramSettingsFile());
    EXPECT_EQ(settings.ReadString("settings", "lastuser"), "admin");
    EXPECT_EQ(settings.ReadString("profiles", "lastprofile"), "main.ini");
}

TEST_F(LoginTest, WrongPasswordsAndHostileNamesNeverLogIn)
{
    // All four attempts fail: wrong case, a quoted text used as both name and password, an empty
    // password and an unknown user.
    ScriptLogin({{"admin", "Admin"}, {"\" OR \"1\"=\"1", "\" OR \"1\"=\"1"}, {"admin", ""}, {"nobody", "admin"}});
    {
        TfrmMain w;
        EXPECT_FALSE(w.LoginSucceeded());
    }
    int warnings = 0;
    for (const auto& call : Dialogs.Calls)
        if (call.Kind == "warning" && call.Text == "The login information you supplied is incorrect!")
            ++warnings;
    EXPECT_EQ(warnings, 4);
    // After the last failure the password field is emptied and focused while the typed name
    // "nobody" stays.
    EXPECT_EQ(PasswordAfterFailure, "");
    EXPECT_EQ(FocusAfterFailure, "txtPassword");
    EXPECT_EQ(UserAfterFailure, "nobody");
    EXPECT_TRUE(Home.LogMessages("actionlog.log").contains("Closed login form, exit application"));
    // Once the attempts run out the login form closes and "Application end" is the last log line.
    EXPECT_EQ(Home.LogMessages("actionlog.log").last(), "Application end");
    // The hostile text was looked up as a name, not run.
    TMyMSAccess db("data/main.accdb");
    ASSERT_TRUE(db.Connect());
    std::unique_ptr<TMyQuery> q;
    ASSERT_TRUE(db.Query("SELECT * FROM Security", q));
    // One row means the Security table holds only the template administrator after the quoted
    // attempt.
    EXPECT_EQ(q->RecordCount(), 1);
}

TEST_F(LoginTest, RightsDecideTheToolbar)
{
    const struct {
        const char* Rights;
        QStringList Visible;
    } cases[] = {
        {"0C02", {"cmdCardHolders", "cmdAttendance", "cmdTimeAttendance", "cmdAccessGroups"}},
        {"", {"cmdAttendance"}},
        {"0000", {"cmdAttendance"}},
        {"ZZ!", {"cmdAttendance"}}, // not hexadecimal: counts as 0
        {"0800", {"cmdAttendance", "cmdTimeAttendance"}},
        {"00F8", {"cmdDepartments", "cmdAttendance", "cmdNodes", "cmdTimeProfiles", "cmdStatusAndService", "cmdSecurity"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case adds its own operator, op1, op2 and so on, so no two cases share a user name.
        const QString user = QString("op%1").arg(++n);
        // The password is stored already hashed with HashPassword, so the login verifies against
        // the hashed form.
        Sql("data/main.accdb", QString("INSERT INTO Security (SecurityTitle, SecurityRights, SecUsername, SecPassword) "
                                       "VALUES (\"Operator\", \"%1\", \"%2\", \"%3\")")
                                   .arg(c.Rights, user, HashPassword("pw")));
        ScriptLogin({{user, "pw"}});
        TfrmMain w;
        ASSERT_TRUE(w.LoginSucceeded()) << c.Rights;
        EXPECT_EQ(VisibleButtons(w), c.Visible) << c.Rights;
    }
}

TEST_F(LoginTest, LegacyPlainPasswordIsExactAndRewrittenHashed)
{
    Sql("data/main.accdb", "INSERT INTO Security (SecurityTitle, SecurityRights, SecUsername, SecPassword) "
                           "VALUES (\"Old\", \"0001\", \"legacy\", \"Secret1\")");
    // The same "twin" row inserted twice; the test expects its login to fail, since the title that
    // logs in is "Old".
    Sql("data/main.accdb", "INSERT INTO Security (SecurityTitle, SecurityRights, SecUsername, SecPassword) "
                           "VALUES (\"Twin\", \"0001\", \"twin\", \"pw\")");
    Sql("data/main.accdb", "INSERT INTO Security (SecurityTitle, SecurityRights, SecUsername, SecPassword) "
                           "VALUES (\"Twin\", \"0001\", \"twin\", \"pw\")");
    {
        // "secret1" must fail because the plain comparison is case-exact; only "Secret1" logs in.
        ScriptLogin({{"twin", "pw"}, {"legacy", "secret1"}, {"legacy", "Secret1"}});
        TfrmMain w;
        ASSERT_TRUE(w.LoginSucceeded());
        EXPECT_EQ(w.Workstation().CurrentUser().SecurityTitle, "Old");
    }
    TMyMSAccess db("data/main.accdb");
    ASSERT_TRUE(db.Connect());
    std::unique_ptr<TMyQuery> q;
    ASSERT_TRUE(db.Query("SELECT SecPassword FROM Security WHERE SecUsername = \"legacy\"", q));
    const QString stored = q->FieldAsString("SecPassword");
    // After the plain match the stored value is rewritten in "$argon2id$" form and still verifies
    // against the same password.
    EXPECT_TRUE(stored.startsWith("$argon2id$")) << stored.toStdString();
    EXPECT_TRUE(VerifyPassword(stored, "Secret1"));
}

TEST_F(LoginTest, ProfileSelectionReconnectsAndRemembersTheLastProfile)
{
    // lastprofile names a file that is gone: the first profile is taken.
    TIniFile(ProgramSettingsFile()).WriteString("profiles", "lastprofile", "vanished.ini");
    WriteProfile("third.ini", "Missing file", "access", "data/missing.accdb");
    QString panelAfterMissing;
    ScriptLogin({{"admin", "admin"}}, [&](QDialog& dialog) {
        auto* list = dialog.findChild<QComboBox*>("cboProfile");
        EXPECT_EQ(list->currentIndex(), 0);
        EXPECT_EQ(list->count(), 3);
        list->setCurrentIndex(2);
        // activated is emitted by hand because setCurrentIndex alone does not emit it, and the
        // dialog reconnects on activated.
        emit list->activated(2); // the missing database
        panelAfterMissing = qobject_cast<TfrmMain*>(dialog.parentWidget()) ? QString() : QString("n/a");
        list->setCurrentIndex(1);
        emit list->activated(1);
    });
    TfrmMain w;
    ASSERT_TRUE(w.LoginSucceeded());
    EXPECT_EQ(w.Workstation().ActiveProfileIndex(), 1);
    EXPECT_EQ(w.StatusPanelText(TStatusPanel::Profile), "Profile: Second site");
    const QStringList log = Home.LogMessages("actionlog.log");
    // Three connects: the start profile, the missing file and the second site; only the missing
    // file fails.
    EXPECT_EQ(log.count("Connecting to database..."), 3);
    EXPECT_TRUE(log.contains("Using profile Missing file (third.ini)"));
    EXPECT_EQ(log.filter("Could not connect: ").size(), 1);
    // The failed connect must not create the missing database file.
    EXPECT_FALSE(QFile::exists(Home.File("data/missing.accdb")));
    for (const auto& call : Dialogs.Calls)
        EXPECT_NE(call.Kind, "error") << call.Text.toStdString(); // no read-only warning for a missing file
    // The profile that logged in is remembered as lastprofile.
    EXPECT_EQ(TIniFile(ProgramSettingsFile()).ReadString("profiles", "lastprofile"), "second.ini");
}

// A reload that leaves no profile: nothing to log in to, and the database of the previous
// selection is closed.
TEST_F(LoginTest, EmptyProfileListDisablesOKAndClosesTheDatabase)
{
    // Passing its own workstation to TfrmMain lets the callback inspect the connector while the
    // dialog is open.
    TWorkstation ws;
    bool okEnabled = true;
    bool databaseOpen = true;
    ScriptLogin({{"admin", "admin"}}, [&](QDialog& dialog) {
        EXPECT_TRUE(ws.DBConnector() && ws.DBConnector()->IsConnected());
        QFile::remove(Home.File("profiles/main.ini"));
        QFile::remove(Home.File("profiles/second.ini"));
        // Reloading the profiles after both files are gone leaves none: OK is disabled and the
        // connector is released.
        dialog.findChild<QToolButton*>("cmdManageProfiles")->click();
        okEnabled = dialog.findChild<QPushButton*>("cmdOK")->isEnabled();
        databaseOpen = ws.DBConnector() != nullptr;
    });
    TfrmMain w(nullptr, &ws);
    EXPECT_FALSE(w.LoginSucceeded());
    EXPECT_FALSE(okEnabled);
    EXPECT_FALSE(databaseOpen);
    EXPECT_EQ(ws.ActiveProfile(), nullptr);
    EXPECT_TRUE(Home.LogMessages("actionlog.log").contains("Closed login form, exit application"));
}

TEST_F(LoginTest, MissingDatabaseShowsNotConnectedAndRefusesLogin)
{
    // Only main.ini remains, pointing at a database file that does not exist.
    QFile::remove(Home.File("profiles/second.ini"));
    WriteProfile("main.ini", "Main office", "access", "data/gone.accdb");
    ScriptLogin({{"admin", "admin"}});
    TfrmMain w;
    EXPECT_FALSE(w.LoginSucceeded());
    EXPECT_EQ(w.StatusPanelText(TStatusPanel::Database), "DB: not connected");
    // The operator is told what is wrong, not that the password was.
    bool told = false;
    for (const auto& call : Dialogs.Calls) {
        EXPECT_NE(call.Text, "The login information you supplied is incorrect!");
        // The error has to name the file and say it does not exist; the wrong-password warning
        // must not appear.
        told = told || (call.Kind == "error" && call.Text.contains("gone.accdb") && call.Text.contains("does not exist"));
    }
    EXPECT_TRUE(told);
}

TEST_F(LoginTest, NoProfilesEndsTheStartInOrder)
{
    QFile::remove(Home.File("profiles/main.ini"));
    QFile::remove(Home.File("profiles/second.ini"));
    TfrmMain w;
    EXPECT_FALSE(w.LoginSucceeded());
    // Exactly two dialogs: the wizard, cancelled by the fixture, then the warning.
    ASSERT_EQ(Dialogs.Calls.size(), 2); // the wizard (cancelled), then the warning
    EXPECT_EQ(Dialogs.Calls.last().Text, "No profiles found! This program cannot work without a database connection!");
    EXPECT_EQ(Home.LogMessages("actionlog.log").last(), "No profiles, so cannot open any database");
}

TEST_F(LoginTest, MySQLProfileLogsInOnTheServer)
{
    TMariaDBServer& server = TMariaDBServer::Instance();
    ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
    const QString database = server.CreateDatabase();
    ASSERT_FALSE(database.isEmpty());
    QFile::remove(Home.File("profiles/second.ini"));
    // main.ini is overwritten with a mysql profile for the running server's port and credentials.
    WriteProfile("main.ini", "Server", "mysql", database, "127.0.0.1", server.Port(), TMariaDBServer::User(),
                 TMariaDBServer::Password());
    // The quoted name fails on the server too; the second attempt logs in as the template
    // administrator.
    ScriptLogin({{"\" OR \"1\"=\"1", "x"}, {"admin", "admin"}});
    TfrmMain w;
    ASSERT_TRUE(w.LoginSucceeded());
    EXPECT_EQ(w.StatusPanelText(TStatusPanel::Database), "DB: connected (MySQL)");
    EXPECT_EQ(w.Workstation().CurrentUser().SecUsername, "admin");
}
