#include "frmmain.h"
#include "ui_frmmain.h"

#include "frmabout.h"
#include "frmsplash.h"

#include "common/functionlib.h"
#include "common/inifile.h"
#include "common/programfolder.h"
#include "common/translation.h"
#include "common/usersettings.h"
#include "db/mydbconnector.h"
#include "events/cardholdersync.h"
#include "events/packetdispatcher.h"
#include "link/controllerlink.h"
#include "link/usbcon.h"
#include "link/zepserver.h"
#include "ui/operatormessages.h"
#include "ui/viewmessageevent.h"
#include "views/admin/cardholderviews.h"
#include "views/admin/frmlogin.h"
#include "views/monitor/frmmutations.h"
#include "ui/dialogservice.h"
#include "ui/toolicons.h"
#include "ui/windowplacement.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QStatusBar>
#include <QUrl>

namespace {

const QString Separator = QStringLiteral("-----------------------------------------------");

const char* const PanelFormats[3] = {TrNoop("Profile: %s"), TrNoop("DB: %s"), TrNoop("Device: %s")};
const char* const PanelInitial[3] = {TrNoop("Profile:"), TrNoop("DB:"), TrNoop("Device:")};

} // namespace

TfrmMain::TfrmMain(TfrmSplash* splash, QWidget* parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::TfrmMain>())
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose, false);
    SetUpToolBar();
    SetUpStatusBar();
    ConnectMenus();
    connect(ui->cmdResetFire, &QPushButton::clicked, this, &TfrmMain::cmdResetFireClick);
    StartUp(splash);
}

void TfrmMain::StartUp(TfrmSplash* splash)
{
    auto progress = [splash](const char* text) {
        if (splash)
            splash->SetProgressText(Tr(text));
    };

    // 1. Nothing is processed until the start-up says so.
    FLoginSucceeded = false;
    FStartupComplete = false;

    // 2-3. The logs, and the start lines in both.
    FActionLog = std::make_unique<TZEPActionLog>(ProgramFile(QStringLiteral("actionlog.log")));
    FDataLog = std::make_unique<TZEPDataLog>(ProgramFile(QStringLiteral("datalog.log")));
    FActionLog->Log(Separator);
    FActionLog->Log(QStringLiteral("Application start"));
    FDataLog->Log(Separator);
    FDataLog->Log(QStringLiteral("Application start"));

    // 5-6. Trim both logs; both results are reported in the action log.
    progress(TrNoop("Checking action log..."));
    if (const int removed = TrimLog(FActionLog->GetFileName(), TZEPActionLog::MaxLines); removed > 0)
        FActionLog->Log(QStringLiteral("Action log truncated with %1 lines").arg(removed));
    progress(TrNoop("Checking data log..."));
    if (const int removed = TrimLog(FDataLog->GetFileName(), TZEPDataLog::MaxLines); removed > 0)
        FActionLog->Log(QStringLiteral("Data log truncated with %1 lines").arg(removed));

    // 8. Language, with the first translation of the main window.
    ApplyLanguage(true);

    // 9. The text tables the event handlers and views index.
    FTextTables.Fill();

    // 10. Profiles, login, and the running state.
    SecondStartupStage(splash);
}

bool TfrmMain::SecondStartupStage(TfrmSplash* splash)
{
    auto splashText = [splash](const QString& text) {
        if (splash)
            splash->SetProgressText(text);
    };

    // 1-3. Profiles; without one nothing can work.
    FProfiles = LoadProfileList();
    if (FProfiles.empty()) {
        splashText(Tr("Profile Wizard..."));
        // The profile wizard runs here once it exists.
        FProfiles = LoadProfileList();
    }
    if (FProfiles.empty()) {
        ShowWarning(this, Tr("No profiles found! This program cannot work without a database connection!"));
        FActionLog->Log(QStringLiteral("No profiles, so cannot open any database"));
        return false;
    }

    // 4. Login: picks the profile, opens its database and checks the operator.
    TLoginContext context;
    context.Profiles = &FProfiles;
    context.DBConnector = &FDBConnector;
    context.ActionLog = FActionLog.get();
    context.DataLog = FDataLog.get();
    context.SetDBStatus = [this](const QString& text) { SetStatusPanel(1, text); };
    context.SetSplashText = splashText;
    context.ManageProfiles = [this] { FProfiles = LoadProfileList(); };
    TfrmLogin login(context, splash);
    if (Dialogs().Exec(login) != QDialog::Accepted) {
        FActionLog->Log(QStringLiteral("Closed login form, exit application"));
        return false;
    }
    FCurrentUser = login.CurrentUser;
    FActiveProfileIndex = login.ActiveProfileIndex;

    // 5. The running state.
    FActionLog->Log(QStringLiteral("SESSION START - %1(%2)").arg(FCurrentUser.SecurityTitle, FCurrentUser.SecUsername));
    SetStatusPanel(0, ActiveProfile()->Name);
    FMaxMutations = ActiveProfile()->MaxMutations;
    LoadNodeList();
    ApplyRights(RightsValue(FCurrentUser.SecurityRights));
    splashText(TrFormat("Welcome %s", {FCurrentUser.SecurityTitle}));
    FLoginSucceeded = true;
    StartControllerLink();
    RestoreWindowPlacement(this);
    return true;
}

void TfrmMain::LoadNodeList()
{
    std::unique_ptr<TMyQuery> query;
    if (FDBConnector && FDBConnector->Query(NodeListQuery(), query)) {
        for (query->First(); !query->Eof(); query->Next())
            FNodes.Add(LoadNodeFromRow(*query));
    } else if (FDataLog) {
        FDataLog->Log(QStringLiteral("Error: ") + (FDBConnector ? FDBConnector->GetLastError() : QString()));
    }
    if (FDBConnector)
        FDBConnector->FreeQuery(query);
}

void TfrmMain::StartControllerLink()
{
    FOperatorMessages = std::make_unique<TDialogOperatorMessages>(this);
    FLink = CreateControllerLink(*ActiveProfile(), FDataLog.get());
    FServer = std::make_unique<TZEPServer>(FLink.get(), FDBConnector.get(), FActionLog.get(), FOperatorMessages.get());
    FContext.Link = FLink.get();
    FContext.Server = FServer.get();
    FContext.DB = FDBConnector.get();
    FContext.ActionLog = FActionLog.get();
    FContext.DataLog = FDataLog.get();
    FContext.Nodes = &FNodes;
    FContext.Profile = ActiveProfile();
    FContext.Texts = &FTextTables;
    FContext.Broadcaster = this;
    FContext.Status = this;
    FDispatcher = std::make_unique<TPacketDispatcher>(FContext);
    FDispatcher->StartupComplete = [this] { return FStartupComplete; };
    FCardHolderSync = std::make_unique<TCardHolderSync>(FContext, FOperatorMessages.get());
    FLink->OnConnect = [this] { FDispatcher->ControllerConnected(); };
    FLink->OnDisconnect = [this] { FDispatcher->ControllerDisconnected(); };
    FLink->OnPacket = [this](const TZEPPacket& packet) { FDispatcher->DispatchPacket(packet); };
    FLink->OnError = [this](const QString& text) { ShowWarning(this, text); };
    SetDeviceStatus(Tr("not connected"));
    ::StartControllerLink(*FLink);

    FServer->ModelIndex = ActiveProfile()->ZEPConfig;
    FServer->LoadSettings();
    FServer->OnStatus = [this] { ServerStatusChanged(); };
}

void TfrmMain::CompleteStartup(TfrmSplash* splash)
{
    if (splash)
        splash->SetProgressText(Tr("Loading mutations..."));
    FMutations = new TfrmMutations(&FNodes, &FTextTables, FMaxMutations);
    QMdiSubWindow* window = AddChildView(FMutations);
    FMutations->AttachTo(window);
    InstallCardHolderViews(*this);
    FMutations->LoadInitial(FDBConnector.get(), splash ? splash->ProgressBar() : nullptr);
    FContext.Mutations = FMutations;
    FStartupComplete = true;
    if (FServer)
        FServer->PingNodes();
}

void TfrmMain::SetDeviceStatus(const QString& text)
{
    SetStatusPanel(2, text);
}

void TfrmMain::ShowFireMode()
{
    QPalette palette = ui->pnlMessages->palette();
    palette.setColor(QPalette::Window, QColor(255, 0, 0));
    ui->pnlMessages->setPalette(palette);
    ui->pnlMessages->setProperty("zepColour", QStringLiteral("red"));
    ui->lblMessages->setText(Tr("System is in fire-mode!"));
    ui->pnlMessages->show();
    ui->cmdResetFire->show();
}

void TfrmMain::ServerStatusChanged()
{
    ui->cmdResetFire->hide();
    if (ui->pnlMessages->property("zepColour").toString() != QLatin1String("yellow"))
        ui->pnlMessages->hide();
    if (FServer->FireMode())
        ShowFireMode();
    TZEPProfile* profile = ActiveProfile();
    if (profile && FServer->ModelIndex != profile->ZEPConfig) {
        FServer->LoadSettings();
        profile->ZEPConfig = FServer->ModelIndex;
        profile->SaveProfile(profile->FilePath, FActionLog.get());
    }
}

void TfrmMain::cmdResetFireClick()
{
    if (AskYesNo(this, Tr("Fire reset") + QStringLiteral("?")) && FServer)
        FServer->FireReset();
}

void TfrmMain::Post(const TViewMessageData& message)
{
    for (QMdiSubWindow* sub : ChildViews())
        if (QWidget* view = sub->widget())
            QCoreApplication::postEvent(view, new TViewMessageEvent(message));
}

TZEPProfile* TfrmMain::ActiveProfile()
{
    if (FActiveProfileIndex < 0 || size_t(FActiveProfileIndex) >= FProfiles.size())
        return nullptr;
    return FProfiles[size_t(FActiveProfileIndex)].get();
}

void TfrmMain::ApplyRights(unsigned rights)
{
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

void TfrmMain::FillMapsMenu()
{
    ui->mnuMapsOpen->clear();
    if (!FDBConnector || !FDBConnector->IsConnected())
        return;
    std::unique_ptr<TMyQuery> query;
    if (FDBConnector->Query(QStringLiteral("SELECT MapID, MapName FROM Maps ORDER BY MapName ASC"), query)) {
        for (query->First(); !query->Eof(); query->Next()) {
            QAction* item = ui->mnuMapsOpen->addAction(query->FieldAsString(QStringLiteral("MapName")));
            item->setData(query->FieldAsInteger(QStringLiteral("MapID")));
            item->setObjectName(QStringLiteral("mnuMap%1").arg(query->FieldAsInteger(QStringLiteral("MapID"))));
        }
    }
    FDBConnector->FreeQuery(query);
}

TfrmMain::~TfrmMain()
{
    // 1. Placement of the frame.
    SaveWindowPlacement(this);
    // 2. Every child window.
    if (FMutations)
        FMutations->SaveLayout();
    ui->MDIArea->closeAllSubWindows();
    for (QMdiSubWindow* sub : ui->MDIArea->subWindowList())
        delete sub;
    // 3. The controller link goes first: nothing may arrive for views or a database that are gone.
    FContext.Mutations = nullptr;
    FDispatcher.reset();
    FLink.reset();
    FServer.reset();
    // 4-5. The database, the profiles.
    if (FDBConnector) {
        FDBConnector->OnDisconnect = nullptr; // the status bar goes with the window
        FDBConnector->Disconnect();
        FDBConnector.reset();
    }
    FProfiles.clear();
    // 7. The end lines, then the logs go.
    if (FActionLog) {
        try {
            FActionLog->Log(QStringLiteral("Application end"));
        } catch (const TLogError&) {
        }
    }
    if (FDataLog) {
        try {
            FDataLog->Log(QStringLiteral("Application end"));
        } catch (const TLogError&) {
        }
    }
}

void TfrmMain::SetUpToolBar()
{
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
        connect(b.Action, &QAction::triggered, this, [this, name = b.Action->objectName()] {
            const auto it = FViews.constFind(name);
            if (it == FViews.constEnd())
                return;
            if (FindChildView(*it->Type, true) < 0)
                AddChildView(it->Create(this));
        });
    }
    ui->ToolBar->setIconSize(QSize(32, 32));
}

void TfrmMain::RegisterView(const QString& actionName, const QMetaObject& type,
                            std::function<QWidget*(TfrmMain*)> create)
{
    FViews.insert(actionName, TViewEntry{&type, std::move(create)});
    if (auto* action = findChild<QAction*>(actionName))
        action->setEnabled(true);
}

void TfrmMain::SetUpStatusBar()
{
    for (int i = 0; i < 3; ++i) {
        FPanels[i] = new QLabel(this);
        FPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        FPanels[i]->setMinimumWidth(i == 2 ? 320 : 220);
        FPanels[i]->setFrameShape(QFrame::StyledPanel);
        ui->StatusBar->addWidget(FPanels[i], i == 2 ? 1 : 0);
    }
}

void TfrmMain::SetStatusPanel(int panel, const QString& value)
{
    if (panel < 0 || panel > 2)
        return;
    FPanelValues[panel] = value;
    FPanelSet[panel] = true;
    FPanels[panel]->setText(TrFormat(PanelFormats[panel], {value}));
}

QString TfrmMain::StatusPanelText(int panel) const
{
    return panel >= 0 && panel <= 2 ? FPanels[panel]->text() : QString();
}

void TfrmMain::ConnectMenus()
{
    FLanguageGroup = new QActionGroup(this);
    FLanguageGroup->setExclusive(true);
    FLanguageGroup->addAction(ui->mnuLanguageEnglish);
    FLanguageGroup->addAction(ui->mnuLanguageDutch);
    connect(ui->mnuLanguageEnglish, &QAction::triggered, this, [this] { SwitchLanguage(QStringLiteral("en")); });
    connect(ui->mnuLanguageDutch, &QAction::triggered, this, [this] { SwitchLanguage(QStringLiteral("nl")); });

    connect(ui->mnuFileExit, &QAction::triggered, this, &QWidget::close);
    connect(ui->mnuFileOpenDataDir, &QAction::triggered, this, &TfrmMain::OpenDataDirectory);
    connect(ui->mnuHelpContents, &QAction::triggered, this, &TfrmMain::ShowHelpContents);
    connect(ui->mnuHelpAbout, &QAction::triggered, this, &TfrmMain::ShowAbout);
    connect(ui->mnuWindowCascade, &QAction::triggered, ui->MDIArea, &QMdiArea::cascadeSubWindows);
    connect(ui->mnuWindowTile, &QAction::triggered, ui->MDIArea, &QMdiArea::tileSubWindows);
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
    connect(ui->mnuWindow, &QMenu::aboutToShow, this, &TfrmMain::FillWindowMenu);
    connect(ui->mnuMaps, &QMenu::aboutToShow, this, &TfrmMain::FillMapsMenu);

    // Dialogs that come with later views stay disabled until those views exist.
    for (QAction* a : {ui->mnuFileProfiles, ui->mnuFileOptions, ui->mnuMapsEdit, ui->mnuWindowShowTracker})
        a->setEnabled(false);
}

void TfrmMain::FillWindowMenu()
{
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
        QAction* a = ui->mnuWindow->addAction(QStringLiteral("&%1 %2").arg(number++).arg(sub->windowTitle()));
        a->setCheckable(true);
        a->setChecked(sub == ui->MDIArea->activeSubWindow());
        connect(a, &QAction::triggered, this, [this, sub] {
            sub->showNormal();
            ui->MDIArea->setActiveSubWindow(sub);
        });
        FWindowListActions << a;
    }
}

void TfrmMain::ApplyLanguage(bool firstTime)
{
    const TIniFile settings(ProgramSettingsFile());
    QString code = settings.ReadString(QStringLiteral("settings"), QStringLiteral("language"));
    if (code.isEmpty())
        code = QStringLiteral("en");
    ui->mnuLanguageDutch->setChecked(code == QLatin1String("nl"));
    ui->mnuLanguageEnglish->setChecked(code != QLatin1String("nl"));
    SetLanguage(code);
    Q_UNUSED(firstTime); // both the first translation and a switch apply the catalogue to the frame
    Retranslate();
}

void TfrmMain::SwitchLanguage(const QString& code)
{
    TIniFile settings(ProgramSettingsFile());
    settings.WriteString(QStringLiteral("settings"), QStringLiteral("language"), code);
    ApplyLanguage(false);
}

void TfrmMain::Retranslate()
{
    ui->retranslateUi(this);
    // Toolbar captions show an ampersand as it stands ("Status & Service"), not as a shortcut.
    for (QAction* a : ui->ToolBar->actions())
        a->setIconText(QString(a->text()).replace(QLatin1Char('&'), QLatin1String("&&")));
    for (int i = 0; i < 3; ++i)
        FPanels[i]->setText(FPanelSet[i] ? TrFormat(PanelFormats[i], {FPanelValues[i]}) : Tr(PanelInitial[i]));
    setWindowTitle(Tr("Zepcentral"));
}

void TfrmMain::ShowHelpContents()
{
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

void TfrmMain::OpenDataDirectory()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(ProgramFolder()));
}

int TfrmMain::FindChildView(const QMetaObject& type, bool bringToFront)
{
    const QList<QMdiSubWindow*> subs = ChildViews();
    for (int i = 0; i < subs.size(); ++i) {
        QWidget* view = subs.at(i)->widget();
        if (!view || !view->metaObject()->inherits(&type))
            continue;
        if (bringToFront) {
            subs.at(i)->showNormal();
            ui->MDIArea->setActiveSubWindow(subs.at(i));
            subs.at(i)->raise();
        }
        return i;
    }
    return -1;
}

QMdiSubWindow* TfrmMain::AddChildView(QWidget* view)
{
    QMdiSubWindow* sub = ui->MDIArea->addSubWindow(view);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setObjectName(view->objectName());
    sub->show();
    return sub;
}

QList<QMdiSubWindow*> TfrmMain::ChildViews() const
{
    return ui->MDIArea->subWindowList(QMdiArea::CreationOrder);
}

QMdiArea* TfrmMain::MdiArea() const
{
    return ui->MDIArea;
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // No confirmation; remember whether the tracker is to come back at the next start.
    WriteRegBool(QString(), QStringLiteral("ShowTrackerWindow"), false);
    event->accept();
}
