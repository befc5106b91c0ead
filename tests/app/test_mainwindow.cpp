/*
 * Drives the main window through its start-up, language switch, help menu, view registry and
 * closing, in a program folder that holds no profile, so every start ends at the missing-profile
 * warning. The assertions read the logs and settings that each frame writes into that folder.
 * Every dialog call is recorded and answered by the scripted dialogs, so nothing waits for an
 * operator. Each TfrmMain built here runs the non-visual start-up through its workstation, and
 * leaving its scope runs the shutdown that writes the end lines.
 */
#include "app/frmabout.h"
#include "app/frmmain.h"
#include "app/frmsplash.h"
#include "common/inifile.h"
#include "common/programfolder.h"
#include "common/translation.h"
#include "common/usersettings.h"
#include "support/programhome.h"
#include "support/scripteddialogs.h"
#include "views/monitor/frmmuttracker.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>

namespace {

struct MainWindowTest : ::testing::Test {
    TProgramHome Home;
    TScriptedDialogs Dialogs;
    // The language test leaves the program in Dutch part of the way through; setting English here
    // keeps every later test reading English texts.
    void TearDown() override { SetLanguage("en"); }
    // Looks the action up by its object name, so the assertions hold in any language.
    QString ActionText(TfrmMain& w, const char* name) { return w.findChild<QAction*>(name)->text(); }
};

} // namespace

TEST_F(MainWindowTest, StartAndShutdownWriteTheirLinesToBothLogs)
{
    {
        // The splash handed to the frame receives the start-up progress texts; the last one shown
        // is the profile wizard's.
        TfrmSplash splash;
        TfrmMain w(&splash);
        // No profile here: the start-up ends after the warning, the shutdown still runs.
        EXPECT_FALSE(w.LoginSucceeded());
        EXPECT_FALSE(w.Workstation().StartupComplete());
        EXPECT_EQ(splash.ProgressText(), "Profile Wizard...");
        // With no profile selected, each status panel shows only its prefix, because a panel's
        // value is empty until it is first set.
        EXPECT_EQ(w.windowTitle(), "Zepcentral");
        EXPECT_EQ(w.StatusPanelText(TStatusPanel::Profile), "Profile:");
        EXPECT_EQ(w.StatusPanelText(TStatusPanel::Database), "DB:");
        EXPECT_EQ(w.StatusPanelText(TStatusPanel::Device), "Device:");
        EXPECT_TRUE(w.findChild<QWidget*>("pnlMessages")->isHidden());
        EXPECT_TRUE(w.findChild<QPushButton*>("cmdResetFire")->isHidden());
        // A panel value is a function that returns the text; the frame shows the prefix, a space
        // and the function's result.
        w.Workstation().SetStatus(TStatusPanel::Device, [] { return QString("not connected"); });
        EXPECT_EQ(w.StatusPanelText(TStatusPanel::Device), "Device: not connected");
        // The tools are compared by object name, so the check holds in any language.
        const QStringList tools = {"cmdCardHolders", "cmdDepartments",  "cmdAttendance",
                                   "cmdTimeAttendance", "cmdAccessGroups", "cmdNodes",
                                   "cmdTimeProfiles", "cmdStatusAndService", "cmdSecurity"};
        QStringList order;
        for (QAction* a : w.findChild<QToolBar*>("ToolBar")->actions())
            order << a->objectName();
        EXPECT_EQ(order, tools);
        // The text tables are filled in StartUp, before the profiles are loaded, so they exist
        // even though no profile ever opens.
        EXPECT_EQ(w.Workstation().TextTables().MutationReasonTexts.size(), 5);
        EXPECT_EQ(w.Workstation().TextTables().NodeTypeTexts.size(), 11);
        EXPECT_EQ(w.Workstation().TextTables().DayTexts.at(8), "Week days");
    }
    // The separator and "Application start" open both logs; the inner scope has already ended the
    // frame, so "Application end" closes them.
    const QString separator = "-----------------------------------------------";
    EXPECT_EQ(Home.LogMessages("actionlog.log"),
              QStringList({separator, "Application start", "Loading profile wizard...", "No profiles, so cannot open any database",
                           "Application end"}));
    EXPECT_EQ(Home.LogMessages("datalog.log"), QStringList({separator, "Application start", "Application end"}));
}

TEST_F(MainWindowTest, StartTrimsBothLogsAndReportsInTheActionLog)
{
    // Both logs start above their limits: 20000 old lines in the action log and 50005 in the data
    // log.
    QByteArray action, data;
    for (int i = 0; i < 20000; ++i)
        action += "old\r\n";
    for (int i = 0; i < 50005; ++i)
        data += "old\r\n";
    Home.WriteText("actionlog.log", action);
    Home.WriteText("datalog.log", data);
    {
        TfrmMain w;
        // Trace: 20000 old lines plus the two start lines make 20002, which are trimmed to 20000,
        // removing 2. The two trim reports, the wizard's line and the missing-profile line then
        // follow, for 20004. Counting from the end, "Application start" is the fifth line.
        const QStringList actionLines = Home.LogMessages("actionlog.log");
        // 20000 + the two start lines: the two oldest go; the trim leaves exactly 20000, then
        // the two trim reports, the wizard's line and the missing-profile line follow.
        EXPECT_EQ(actionLines.size(), 20000 + 4);
        EXPECT_EQ(actionLines.at(actionLines.size() - 5), "Application start");
        EXPECT_EQ(actionLines.at(actionLines.size() - 4), "Action log truncated with 2 lines");
        EXPECT_EQ(actionLines.at(actionLines.size() - 3), "Data log truncated with 7 lines");
        const QStringList dataLines = Home.LogMessages("datalog.log");
        // The data log holds 50005 + 2 = 50007 lines, trimmed to 50000, removing 7. Its trim
        // report goes into the action log, so the data log ends on its start line.
        EXPECT_EQ(dataLines.size(), 50000);
        EXPECT_EQ(dataLines.last(), "Application start");
    }
}

TEST_F(MainWindowTest, LanguageSwitchRetranslatesTheFrameAndIsRemembered)
{
    TfrmMain w;
    // Panels set before the switch follow it too, prefix and value alike.
    w.Workstation().SetStatus(TStatusPanel::Device, [] { return Tr("not connected"); });
    w.Workstation().SetStatus(TStatusPanel::Database, [] { return Tr("connected") + " (Access)"; });
    EXPECT_TRUE(w.findChild<QAction*>("mnuLanguageEnglish")->isChecked());
    // The menu switch changes the current language, the checked menu item, every action and menu
    // title, and the status prefixes and values.
    w.findChild<QAction*>("mnuLanguageDutch")->trigger();
    EXPECT_EQ(CurrentLanguage(), "nl");
    EXPECT_TRUE(w.findChild<QAction*>("mnuLanguageDutch")->isChecked());
    EXPECT_FALSE(w.findChild<QAction*>("mnuLanguageEnglish")->isChecked());
    EXPECT_EQ(ActionText(w, "cmdCardHolders"), "Kaarthouders");
    EXPECT_EQ(w.findChild<QMenu*>("mnuFile")->title(), "&Bestand");
    EXPECT_EQ(w.StatusPanelText(TStatusPanel::Profile), "Profiel:");
    EXPECT_EQ(w.StatusPanelText(TStatusPanel::Device), "Apparaat: niet verbonden");
    EXPECT_EQ(w.StatusPanelText(TStatusPanel::Database), "DB: verbonden (Access)");
    EXPECT_EQ(Tr("Week days"), "Werkdagen");
    EXPECT_EQ(Tr("not connected"), "niet verbonden");
    // The choice is kept in the [settings] section under the language key of the program settings
    // file.
    EXPECT_EQ(TIniFile(ProgramSettingsFile()).ReadString("settings", "language"), "nl");

    // The next start comes up in Dutch.
    {
        // A second frame reads the stored language at start, so its actions and text tables come
        // up in Dutch, while the node type text at index 0 stays "Unknown".
        TfrmMain again;
        EXPECT_EQ(ActionText(again, "cmdSecurity"), "Beveiliging");
        EXPECT_EQ(again.Workstation().TextTables().MutationTypeTexts.at(0), "Geen toegang");
        EXPECT_EQ(again.Workstation().TextTables().NodeTypeTexts.at(0), "Unknown");
    }
    w.findChild<QAction*>("mnuLanguageEnglish")->trigger();
    EXPECT_EQ(ActionText(w, "cmdCardHolders"), "Cardholders");
    // The doubled ampersand in the icon text stands for a single literal "&" in Qt.
    EXPECT_EQ(w.findChild<QAction*>("cmdStatusAndService")->iconText(), "Status && Service");
}

TEST_F(MainWindowTest, HelpWithoutFileWarnsAndAboutShowsVersion)
{
    TfrmMain w;
    // Clearing the calls removes the start-up's warning, so the indices below count only the two
    // help calls.
    Dialogs.Calls.clear(); // the start-up's own warning (no profile here)
    // OnExec stands in for the modal run of the About dialog; returning 1 accepts it.
    Dialogs.OnExec = [](QDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), "frmAbout");
        EXPECT_EQ(dialog.findChild<QLabel*>("ProductName")->text(), "Zepcentral");
        EXPECT_FALSE(dialog.findChild<QLabel*>("Version")->text().isEmpty());
        return 1;
    };
    w.findChild<QAction*>("mnuHelpAbout")->trigger();
    // When no help file exists for the current language, Contents shows a warning instead.
    w.findChild<QAction*>("mnuHelpContents")->trigger();
    ASSERT_EQ(Dialogs.Calls.size(), 2);
    EXPECT_EQ(Dialogs.Calls.at(0).Kind, "exec");
    EXPECT_EQ(Dialogs.Calls.at(1).Kind, "warning");
    EXPECT_EQ(Dialogs.Calls.at(1).Text, "No help file exists for this language");
}

namespace {
// A bare widget type whose meta-object lets FindView tell the registered view apart from any other
// type.
class TProbeView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};
} // namespace

TEST_F(MainWindowTest, ViewsOpenOnceAndComeToTheFront)
{
    TfrmMain w;
    // The tool action stays disabled until a view is registered for it.
    EXPECT_FALSE(w.findChild<QAction*>("cmdNodes")->isEnabled());
    int created = 0;
    // The counter records how often the factory runs; it must run only once across both triggers.
    w.RegisterView("cmdNodes", TProbeView::staticMetaObject, [&created]() -> QWidget* {
        ++created;
        auto* v = new TProbeView;
        v->setObjectName("frmProbe");
        return v;
    });
    QAction* open = w.findChild<QAction*>("cmdNodes");
    EXPECT_TRUE(open->isEnabled());
    open->trigger();
    EXPECT_EQ(w.FindView(TProbeView::staticMetaObject, false), w.ChildViews().first()->widget());
    // The view is minimized before the second trigger, so the frame must restore the open view
    // rather than create another.
    w.ChildViews().first()->showMinimized();
    open->trigger();
    EXPECT_EQ(created, 1);
    EXPECT_EQ(w.ChildViews().size(), 1);
    EXPECT_FALSE(w.ChildViews().first()->isMinimized());
    // FindView returns null for a type that has no open view.
    EXPECT_EQ(w.FindView(QLabel::staticMetaObject, false), nullptr);
}

TEST_F(MainWindowTest, ClosingWritesTheTrackerFlag)
{
    TfrmMain w;
    w.show();
    // Closing with no tracker open stores false; the read uses a default of true, so the false can
    // only come from the stored value.
    w.close();
    EXPECT_TRUE(OpenUserSettings()->contains("ShowTrackerWindow"));
    EXPECT_FALSE(ReadRegBool(QString(), "ShowTrackerWindow", true));

    // Open at exit: it comes back at the next start.
    TfrmMain again;
    again.show();
    // With a tracker open at close, true is stored and the tracker comes back at the next start.
    again.AddChildView(new TfrmMutTracker(again.Workstation(), again));
    again.close();
    EXPECT_TRUE(ReadRegBool(QString(), "ShowTrackerWindow", false));
    // Resets the flag so a later start does not open the tracker.
    WriteRegBool(QString(), "ShowTrackerWindow", false);
}

#include "test_mainwindow.moc"
