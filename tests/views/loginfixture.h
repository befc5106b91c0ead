/*
 * Prepares every login test. SetUp makes the profiles and data folders, creates two embedded
 * database files with the schema, and writes one profile for each. ScriptLogin installs a handler
 * on the scripted dialogs that fills in and submits the login dialog. After each refused attempt
 * it records what the dialog shows in the three AfterFailure fields. Other helpers run SQL on a
 * database file and list which toolbar actions are visible to the operator.
 */
#pragma once
#include "app/frmmain.h"
#include "common/inifile.h"
#include "common/programfolder.h"
#include "db/dbschema.h"
#include "db/mymsaccess.h"
#include "db/passwordhash.h"
#include "support/mariadbserver.h"
#include "support/programhome.h"
#include "support/scripteddialogs.h"
#include "views/security/frmlogin.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

// A program folder with two Access profiles on fresh databases, and a scripted login.
class LoginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir().mkpath(Home.File("profiles"));
        QDir().mkpath(Home.File("data"));
        // The databases are made first, so the profiles written next name files that already hold
        // the schema.
        MakeDatabase("data/main.accdb");
        MakeDatabase("data/second.accdb");
        WriteProfile("main.ini", "Main office", "access", "data/main.accdb");
        WriteProfile("second.ini", "Second site", "access", "data/second.accdb");
    }

    static void MakeDatabase(const QString& file)
    {
        QString error;
        // The file is created at its path inside the program folder, then opened by the same
        // relative name that the profiles store.
        ASSERT_TRUE(TMyMSAccess::CreateDatabaseFile(ProgramFile(file), error)) << error.toStdString();
        TMyMSAccess db(file);
        ASSERT_TRUE(db.Connect());
        // An ASSERT in a void helper only returns from the helper; the test is still marked
        // failed, but SetUp carries on.
        ASSERT_TRUE(CreateSchema(db, error)) << error.toStdString();
    }

    void WriteProfile(const QString& file, const QString& name, const QString& type, const QString& dbFile,
                      const QString& host = {}, int port = 0, const QString& user = {}, const QString& password = {})
    {
        TZEPProfile p(Home.File("profiles/" + file));
        p.Name = name;
        p.DBType = type;
        p.DBFilename = dbFile;
        p.DBHost = host;
        p.DBPort = port;
        p.DBUsername = user;
        p.DBPassword = password;
        p.Device = 500;
        ASSERT_TRUE(p.SaveProfile(p.FilePath, nullptr));
    }

    void Sql(const QString& file, const QString& sql)
    {
        // Each call opens its own connection, so SQL can be run before any login has opened the
        // database.
        TMyMSAccess db(file);
        ASSERT_TRUE(db.Connect());
        ASSERT_TRUE(db.ExecuteAny(sql)) << db.GetLastError().toStdString();
    }

    // Types each (user, password) pair and presses OK until the dialog closes or the list ends;
    // the last pair is followed by Cancel when the dialog is still open.
    void ScriptLogin(QList<QPair<QString, QString>> attempts, std::function<void(QDialog&)> before = {})
    {
        // The lambda copies attempts and before, so the script outlives this call. Any dialog
        // other than the login is answered with Rejected.
        Dialogs.OnExec = [this, attempts, before](QDialog& dialog) {
            if (dialog.objectName() != "frmLogin")
                return int(QDialog::Rejected);
            if (before)
                before(dialog);
            for (const auto& [user, password] : attempts) {
                dialog.findChild<QLineEdit*>("txtUsername")->setText(user);
                dialog.findChild<QLineEdit*>("txtPassword")->setText(password);
                dialog.findChild<QPushButton*>("cmdOK")->click();
                // OK ends the dialog with Accepted only on a successful login; otherwise the next
                // pair is tried on the same open dialog.
                if (dialog.result() == QDialog::Accepted)
                    return int(QDialog::Accepted);
                // These are overwritten after every refused attempt, so after the loop they hold
                // what the last failure left. The initial "untouched" tells a run with no failure
                // apart from a cleared field.
                PasswordAfterFailure = dialog.findChild<QLineEdit*>("txtPassword")->text();
                FocusAfterFailure = dialog.focusWidget() ? dialog.focusWidget()->objectName() : QString();
                UserAfterFailure = dialog.findChild<QLineEdit*>("txtUsername")->text();
            }
            // When every pair has been refused, the dialog ends as if Cancel were pressed.
            return int(QDialog::Rejected);
        };
    }

    // Every listed action must exist on the main window, since findChild's result is used
    // directly; the names come back in this fixed order.
    QStringList VisibleButtons(TfrmMain& w)
    {
        QStringList names;
        for (const char* n : {"cmdCardHolders", "cmdDepartments", "cmdAttendance", "cmdTimeAttendance",
                              "cmdAccessGroups", "cmdNodes", "cmdTimeProfiles", "cmdStatusAndService", "cmdSecurity"})
            if (w.findChild<QAction*>(n)->isVisible())
                names << n;
        return names;
    }

    TProgramHome Home;
    TScriptedDialogs Dialogs;
    QString PasswordAfterFailure = "untouched";
    QString FocusAfterFailure;
    QString UserAfterFailure;
};

