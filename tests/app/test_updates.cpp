/*
 * Tests the update check that TfrmUpdates runs. Each test builds a check context around
 * TFakeUpdater, whose fields set what each library call returns and which appends every call to
 * Calls. TScriptedDialogs scripts the answers to the dialog's questions. After RunCheck the test
 * compares the dialog's log lines, the call order, the questions asked, the action log, and what
 * StartUpdater and EndWorkstation recorded. Run makes a new dialog on each call, but Lib, Dialogs,
 * Started and Ended stay the same for the whole test, so loops reset the parts they rely on. The
 * last test checks that two main-window menu actions open their dialogs.
 */
#include "app/frmmain.h"
#include "app/frmupdates.h"
#include "app/updaterlibrary.h"
#include "common/zepactionlog.h"
#include "support/accessiblenames.h"
#include "support/programhome.h"
#include "support/scripteddialogs.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>

namespace {

// An updater library that answers from a script and records the calls made to it.
struct TFakeUpdater : TUpdaterLibrary {
    // Every call in order; calls that take indices append them, as in "GetUpdateFile 0 1" for file
    // 1 of update 0, so tests can assert both the sequence and the arguments.
    QStringList Calls;
    // The "library not ready" case sets this to 0 and then expects InitLibrary to be the last call
    // before FreeLibrary.
    int Init = Ready;
    // Set to 11 in NewUpdaterProgramAndLibrary, where the check then calls DoExeUpdate and logs
    // the exe update line.
    int ExeCheck = 0;
    // With 11 the check asks whether to update the library; answering No ends the check right
    // after CheckDllUpdate.
    int DllCheck = 0;
    // With 1 the downloaded library is handed to StartUpdater and the workstation ends; left at 0
    // after a Yes, the check goes on to LoadAppInfo.
    int DllDownload = 0;
    int Latest[4] = {2, 4, 11, 1};
    // A count of 0 ends the check right after GetUpdateCount without asking anything.
    int Updates = 1;
    // With the default 2, the dialog logs "Downloading file 1/2" and "2/2" and calls GetUpdateFile
    // 0 0 and 0 1.
    int Files = 2;
    QStringList InitArguments;

    int InitLibrary(const QString& language, const QString& application, const QString& address,
                    const QString& folder, const QString& temp) override
    {
        Calls << "InitLibrary";
        // Kept in parameter order so a test can match each argument against the context's
        // language, address and folders.
        InitArguments = {language, application, address, folder, temp};
        return Init;
    }
    int CheckExeUpdate() override { return Record("CheckExeUpdate", ExeCheck); }
    int DoExeUpdate() override { return Record("DoExeUpdate", 1); }
    int CheckDllUpdate() override { return Record("CheckDllUpdate", DllCheck); }
    int DownloadDllUpdate() override { return Record("DownloadDllUpdate", DllDownload); }
    int LoadAppInfo() override { return Record("LoadAppInfo", 1); }
    int ProcessGlobalInfo() override { return Record("ProcessGlobalInfo", 1); }
    int GetLatestVersion(int& major, int& minor, int& release, int& build) override
    {
        major = Latest[0], minor = Latest[1], release = Latest[2], build = Latest[3];
        return Record("GetLatestVersion", 1);
    }
    int GetUpdateInformation() override { return Record("GetUpdateInformation", 1); }
    int GetUpdateCount(int& count) override
    {
        count = Updates;
        return Record("GetUpdateCount", 1);
    }
    int GetUpdateDescription(int update, QString& text) override
    {
        text = "Better doors";
        return Record(QString("GetUpdateDescription %1").arg(update), 1);
    }
    int GetFileCount(int update, int& count) override
    {
        count = Files;
        return Record(QString("GetFileCount %1").arg(update), 1);
    }
    int GetUpdateFile(int update, int file) override { return Record(QString("GetUpdateFile %1 %2").arg(update).arg(file), 1); }
    int GetUpdateScript(int update, QString& text) override
    {
        text = "apply zep";
        return Record(QString("GetUpdateScript %1").arg(update), 1);
    }
    int FreeLibrary() override { return Record("FreeLibrary", 1); }

    // Records the call and passes the scripted result through, which keeps each override to one
    // line.
    int Record(const QString& call, int result)
    {
        Calls << call;
        return result;
    }
};

struct UpdateCheckTest : ::testing::Test {
    TProgramHome Home;
    TScriptedDialogs Dialogs;
    // Declared after Home so that Home is constructed first and the log file can be placed under
    // it.
    TZEPActionLog Log{Home.File("actionlog.log")};
    TFakeUpdater Lib;
    // One entry per StartUpdater call, holding the program and its arguments; a non-empty list
    // means the check handed over to the updater.
    QList<QPair<QString, QStringList>> Started;
    int Ended = 0;

    // The lambdas capture this, so the returned context must not outlive the fixture.
    TUpdateCheckContext Context(const QString& ownVersion = "2.4.11.0")
    {
        TUpdateCheckContext c;
        c.Library = &Lib;
        c.ActionLog = &Log;
        c.OwnVersion = ownVersion;
        c.ServiceAddress = "https://updates.example/";
        c.Language = "nl";
        c.ProgramFolder = "/opt/zep/";
        c.TempFolder = "/tmp/";
        c.ExecutablePath = "/opt/zep/zepcentral";
        c.StartUpdater = [this](const QString& program, const QStringList& arguments) {
            Started.append({program, arguments});
        };
        c.EndWorkstation = [this] { ++Ended; };
        return c;
    }
    // Runs the check and returns the lines of the dialog's log.
    QStringList Run(const QString& ownVersion = "2.4.11.0")
    {
        // A new dialog for each run; whatever is set on Lib and Dialogs carries over from one run
        // to the next.
        TfrmUpdates dialog(Context(ownVersion));
        dialog.RunCheck();
        return dialog.LogText().split('\n');
    }
    // Used only in failure messages: each question as its kind plus the first 30 characters of its
    // text.
    QStringList Questions() const
    {
        QStringList texts;
        for (const auto& call : Dialogs.Calls)
            texts << call.Kind + ": " + call.Text.left(30);
        return texts;
    }
};

} // namespace

TEST_F(UpdateCheckTest, VersionComparison)
{
    const struct {
        int Latest[4];
        bool Update;
    } cases[] = {{{2, 4, 10, 9}, false}, {{2, 4, 11, 0}, false}, {{2, 4, 11, 1}, true}, {{2, 5, 0, 0}, true},
                 {{3, 0, 0, 0}, true},   {{1, 9, 99, 99}, false}};
    for (const auto& c : cases) {
        const QString latest = QString("%1.%2.%3.%4").arg(c.Latest[0]).arg(c.Latest[1]).arg(c.Latest[2]).arg(c.Latest[3]);
        SCOPED_TRACE(latest.toStdString());
        // Lib persists across cases, so the version is copied in and the call records are cleared
        // before each run.
        std::copy(std::begin(c.Latest), std::end(c.Latest), Lib.Latest);
        Lib.Calls.clear();
        Dialogs.Calls.clear();
        Dialogs.Answers = {TAnswer::No}; // the update offered is declined
        const QStringList lines = Run();
        EXPECT_EQ(lines.first(), "Current version: 2.4.11.0");
        EXPECT_EQ(lines.last(), "Finished");
        EXPECT_EQ(Lib.Calls.last(), "FreeLibrary");
        // Exactly one question either way: the offer when a newer version exists, the no-updates
        // notice otherwise.
        ASSERT_EQ(Dialogs.Calls.size(), 1);
        if (c.Update) {
            EXPECT_TRUE(lines.contains("There are updates available!"));
            EXPECT_TRUE(lines.contains("Update version: " + latest));
            EXPECT_EQ(Dialogs.Calls.first().Kind, "confirmation");
            EXPECT_EQ(Dialogs.Calls.first().Text,
                      "The following update is available: \r\n\r\nBetter doors\r\n\r\nDo you want to update?");
            // Declining the offer stops the check before any file is counted.
            EXPECT_FALSE(Lib.Calls.contains("GetFileCount 0"));
        } else {
            EXPECT_EQ(Dialogs.Calls.first().Kind, "information");
            EXPECT_EQ(Dialogs.Calls.first().Text, "There are no updates available at this time!");
            // Without a newer version, update information is never fetched.
            EXPECT_FALSE(Lib.Calls.contains("GetUpdateInformation"));
        }
    }
    EXPECT_TRUE(Started.isEmpty());
    EXPECT_EQ(Ended, 0);
}

TEST_F(UpdateCheckTest, AppliedUpdateDownloadsEveryFileAndHandsTheScriptOver)
{
    // The first Yes accepts the offer; the second agrees to shut down.
    Dialogs.Answers = {TAnswer::Yes, TAnswer::Yes};
    TfrmUpdates dialog(Context());
    EXPECT_TRUE(ControlsWithoutAccessibleName(&dialog).isEmpty());
    dialog.RunCheck();
    const QStringList lines = dialog.LogText().split('\n');
    EXPECT_EQ(Lib.InitArguments, QStringList({"nl", "zep", "https://updates.example/", "/opt/zep/", "/tmp/"}));
    // The full order of a successful run, from initialisation through each file download and the
    // script to FreeLibrary.
    EXPECT_EQ(Lib.Calls, QStringList({"InitLibrary", "CheckExeUpdate", "CheckDllUpdate", "LoadAppInfo",
                                      "ProcessGlobalInfo", "GetLatestVersion", "GetUpdateInformation", "GetUpdateCount",
                                      "GetUpdateDescription 0", "GetFileCount 0", "GetUpdateFile 0 0",
                                      "GetUpdateFile 0 1", "GetUpdateScript 0", "FreeLibrary"}));
    EXPECT_TRUE(lines.contains("Downloading file 1/2... Please wait"));
    EXPECT_TRUE(lines.contains("Downloading file 2/2... Please wait"));
    ASSERT_EQ(Dialogs.Calls.size(), 2);
    EXPECT_EQ(Dialogs.Calls.at(1).Text, "To apply the updates the program needs to be shut down, do you want to continue?");
    ASSERT_EQ(Started.size(), 1);
    // The started program is found in ProgramFolder; its arguments are the update script text
    // followed by ExecutablePath.
    EXPECT_EQ(Started.first().first, "/opt/zep/vazizuzede2");
    EXPECT_EQ(Started.first().second, QStringList({"apply zep", "/opt/zep/zepcentral"}));
    EXPECT_EQ(Ended, 1);
    const QStringList log = Home.LogMessages("actionlog.log");
    EXPECT_EQ(log.first(), "Loaded Updates form");
    EXPECT_TRUE(log.contains("Update lib initialized"));
    EXPECT_TRUE(log.contains("Update version: 2.4.11.1"));
    // The action log ends with the apply entry and then the form closing entry.
    EXPECT_EQ(log.mid(log.size() - 2), QStringList({"Apply update..", "Updates form closing..."}));
}

// Every way the check stops early ends with "Finished", frees the library and starts nothing.
TEST_F(UpdateCheckTest, EarlyEnds)
{
    // LastCallBeforeFree is the library call expected just before FreeLibrary, and Questions is
    // how many dialogs the case shows.
    const struct {
        const char* Name;
        std::function<void(TFakeUpdater&)> Setup;
        const char* OwnVersion;
        QList<TAnswer> Answers;
        const char* LastCallBeforeFree;
        int Questions;
    } cases[] = {
        {"library not ready", [](TFakeUpdater& l) { l.Init = 0; }, "2.4.11.0", {}, "InitLibrary", 0},
        {"three-part version", {}, "2.4.11", {}, "GetLatestVersion", 0},
        {"library update declined", [](TFakeUpdater& l) { l.DllCheck = 11; }, "2.4.11.0", {TAnswer::No},
         "CheckDllUpdate", 1},
        {"no update files", [](TFakeUpdater& l) { l.Updates = 0; }, "2.4.11.0", {}, "GetUpdateCount", 0},
        {"no files in the update", [](TFakeUpdater& l) { l.Files = 0; }, "2.4.11.0", {TAnswer::Yes}, "GetFileCount 0", 1},
        {"shutdown declined", {}, "2.4.11.0", {TAnswer::Yes, TAnswer::No}, "GetUpdateScript 0", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh library for each case, so no setting leaks from the previous one; Setup may be
        // empty.
        Lib = TFakeUpdater();
        if (c.Setup)
            c.Setup(Lib);
        Dialogs.Calls.clear();
        Dialogs.Answers = c.Answers;
        const QStringList lines = Run(c.OwnVersion);
        EXPECT_EQ(lines.last(), "Finished");
        ASSERT_GE(Lib.Calls.size(), 2);
        EXPECT_EQ(Lib.Calls.last(), "FreeLibrary");
        // For example, a three-part own version such as "2.4.11" stops the check right after
        // GetLatestVersion.
        EXPECT_EQ(Lib.Calls.at(Lib.Calls.size() - 2), c.LastCallBeforeFree);
        EXPECT_EQ(Dialogs.Calls.size(), c.Questions) << Questions().join(" | ").toStdString();
        // Applies only to the declined library update: in that case LoadAppInfo must not be
        // reached.
        EXPECT_FALSE(Lib.Calls.contains("LoadAppInfo") && QString(c.Name) == "library update declined");
    }
    // Checked once after the loop, because the action log collects entries from every case.
    EXPECT_TRUE(Home.LogMessages("actionlog.log").contains("User doesnt want to install new updater dll"));
    EXPECT_TRUE(Started.isEmpty());
    EXPECT_EQ(Ended, 0);
}

TEST_F(UpdateCheckTest, NewUpdaterProgramAndLibrary)
{
    Lib.ExeCheck = 11;
    Lib.DllCheck = 11;
    Lib.DllDownload = 1;
    // A single Yes agrees to close the program for the library update; no update offer follows,
    // because LoadAppInfo is never called.
    Dialogs.Answers = {TAnswer::Yes};
    const QStringList lines = Run();
    EXPECT_TRUE(lines.contains("Updating update program (exe)... Please wait"));
    EXPECT_TRUE(lines.contains("Updating update program (dll)... Please wait"));
    EXPECT_EQ(Dialogs.Calls.first().Text, "The update DLL needs to be updates before you can check for updates. Do you "
                                          "want to close the program and update it now?");
    EXPECT_TRUE(Lib.Calls.contains("DoExeUpdate"));
    EXPECT_FALSE(Lib.Calls.contains("LoadAppInfo"));
    ASSERT_EQ(Started.size(), 1);
    // Library handover: "internal", the downloaded file in TempFolder, its target in
    // ProgramFolder, then ExecutablePath.
    EXPECT_EQ(Started.first().second, QStringList({"internal", "/tmp/libvazizuzede2.so", "/opt/zep/libvazizuzede2.so",
                                                   "/opt/zep/zepcentral"}));
    EXPECT_EQ(Ended, 1);
    const QStringList log = Home.LogMessages("actionlog.log");
    EXPECT_TRUE(log.contains("Downloading new updater exe file"));
    EXPECT_TRUE(log.contains("Updater dll available and installing..."));
    EXPECT_TRUE(log.contains("Downloaded ok"));

    // A failed download goes on with the ordinary check.
    Lib = TFakeUpdater();
    Lib.DllCheck = 11;
    // Yes to the library question, then No to the ordinary update offer that follows the failed
    // download.
    Dialogs.Answers = {TAnswer::Yes, TAnswer::No};
    Run();
    EXPECT_TRUE(Lib.Calls.contains("LoadAppInfo"));
    // Still 1, because Started carries over from the first run; the failed download started
    // nothing new.
    EXPECT_EQ(Started.size(), 1);
}

// Without the updater library in the program folder the check says it is finished.
TEST_F(UpdateCheckTest, MissingLibraryIsNotReady)
{
    // The test's program home holds no such file, so the library does not load.
    TSharedUpdaterLibrary missing(Home.File(UpdaterLibraryFileName()));
    EXPECT_FALSE(missing.IsLoaded());
    TUpdateCheckContext c = Context();
    c.Library = &missing;
    TfrmUpdates dialog(c);
    dialog.RunCheck();
    // With the library not loaded, the dialog logs only the version, the start of the check and
    // Finished.
    EXPECT_EQ(dialog.LogText(), "Current version: 2.4.11.0\nChecking for updates...\nFinished");
    // Closing the dialog writes the closing entry, which then follows the load entry directly.
    dialog.findChild<QPushButton*>("cmdClose")->click();
    EXPECT_EQ(Home.LogMessages("actionlog.log"), QStringList({"Loaded Updates form", "Updates form closing..."}));
}

// Help > "Check for updates..." opens the check; File > Profiles the profile dialog.
TEST(UpdateCheckMenu, FrameMenusOpenTheDialogs)
{
    TProgramHome home;
    TScriptedDialogs dialogs;
    TfrmMain w;
    auto* check = w.findChild<QAction*>("mnuHelpCheckUpdates");
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->text(), "Check for updates...");
    auto* profiles = w.findChild<QAction*>("mnuFileProfiles");
    EXPECT_TRUE(profiles->isEnabled());
    // Cleared so that only what the two triggers record is counted.
    dialogs.Calls.clear();
    check->trigger();
    profiles->trigger();
    ASSERT_EQ(dialogs.Calls.size(), 2);
    EXPECT_EQ(dialogs.Calls.at(0).Text, "frmUpdates");
    EXPECT_EQ(dialogs.Calls.at(1).Text, "frmProfileManagement");
}
