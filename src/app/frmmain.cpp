/*
 * Builds the main window and runs the program's start-up from its constructor. The constructor
 * connects the menus, the toolbar, the status bar and the workstation's signals, then starts the
 * workstation, runs the profile wizard when no profile loads, and runs the login. CompleteStartup
 * then starts the views. After that the window mostly reacts to workstation signals, redrawing the
 * status panels, the fire or service banner and the alarm counter. Each language switch rebuilds
 * its texts through Retranslate. The destructor saves the layout and shuts the workstation down
 * only when the window created that workstation itself.
 */
#include "frmmain.h"
#include "ui_frmmain.h"

#include "frmabout.h"
#include "frmprofilemanagement.h"
#include "frmprofilewizard.h"
#include "frmsplash.h"
#include "frmupdates.h"
#include "updaterlibrary.h"

#include "common/programfolder.h"
#include "common/translation.h"
#include "common/usersettings.h"
#include "db/mydbconnector.h"
#include "events/alarmdesk.h"
#include "link/zepserver.h"
#include "store/sitestore.h"
#include "ui/dialogservice.h"
#include "ui/toolicons.h"
#include "ui/windowplacement.h"
#include "views/security/frmlogin.h"
#include "views/startviews.h"
#include "views/monitor/frmmutations.h"
#include "views/monitor/frmmuttracker.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>

namespace {

// ShowStatus indexes both arrays by int(TStatusPanel). The strings are only marked for translation
// here and are translated when shown, so a language switch changes them. PanelFormats is used once
// a panel's status is set, and PanelInitial before that.
const char* const PanelFormats[3] = {TrNoop("Profile: %s"), TrNoop("DB: %s"), TrNoop("Device: %s")};
const char* const PanelInitial[3] = {TrNoop("Profile:"), TrNoop("DB:"), TrNoop("Device:")};

} // namespace

// FOwnWorkstation is declared before FWorkstation, so it is initialised first and FWorkstation can
// take its pointer. If those members were reordered, FWorkstation would point at an object not yet
// made. With no workstation passed in, the window makes one and owns it.
TfrmMain::TfrmMain(TfrmSplash* splash, TWorkstation* workstation, QWidget* parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::TfrmMain>())
    , FOwnWorkstation(workstation ? nullptr : std::make_unique<TWorkstation>())
    , FWorkstation(workstation ? workstation : FOwnWorkstation.get())
{
    ui->setupUi(this);
    Attach(ui->MDIArea, this);
    // Closing does not delete the window. Whoever created it destroys it, and the destructor's
    // shutdown runs at that point.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The toolbar and status bar must be built before StartUp. StartUp calls ShowLanguage and
    // Retranslate, which write into FPanels and FAlarmCount, and those would still be null
    // otherwise.
    SetUpToolBar();
    SetUpStatusBar();
    ConnectMenus();
    ConnectWorkstation();
    connect(ui->cmdResetFire, &QPushButton::clicked, this, &TfrmMain::cmdResetFireClick);
    // Beside RESET in fire mode: the list of who is inside, for the assembly point.
    ui->btnRollCall->setDefaultAction(ui->cmdRollCall);
    // The whole start-up, including the login dialog, runs inside the constructor.
    StartUp(splash);
}

void TfrmMain::ConnectWorkstation()
{
    TWorkstation* ws = FWorkstation;
    connect(ws, &TWorkstation::StatusChanged, this, &TfrmMain::ShowStatus);
    connect(ws, &TWorkstation::ServerStatusChanged, this, &TfrmMain::ShowServerStatus);
    connect(ws, &TWorkstation::FireMessage, this, &TfrmMain::ShowFireMode);
    connect(ws, &TWorkstation::ServiceModeChanged, this, &TfrmMain::ShowServiceMode);
    connect(ws, &TWorkstation::EventStoreChanged, this, &TfrmMain::ShowEventStoreWarning);
    connect(ws, &TWorkstation::AlarmsChanged, this, &TfrmMain::ShowAlarms);
    // View messages are passed on to the hosted views. Operator errors and warnings open message
    // boxes with this window as their parent.
    connect(ws, &TWorkstation::ViewMessage, this, [this](const TViewMessageData& message) { PostToViews(message); });
    connect(ws, &TWorkstation::OperatorError, this, [this](const QString& text) { ShowError(this, text); });
    connect(ws, &TWorkstation::OperatorWarning, this, [this](const QString& text) { ShowWarning(this, text); });
}

void TfrmMain::StartUp(TfrmSplash* splash)
{
    // The splash gets progress text only during StartUp; the connection is dropped at the end.
    // When there is no splash, the default connection is invalid and disconnecting it does
    // nothing.
    QMetaObject::Connection progress;
    if (splash)
        progress = connect(FWorkstation, &TWorkstation::StartupProgress, splash, &TfrmSplash::SetProgressText);
    FWorkstation->StartUp();
    // ShowLanguage reads the language once the workstation has started, sets the menu check marks
    // and retranslates every text.
    ShowLanguage();
    SecondStartupStage(splash);
    disconnect(progress);
}

bool TfrmMain::SecondStartupStage(TfrmSplash* splash)
{
    TWorkstation& ws = *FWorkstation;
    // Without a profile nothing can work.
    if (!ws.LoadProfiles()) {
        if (splash)
            splash->SetProgressText(Tr("Profile Wizard..."));
        TfrmProfileWizard wizard(ws.ActionLog(), this);
        Dialogs().Exec(wizard);
        ws.LoadProfiles();
    }
    if (ws.ProfileList().empty()) {
        ShowWarning(this, Tr("No profiles found! This program cannot work without a database connection!"));
        ws.ActionLog().Log(QStringLiteral("No profiles, so cannot open any database"));
        return false;
    }

    // The login picks the profile, opens its database and checks the operator.
    TLoginContext context;
    context.Workstation = &ws;
    // Lets the login open profile management and reload the list afterwards. The capture of ws by
    // reference is valid because the login dialog runs to its end within this function.
    context.ManageProfiles = [this, &ws] {
        TfrmProfileManagement profiles(ws, this);
        Dialogs().Exec(profiles);
        ws.LoadProfiles();
    };
    TfrmLogin login(context, splash);
    // Any result other than Accepted, such as Cancel or closing the form, ends start-up with false
    // before a session begins.
    if (Dialogs().Exec(login) != QDialog::Accepted) {
        ws.ActionLog().Log(QStringLiteral("Closed login form, exit application"));
        return false;
    }

    // The session begins, rights then decide which toolbar actions are visible, and the window
    // placement is restored last.
    ws.BeginSession();
    ApplyRights(ws.Rights());
    ShowAlarms(); // alarms left open earlier sound from the start
    RestoreWindowPlacement(this);
    return true;
}

void TfrmMain::CompleteStartup(TfrmSplash* splash)
{
    TWorkstation& ws = *FWorkstation;
    if (splash)
        splash->SetProgressText(Tr("Loading mutations..."));
    // The splash's progress bar is passed only when there is a splash. The mutations view returned
    // here is the one whose layout the destructor saves.
    FMutations = StartViews(ws, *this, splash ? splash->ProgressBar() : nullptr);
}

// The zepColour property records which banner is showing. ShowServerStatus uses it to keep a
// yellow service banner and hide any other.
void TfrmMain::ShowMessagePanel(const QColor& colour, const QString& colourName, const QString& text)
{
    QPalette palette = ui->pnlMessages->palette();
    palette.setColor(QPalette::Window, colour);
    ui->pnlMessages->setPalette(palette);
    ui->pnlMessages->setProperty("zepColour", colourName);
    ui->lblMessages->setText(text);
    ui->pnlMessages->show();
}

void TfrmMain::ShowFireMode()
{
    // Only fire mode shows the RESET and roll-call buttons beside the red banner.
    ShowMessagePanel(QColor(255, 0, 0), QStringLiteral("red"), Tr("System is in fire-mode!"));
    ui->cmdResetFire->show();
    ui->btnRollCall->show();
}

void TfrmMain::ShowServiceMode(bool open)
{
    // Leaving service mode clears zepColour, so a later ShowServerStatus no longer treats the
    // hidden panel as a service banner.
    ui->cmdResetFire->hide();
    ui->btnRollCall->hide();
    if (open) {
        ShowMessagePanel(QColor(255, 255, 0), QStringLiteral("yellow"), Tr("System is in service-mode!"));
    } else {
        ui->pnlMessages->setProperty("zepColour", QString());
        ui->pnlMessages->hide();
    }
}

// Runs on each server status change. For example, a red fire banner is hidden and then shown again
// only if the workstation still reports fire mode. A yellow service banner stays in either case.
void TfrmMain::ShowServerStatus()
{
    ui->cmdResetFire->hide();
    ui->btnRollCall->hide();
    if (ui->pnlMessages->property("zepColour").toString() != QLatin1String("yellow"))
        ui->pnlMessages->hide();
    if (FWorkstation->FireMode())
        ShowFireMode();
}

void TfrmMain::cmdResetFireClick()
{
    // The reset is sent only after the operator answers yes and when a server link exists; without
    // a link nothing is sent.
    if (AskYesNo(this, Tr("Fire reset") + QStringLiteral("?")) && FWorkstation->ZEPServer())
        FWorkstation->ZEPServer()->FireReset();
}

void TfrmMain::ApplyRights(unsigned rights)
{
    // Each action is visible only when its bit is set in rights. For example, rights holding
    // RightNodes but not RightSecurity show Nodes and hide Security. Attendance has no bit and is
    // always shown.
    const struct {
        QAction* Action;
        unsigned Mask;
    } buttons[] = {
        {ui->cmdCardHolders, RightCardHolders},       {ui->cmdDepartments, RightDepartments},
        {ui->cmdTimeAttendance, RightTimeAttendance}, {ui->cmdAccessGroups, RightAccessGroups},
        {ui->cmdNodes, RightNodes},                   {ui->cmdTimeProfiles, RightTimeProfiles},
        {ui->cmdStatusAndService, RightStatusAndService}, {ui->cmdSecurity, RightSecurity},
    };
    for (const auto& b : buttons)
        b.Action->setVisible((rights & b.Mask) != 0);
    ui->cmdAttendance->setVisible(true);
}

// Rebuilt each time the menu is about to show, so maps added since then appear. Each item carries
// its map ID as data and in its object name, for example mnuMap7.
void TfrmMain::FillMapsMenu()
{
    ui->mnuMapsOpen->clear();
    for (const TRoadMap& map : FWorkstation->Store().Maps().List()) {
        QAction* item = ui->mnuMapsOpen->addAction(map.MapName);
        item->setData(map.MapID);
        item->setObjectName(QStringLiteral("mnuMap%1").arg(map.MapID));
    }
}

// The placement is saved while the frame still exists. SaveLayout runs before closeAllSubWindows
// so the mutations view is still alive. Remaining child windows are deleted before an owned
// workstation is shut down; a workstation passed in from outside is left to its owner.
TfrmMain::~TfrmMain()
{
    // Placement of the frame, then every child window; the live list no longer receives events.
    SaveWindowPlacement(this);
    FWorkstation->SetLiveList(nullptr);
    if (FMutations)
        FMutations->SaveLayout();
    ui->MDIArea->closeAllSubWindows();
    for (QMdiSubWindow* sub : ChildViews())
        delete sub;
    // The link, the database, the profiles and the logs go with the workstation.
    if (FOwnWorkstation)
        FOwnWorkstation->Shutdown();
}

void TfrmMain::SetUpToolBar()
{
    // Every toolbar action gets a generated icon but starts disabled, so none can be used before
    // its view enables it.
    const struct {
        QAction* Action;
        TToolIcon Icon;
    } buttons[] = {
        {ui->cmdCardHolders, TToolIcon::CardHolders},   {ui->cmdDepartments, TToolIcon::Departments},
        {ui->cmdAttendance, TToolIcon::Attendance},     {ui->cmdTimeAttendance, TToolIcon::TimeAttendance},
        {ui->cmdAccessGroups, TToolIcon::AccessGroups}, {ui->cmdNodes, TToolIcon::Nodes},
        {ui->cmdTimeProfiles, TToolIcon::TimeProfiles}, {ui->cmdStatusAndService, TToolIcon::StatusAndService},
        {ui->cmdSecurity, TToolIcon::Security},
    };
    for (const auto& b : buttons) {
        b.Action->setIcon(MakeToolIcon(b.Icon));
        b.Action->setEnabled(false); // until its view is registered
    }
    ui->ToolBar->setIconSize(QSize(32, 32));
}

void TfrmMain::SetUpStatusBar()
{
    // Three panels in the order profile, database, device. The device panel (index 2) is wider, at
    // 320 pixels, and has stretch factor 1, so it takes the free width.
    for (int i = 0; i < 3; ++i) {
        FPanels[i] = new QLabel(this);
        FPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        FPanels[i]->setMinimumWidth(i == 2 ? 320 : 220);
        FPanels[i]->setFrameShape(QFrame::StyledPanel);
        ui->StatusBar->addWidget(FPanels[i], i == 2 ? 1 : 0);
    }
    // Events that wait for the database or cannot be stored at all: in sight until it passes.
    FEventStoreWarning = new QLabel(this);
    FEventStoreWarning->setObjectName(QStringLiteral("lblEventStore"));
    FEventStoreWarning->setStyleSheet(QStringLiteral("QLabel { background: #c00000; color: white; padding: 1px 6px; }"));
    // Stays hidden until ShowEventStoreWarning receives non-empty text.
    FEventStoreWarning->hide();
    ui->StatusBar->addPermanentWidget(FEventStoreWarning);
    // Open alarms: always in sight once the session runs; a click opens the alarm desk.
    FAlarmCount = new QPushButton(this);
    FAlarmCount->setObjectName(QStringLiteral("cmdAlarmCount"));
    FAlarmCount->setFlat(true);
    FAlarmCount->hide();
    // A click on the counter triggers the alarms action of the Window menu, so both lead to the
    // same place.
    connect(FAlarmCount, &QPushButton::clicked, ui->mnuWindowAlarms, &QAction::trigger);
    ui->StatusBar->addPermanentWidget(FAlarmCount);
}

void TfrmMain::ShowAlarms()
{
    const TAlarmDesk* desk = FWorkstation->Alarms();
    // Without an alarm desk the count is 0 and the button is hidden. With a desk, the button shows
    // even at 0 open alarms.
    const int open = desk ? desk->OpenCount() : 0;
    FAlarmCount->setVisible(desk != nullptr);
    FAlarmCount->setText(TrFormat("Open alarms: %d", {QString::number(open)}));
    FAlarmCount->setAccessibleName(FAlarmCount->text());
    // A flat button paints a style sheet's background only with a border of its own: without it
    // the white text stood on the status bar's light grey.
    FAlarmCount->setStyleSheet(open > 0 ? QStringLiteral("QPushButton { background-color: #c00000; color: white; "
                                                         "border: 1px solid #800000; padding: 1px 6px; }")
                                        : QStringLiteral("QPushButton { border: 1px solid transparent; padding: 1px 6px; }"));
    // Wide enough for its text in any language.
    FAlarmCount->setMinimumWidth(FAlarmCount->fontMetrics().horizontalAdvance(FAlarmCount->text()) + 16);
    // The sound runs only while at least one alarm is open and the sound is not silenced. For
    // example, 2 open alarms with the sound silenced keep it off.
    FAlarmSound.Follow(open > 0 && !FWorkstation->AlarmSoundSilenced());
}

void TfrmMain::ShowEventStoreWarning()
{
    // Empty text hides the label. The detail goes into the tooltip and the accessible description.
    const QString text = FWorkstation->EventStoreWarning();
    FEventStoreWarning->setText(text);
    FEventStoreWarning->setToolTip(FWorkstation->EventStoreDetail());
    FEventStoreWarning->setAccessibleName(text);
    FEventStoreWarning->setAccessibleDescription(FWorkstation->EventStoreDetail());
    FEventStoreWarning->setVisible(!text.isEmpty());
}

void TfrmMain::ShowStatus(TStatusPanel panel)
{
    // The panel's integer value must be 0, 1 or 2 to index FPanels and the format arrays. A set
    // status gives text such as "Device: connected", and an unset one gives the bare label.
    const int i = int(panel);
    FPanels[i]->setText(FWorkstation->StatusIsSet(panel) ? TrFormat(PanelFormats[i], {FWorkstation->StatusValue(panel)})
                                                         : Tr(PanelInitial[i]));
}

QString TfrmMain::StatusPanelText(TStatusPanel panel) const
{
    // Returns the text as displayed, already translated.
    return FPanels[int(panel)]->text();
}

void TfrmMain::ConnectMenus()
{
    FLanguageGroup = new QActionGroup(this);
    // An exclusive group, so only one language is checked at a time; ShowLanguage also sets both
    // marks explicitly.
    FLanguageGroup->setExclusive(true);
    FLanguageGroup->addAction(ui->mnuLanguageEnglish);
    FLanguageGroup->addAction(ui->mnuLanguageDutch);
    connect(ui->mnuLanguageEnglish, &QAction::triggered, this, [this] { SwitchLanguage(QStringLiteral("en")); });
    connect(ui->mnuLanguageDutch, &QAction::triggered, this, [this] { SwitchLanguage(QStringLiteral("nl")); });

    connect(ui->mnuFileExit, &QAction::triggered, this, &QWidget::close);
    connect(ui->mnuFileOpenDataDir, &QAction::triggered, this, &TfrmMain::OpenDataDirectory);
    connect(ui->mnuHelpContents, &QAction::triggered, this, &TfrmMain::ShowHelpContents);
    connect(ui->mnuHelpCheckUpdates, &QAction::triggered, this, &TfrmMain::CheckForUpdates);
    connect(ui->mnuHelpAbout, &QAction::triggered, this, &TfrmMain::ShowAbout);
    connect(ui->mnuWindowCascade, &QAction::triggered, ui->MDIArea, &QMdiArea::cascadeSubWindows);
    connect(ui->mnuWindowTile, &QAction::triggered, ui->MDIArea, &QMdiArea::tileSubWindows);
    // Lines up minimised child windows left to right in creation order; windows that are not
    // minimised do not move. For example, three minimised windows 160 pixels wide land at x = 0,
    // 160 and 320.
    connect(ui->mnuWindowArrangeAll, &QAction::triggered, this, [this] {
        // Line the minimised child windows up along the bottom of the frame.
        const QList<QMdiSubWindow*> subs = ui->MDIArea->subWindowList(QMdiArea::CreationOrder);
        int x = 0;
        for (QMdiSubWindow* sub : subs)
            if (sub->isMinimized()) {
                sub->move(x, ui->MDIArea->viewport()->height() - sub->height());
                x += sub->width();
            }
    });
    // The window and maps menus are rebuilt each time they open, so they show the current child
    // windows and maps.
    connect(ui->mnuWindow, &QMenu::aboutToShow, this, &TfrmMain::FillWindowMenu);
    connect(ui->mnuMaps, &QMenu::aboutToShow, this, &TfrmMain::FillMapsMenu);

    // Dialogs that come with later views stay disabled until those views exist.
    // Changes act on the loaded profiles in place; the list itself is read again at the next start.
    connect(ui->mnuFileProfiles, &QAction::triggered, this, [this] {
        // Unlike the login's callback, this does not reload the profiles afterwards.
        TfrmProfileManagement profiles(*FWorkstation, this);
        Dialogs().Exec(profiles);
    });
    // These actions start disabled.
    for (QAction* a : {ui->mnuFileOptions, ui->mnuFileBackup, ui->mnuFileRestore, ui->mnuMapsEdit, ui->mnuWindowShowTracker,
                       ui->mnuWindowAlarms})
        a->setEnabled(false);
}

void TfrmMain::FillWindowMenu()
{
    // Removes and deletes the entries added at the last opening, the separator included, so
    // reopening the menu does not stack them up.
    for (QAction* a : std::as_const(FWindowListActions)) {
        ui->mnuWindow->removeAction(a);
        delete a;
    }
    FWindowListActions.clear();
    const QList<QMdiSubWindow*> subs = ChildViews();
    if (subs.isEmpty())
        return;
    FWindowListActions << ui->mnuWindow->addSeparator();
    int number = 1;
    for (QMdiSubWindow* sub : subs) {
        // Entries are numbered from 1 with a mnemonic, so the third window appears as "&3 Title".
        // The active window is checked.
        QAction* a = ui->mnuWindow->addAction(QStringLiteral("&%1 %2").arg(number++).arg(sub->windowTitle()));
        a->setCheckable(true);
        a->setChecked(sub == ui->MDIArea->activeSubWindow());
        connect(a, &QAction::triggered, this, [this, sub] {
            // Restores a minimised or maximised window to normal size, then activates it.
            sub->showNormal();
            ui->MDIArea->setActiveSubWindow(sub);
        });
        FWindowListActions << a;
    }
}

void TfrmMain::ShowLanguage()
{
    // Any code other than "nl" counts as English.
    const QString code = CurrentLanguage();
    ui->mnuLanguageDutch->setChecked(code == QLatin1String("nl"));
    ui->mnuLanguageEnglish->setChecked(code != QLatin1String("nl"));
    Retranslate();
}

void TfrmMain::SwitchLanguage(const QString& code)
{
    // The workstation switches first; ShowLanguage then reads the new language and retranslates.
    FWorkstation->SwitchLanguage(code);
    ShowLanguage();
}

void TfrmMain::Retranslate()
{
    // retranslateUi resets only the texts from the form. Icon texts, status panels, the
    // event-store warning, the alarm counter and the title are built in code, so they are redone
    // here.
    ui->retranslateUi(this);
    // Toolbar captions show an ampersand as it stands ("Status & Service"), not as a shortcut.
    for (QAction* a : ui->ToolBar->actions())
        a->setIconText(QString(a->text()).replace(QLatin1Char('&'), QLatin1String("&&")));
    for (const TStatusPanel panel : {TStatusPanel::Profile, TStatusPanel::Database, TStatusPanel::Device})
        ShowStatus(panel);
    ShowEventStoreWarning();
    ShowAlarms();
    setWindowTitle(Tr("Zepcentral"));
}

void TfrmMain::ShowHelpContents()
{
    // The help file depends on the language, for example help/zep_nl.chm for Dutch. When the file
    // is missing, only a warning is shown.
    const QString file = ProgramFile(QStringLiteral("help/zep_%1.chm").arg(CurrentLanguage()));
    if (!QFileInfo::exists(file)) {
        ShowWarning(this, Tr("No help file exists for this language"));
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

void TfrmMain::ShowAbout()
{
    TfrmAbout about(this);
    Dialogs().Exec(about);
}

void TfrmMain::CheckForUpdates()
{
    // The updater library lives only while the dialog runs. The close callback is queued with a
    // zero timer, so the main window closes after the dialog has returned, not while it is still
    // open.
    TSharedUpdaterLibrary library(ProgramFile(UpdaterLibraryFileName()));
    TfrmUpdates updates(ProgramUpdateCheckContext(&library, &FWorkstation->ActionLog(),
                                                  [this] { QTimer::singleShot(0, this, &QWidget::close); }),
                        this);
    Dialogs().Exec(updates);
}

void TfrmMain::OpenDataDirectory()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(ProgramFolder()));
}

QMdiArea* TfrmMain::MdiArea() const
{
    return ui->MDIArea;
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // No confirmation; remember whether the tracker is to come back at the next start.
    WriteRegBool(QString(), QStringLiteral("ShowTrackerWindow"), FindView(TfrmMutTracker::staticMetaObject, false) != nullptr);
    event->accept();
}
