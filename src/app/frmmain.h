#pragma once
#include "common/publictypes.h"
#include "common/texttables.h"
#include "common/zepprofile.h"
#include "events/eventcontext.h"
#include "events/eventinterfaces.h"
#include "link/zepnode.h"
#include "common/zepactionlog.h"
#include "common/zepdatalog.h"

#include <QHash>
#include <QMainWindow>
#include <QMdiSubWindow>

#include <functional>
#include <memory>

namespace Ui {
class TfrmMain;
}
class QActionGroup;
class QLabel;
class QMdiArea;
class TfrmSplash;
class TMyDBConnector;
class TPacketDispatcher;
class TZEPConnector;
class TZEPServer;
class TfrmMutations;
class TOperatorMessages;
class TCardHolderSync;

// The workstation's frame: every view is a child window inside it. It owns the program-wide
// objects from the start-up sequence to shutdown.
class TfrmMain : public QMainWindow, public TStatusDisplay, public TBroadcaster {
    Q_OBJECT
public:
    // Runs the start-up sequence; the splash (may be null) shows its progress.
    explicit TfrmMain(TfrmSplash* splash = nullptr, QWidget* parent = nullptr);
    ~TfrmMain() override; // the shutdown sequence

    // Program-wide objects.
    TZEPActionLog& ActionLog() { return *FActionLog; }
    TZEPDataLog* DataLog() { return FDataLog.get(); }
    const TTextTables& TextTables() const { return FTextTables; }
    bool LoginSucceeded() const { return FLoginSucceeded; }
    TProfileList& ProfileList() { return FProfiles; }
    TZEPProfile* ActiveProfile();
    int ActiveProfileIndex() const { return FActiveProfileIndex; }
    TMyDBConnector* DBConnector() { return FDBConnector.get(); }
    const TSecurityUser& CurrentUser() const { return FCurrentUser; }
    int MaxMutations() const { return FMaxMutations; }
    TNodeList& NodeList() { return FNodes; }
    TZEPConnector* Link() { return FLink.get(); }
    TZEPServer* ZEPServer() { return FServer.get(); }
    TPacketDispatcher* Dispatcher() { return FDispatcher.get(); }
    TCardHolderSync* CardHolderSync() { return FCardHolderSync.get(); }
    TfrmMutations* Mutations() { return FMutations; }

    // The last start-up steps once the login succeeded: the live list (loaded with the splash's
    // progress bar), then the event path is opened and the nodes are pinged.
    void CompleteStartup(TfrmSplash* splash);

    // Event path displays.
    void SetDeviceStatus(const QString& text) override;
    void ShowFireMode() override;
    void Post(const TViewMessageData& message) override;
    bool StartupComplete() const { return FStartupComplete; }

    // Status bar: panel 0 "Profile: %s", 1 "DB: %s", 2 "Device: %s".
    void SetStatusPanel(int panel, const QString& value);
    QString StatusPanelText(int panel) const;

    // Index of the first child window holding a view of the given type, or -1; with
    // bringToFront the window is raised and restored to normal.
    int FindChildView(const QMetaObject& type, bool bringToFront);
    // The one instance of a view: brought to the front when open, else created.
    template <class TView>
    TView* OpenView()
    {
        const int index = FindChildView(TView::staticMetaObject, true);
        if (index >= 0)
            return qobject_cast<TView*>(ChildViews().at(index)->widget());
        auto* view = new TView(this);
        AddChildView(view);
        return view;
    }
    QMdiSubWindow* AddChildView(QWidget* view);
    QList<QMdiSubWindow*> ChildViews() const;
    QMdiArea* MdiArea() const;

    // Opens a view from a toolbar button or menu item; buttons without a view stay disabled.
    void RegisterView(const QString& actionName, const QMetaObject& type, std::function<QWidget*(TfrmMain*)> create);

    // Language of the main window (menu and settings file): "en" or "nl".
    void ApplyLanguage(bool firstTime);
    void SwitchLanguage(const QString& code);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void StartUp(TfrmSplash* splash);
    bool SecondStartupStage(TfrmSplash* splash);
    void ApplyRights(unsigned rights);
    void FillMapsMenu();
    void LoadNodeList();
    void StartControllerLink();
    void ServerStatusChanged();
    void cmdResetFireClick();
    void SetUpToolBar();
    void SetUpStatusBar();
    void ConnectMenus();
    void Retranslate();
    void FillWindowMenu();
    void ShowHelpContents();
    void ShowAbout();
    void OpenDataDirectory();

    std::unique_ptr<Ui::TfrmMain> ui;
    std::unique_ptr<TZEPActionLog> FActionLog;
    std::unique_ptr<TZEPDataLog> FDataLog;
    TTextTables FTextTables;
    bool FLoginSucceeded = false;
    bool FStartupComplete = false;
    TProfileList FProfiles;
    int FActiveProfileIndex = -1;
    std::unique_ptr<TMyDBConnector> FDBConnector;
    TSecurityUser FCurrentUser;
    int FMaxMutations = 300;
    TNodeList FNodes;
    std::unique_ptr<TOperatorMessages> FOperatorMessages;
    TEventContext FContext;
    std::unique_ptr<TZEPConnector> FLink;
    std::unique_ptr<TZEPServer> FServer;
    std::unique_ptr<TPacketDispatcher> FDispatcher;
    std::unique_ptr<TCardHolderSync> FCardHolderSync;
    TfrmMutations* FMutations = nullptr;
    QLabel* FPanels[3] = {};
    QString FPanelValues[3];
    bool FPanelSet[3] = {};
    QActionGroup* FLanguageGroup = nullptr;
    QList<QAction*> FWindowListActions;
    struct TViewEntry {
        const QMetaObject* Type;
        std::function<QWidget*(TfrmMain*)> Create;
    };
    QHash<QString, TViewEntry> FViews;
};
