#include "adminfixture.h"

#include "views/monitor/frmmutations.h"

#include "db/backupservice.h"
#include "db/databasebackup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>

namespace {

class BackupCommandsTest : public AdminTest {
protected:
    QStringList Messages() const { return DialogTexts(); }
    void ClearDialogs()
    {
        Dialogs.Calls.clear();
        Dialogs.Answers.clear();
        Dialogs.FileNames.clear();
    }
    int CardHolders() { return Column("SELECT count(*) FROM CardHolders").value(0).toInt(); }
    static QProgressDialog* Progress()
    {
        for (QWidget* widget : QApplication::allWidgets())
            if (widget->objectName() == QLatin1String("prgBackup"))
                return qobject_cast<QProgressDialog*>(widget);
        return nullptr;
    }
};

} // namespace

// File > Backup database... makes the copy in the background and says where it went when it is
// done; the copy is a database of this installation. Written over the database itself, it is
// refused.
TEST_F(BackupCommandsTest, BackupTellsWhereTheCopyWent)
{
    Setup << Holder(0, 1, "0a0a0a0a", "Jansen");
    auto w = Start();
    ASSERT_TRUE(w);
    const QString target = Home.File("backups/manual.accdb");
    Dialogs.FileNames << target;
    ASSERT_TRUE(w->OpenRegistered("mnuFileBackup"));
    ASSERT_TRUE(Eventually([&] { return !Dialogs.Calls.isEmpty() && Dialogs.Calls.last().Kind == "information"; }));
    EXPECT_EQ(Messages(), QStringList({"save: Backup database",
                                       "information: The database was backed up to " + target + "."}));
    EXPECT_EQ(TDatabaseBackup::Check(target, TMyMSAccess::DatabasePassword).Verdict, TDatabaseBackup::TVerdict::Usable);
    EXPECT_TRUE(Home.LogMessages("actionlog.log").contains("Backup database to " + target));
    EXPECT_TRUE(Eventually([&] { return Progress() == nullptr; })); // its progress went with it

    ClearDialogs();
    Dialogs.FileNames << Home.File("data/main.accdb");
    ASSERT_TRUE(w->OpenRegistered("mnuFileBackup"));
    EXPECT_EQ(Messages(), QStringList({"save: Backup database",
                                       "error: A backup cannot be written over the database itself. Choose another file."}));
    EXPECT_EQ(CardHolders(), 1);
}

// While the copy runs its progress is shown, named for screen readers; Cancel stops it: no file,
// no message, the database as it was.
TEST_F(BackupCommandsTest, RunningBackupShowsItsProgressAndCanBeCancelled)
{
    for (int i = 0; i < 300; ++i)
        Setup << Holder(0, 1, QStringLiteral("0b%1").arg(i, 6, 10, QLatin1Char('0')), QString(40, QLatin1Char('a' + i % 26)));
    // ZEP_SCREENSHOT_DIR=$PWD/docs/screenshots renders the dialog.
    const QString shots = qEnvironmentVariable("ZEP_SCREENSHOT_DIR");
    const QString shot = shots.isEmpty() ? QString() : QDir(shots).absoluteFilePath("backup-progress.png");
    auto w = Start();
    ASSERT_TRUE(w);
    w->Workstation().Backups()->PagesPerStep = 1; // many steps, each a chance to stop
    const QString target = Home.File("backups/stopped.accdb");
    Dialogs.FileNames << target;
    ASSERT_TRUE(w->OpenRegistered("mnuFileBackup"));
    QProgressDialog* progress = Progress();
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->accessibleName(), "Backup database");
    ASSERT_NE(progress->findChild<QProgressBar*>(), nullptr);
    EXPECT_EQ(progress->findChild<QProgressBar*>()->accessibleName(), "Backup progress");
    // The copy opens its own connection before its first step (deriving the key takes a while),
    // so the stop is seen at that step.
    if (!shot.isEmpty()) {
        progress->setValue(42);
        EXPECT_TRUE(progress->grab().save(shot)) << shot.toStdString();
    }
    auto* cancel = progress->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), "Cancel");
    cancel->click();
    ASSERT_TRUE(Eventually([&] { return !w->Workstation().Backups()->Busy() && Progress() == nullptr; }));
    EXPECT_EQ(Messages(), QStringList({"save: Backup database"}));
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_FALSE(QFile::exists(target + ".part"));
    EXPECT_EQ(CardHolders(), 300);
}

// Restore database...: a cut-off file is refused with the reason and changes nothing; a good copy
// is put in place only after the operator agreed, the views that show the replaced data close
// (the live list stays), and the replaced database is kept.
TEST_F(BackupCommandsTest, RestoreChecksAsksAndKeepsTheReplacedDatabase)
{
    Setup << Holder(0, 1, "0a0a0a0a", "Jansen");
    auto w = Start();
    ASSERT_TRUE(w);
    TBackupService& service = *w->Workstation().Backups();
    const QString copy = Home.File("backups/copy.accdb");
    ASSERT_TRUE(service.Start(copy));
    service.Wait();
    ASSERT_TRUE(Db().Execute(Holder(0, 1, "0b0b0b0b", "Pietersen")));
    ASSERT_EQ(CardHolders(), 2);

    const QString truncated = Home.File("backups/truncated.accdb");
    ASSERT_TRUE(QFile::copy(copy, truncated));
    ASSERT_TRUE(QFile(truncated).resize(QFileInfo(copy).size() - 3000));
    Dialogs.FileNames << truncated;
    ASSERT_TRUE(w->OpenRegistered("mnuFileRestore"));
    // The check runs off the window thread; its outcome comes when it has ended.
    ASSERT_TRUE(Eventually([&] { return Messages().size() == 2; }));
    EXPECT_EQ(Messages(),
              QStringList({"open: Restore database",
                           "error: The file " + truncated
                               + " cannot be opened as a database of this installation: it is damaged or cut off, encrypted "
                                 "with another password, or not a database at all.\r\n\r\nNothing was restored."}));
    EXPECT_EQ(CardHolders(), 2);

    // Not confirmed: nothing happens.
    ClearDialogs();
    Dialogs.FileNames << copy;
    Dialogs.Answers << TAnswer::No;
    ASSERT_TRUE(w->OpenRegistered("mnuFileRestore"));
    ASSERT_TRUE(Eventually([&] { return Messages().size() == 2; }));
    EXPECT_TRUE(Messages()[1].startsWith("confirmation: Replace the current database by the backup " + copy + "?"));
    EXPECT_EQ(CardHolders(), 2);
    EXPECT_FALSE(QFileInfo::exists(TDatabaseBackup::StagingFile(service.Database())));

    ASSERT_TRUE(w->OpenRegistered("cmdCardHolders"));
    ASSERT_EQ(w->ChildViews().size(), 2);
    ClearDialogs();
    Dialogs.FileNames << copy;
    Dialogs.Answers << TAnswer::Yes;
    Own.reset(); // the test's own connection would hold the replaced file
    ASSERT_TRUE(w->OpenRegistered("mnuFileRestore"));
    ASSERT_TRUE(Eventually([&] { return Messages().size() == 3; })) << Messages().join('\n').toStdString();
    EXPECT_TRUE(Messages()[2].startsWith("information: The database was restored from " + copy + ".\r\n\r\nThe replaced database is kept as "))
        << Messages()[2].toStdString();
    EXPECT_EQ(CardHolders(), 1);
    ASSERT_TRUE(Eventually([&] { return w->ChildViews().size() == 1; }));
    EXPECT_EQ(w->ChildViews().first()->widget(), static_cast<QWidget*>(w->Mutations()));
    const QString kept = Messages()[2].section("kept as ", 1).chopped(1);
    TMyMSAccess replaced(kept);
    ASSERT_TRUE(replaced.Connect()) << kept.toStdString();
    std::unique_ptr<TMyQuery> rows;
    ASSERT_TRUE(replaced.Query("SELECT count(*) FROM CardHolders", rows));
    EXPECT_EQ(rows->FieldAsInteger(rows->FieldName(0)), 2);
    // The workstation goes on with the restored database.
    EXPECT_TRUE(w->Workstation().DBConnector()->Execute(Holder(0, 1, "0c0c0c0c", "Claes")));
    EXPECT_EQ(CardHolders(), 2);
}

// A server database is backed up with the server's tools: both items say how.
TEST_F(BackupCommandsTest, ServerDatabaseIsBackedUpWithTheServersTools)
{
    auto w = Start(true);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->Workstation().Backups(), nullptr);
    for (const char* item : {"mnuFileBackup", "mnuFileRestore"}) {
        SCOPED_TRACE(item);
        ClearDialogs();
        ASSERT_TRUE(w->OpenRegistered(item));
        ASSERT_EQ(Messages().size(), 1);
        EXPECT_TRUE(Messages()[0].startsWith("information: The database of this profile is kept by a MySQL/MariaDB server."));
        EXPECT_TRUE(Messages()[0].contains(
            QString("mysqldump -h 127.0.0.1 -P %1 -u %2 -p --single-transaction --routines %3 > zepcentral.sql")
                .arg(TMariaDBServer::Instance().Port())
                .arg(TMariaDBServer::User(), MySQLDatabase)))
            << Messages()[0].toStdString();
    }
}

// In the main window the two items sit in the File menu, in use once the start-up is complete.
TEST_F(BackupCommandsTest, FileMenuCarriesTheBackupItems)
{
    QFile::remove(Home.File("profiles/second.ini"));
    ScriptLogin({{"admin", "admin"}});
    TfrmMain w;
    ASSERT_TRUE(w.LoginSucceeded());
    auto* backup = w.findChild<QAction*>("mnuFileBackup");
    auto* restore = w.findChild<QAction*>("mnuFileRestore");
    ASSERT_TRUE(backup && restore);
    EXPECT_FALSE(backup->isEnabled());
    w.CompleteStartup(nullptr);
    EXPECT_TRUE(backup->isEnabled());
    EXPECT_TRUE(restore->isEnabled());
    QStringList items;
    for (QAction* a : w.findChild<QMenu*>("mnuFile")->actions())
        items << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(items, QStringList({"&Profiles...", "&Options", "&Audit trail...", "-", "&Backup database...", "&Restore database...", "-",
                                  "Open &data directory", "-", "&Exit"}));
    Dialogs.Calls.clear();
    restore->trigger(); // cancelled in the file dialog
    EXPECT_EQ(DialogTexts(), QStringList{"open: Restore database"});
}
