#pragma once
#include "common/publictypes.h"
#include "common/texttables.h"
#include "common/zepactionlog.h"
#include "common/zepdatalog.h"
#include "common/zepprofile.h"
#include "events/eventcontext.h"
#include "events/eventinterfaces.h"
#include "link/linkinput.h"
#include "link/zepnode.h"
#include "store/storesession.h"

#include <QObject>

#include <functional>
#include <memory>

class TBackupService;
class TSiteStore;
class TAlarmDesk;
class TCardHolderSync;
class TMyDBConnector;
class TPacketDispatcher;
class TZEPConnector;
class TZEPServer;

// The database connector a profile describes (Access file or MySQL server), not yet connected.
std::unique_ptr<TMyDBConnector> NewProfileConnector(const TZEPProfile& profile);

// The three panels of the status bar: "Profile: %s", "DB: %s", "Device: %s".
enum class TStatusPanel { Profile = 0, Database = 1, Device = 2 };

// The workstation without its windows: it owns the program-wide objects (logs, text tables,
// profiles, database connector, operator, node list, controller link and model, packet
// dispatcher, card-holder sync), runs the non-visual steps of the start-up and the shutdown in
// their order, and holds the state the views read. It tells the frame and the views what
// changed through signals; it never reaches a widget, so it runs under QCoreApplication too.
//
// Start-up, in order: OpenLogs, ApplyLanguage, FillTextTables, LoadProfiles, SelectProfile and
// Login (the login dialog calls them), BeginSession, then CompleteStartup once the live list
// exists. Shutdown runs at destruction unless called before.
class TWorkstation : public QObject,
                     private TStatusDisplay,
                     private TBroadcaster,
                     private TOperatorMessages,
                     private TStoreSession {
    Q_OBJECT
public:
    explicit TWorkstation(QObject* parent = nullptr);
    ~TWorkstation() override;

    // --- start-up steps ---
    // The start-up up to the profiles: both logs with their start lines, trimmed (progress texts
    // as StartupProgress), the language of the program settings file, the text tables.
    void StartUp();
    // The language of the program settings file ("en" when unset); the catalogue follows it.
    QString ApplyLanguage();
    // Stores the language choice in the program settings file and applies it.
    void SwitchLanguage(const QString& code);
    // Loads every valid profile; false when there is none.
    bool LoadProfiles();
    // Disconnects the database of the previous selection and connects the profile's; an
    // index outside the list only disconnects. problem receives what the operator must be told
    // (a read-only database file that could not be made writable).
    void SelectProfile(int index, QString* problem = nullptr);
    int SelectedProfileIndex() const { return FSelectedProfile; }
    // Checks the operator against the selected profile's database; on success the profile
    // becomes the active one and the user and profile are remembered for the next login.
    bool Login(const QString& userName, const QString& password);
    // Why no operator can log in to the selected profile whatever they type (its database file is
    // missing, its database cannot be reached), in the operator's words; empty when the database
    // is there to check the login.
    QString LoginProblem() const { return FConnectProblem; }
    // After a successful login: session line, node list, controller link and controller model.
    void BeginSession();
    // Profiles, profile, login and session without a window (a service, the tests); false when
    // the login fails.
    bool StartSession(int profileIndex, const QString& userName, const QString& password);
    // The live list (may be null) receives the events from now on; events are processed and
    // the nodes pinged.
    void CompleteStartup(TMutationSink* liveList);
    // Where the events' rows go; null while no live list exists.
    void SetLiveList(TMutationSink* liveList) { FContext.Mutations = liveList; }
    // Link first (nothing may arrive for a database that is gone), then database, profiles,
    // and the end lines in both logs. Runs once.
    void Shutdown();

    // --- program-wide objects ---
    // The site's data: what the views, the station and anything later read and change, one
    // store per concept; every write one unit of work that says done or why not.
    TSiteStore& Store() { return *FStore; }
    TZEPActionLog& ActionLog() { return *FActionLog; }
    TZEPDataLog* DataLog() { return FDataLog.get(); }
    const TTextTables& TextTables() const { return FTextTables; }
    TProfileList& ProfileList() { return FProfiles; }
    TZEPProfile* ActiveProfile();
    int ActiveProfileIndex() const { return FActiveProfileIndex; }
    TMyDBConnector* DBConnector() { return FDBConnector.get(); }
    const TSecurityUser& CurrentUser() const { return FCurrentUser; }
    unsigned Rights() const;
    int MaxMutations() const { return FMaxMutations; }
    TNodeList& NodeList() { return FNodes; }
    TZEPConnector* Link() { return FLink.get(); }
    TZEPServer* ZEPServer() { return FServer.get(); }
    TPacketDispatcher* Dispatcher() { return FDispatcher.get(); }
    TCardHolderSync* CardHolderSync() override { return FCardHolderSync.get(); }
    // The alarm desk; null before the session.
    TAlarmDesk* Alarms() override { return FAlarms.get(); }
    // Whether this workstation keeps quiet while alarms are open (program settings file).
    bool AlarmSoundSilenced() const;
    void SilenceAlarmSound(bool silent);
    bool LoginSucceeded() const { return FLoginSucceeded; }
    bool StartupComplete() const { return FStartupComplete; }
    // True while either fire-mode bit of the controller's last status report is set.
    bool FireMode() const;
    // Service mode of the controller: the command is sent (with a status request) and the frame
    // told, which shows or hides its service-mode message.
    void ServiceOpen();
    void ServiceReset();
    // The folder of the profile's own files: data/<profile key>/ in the program folder.
    QString ProfileDataFolder() const override;

    // Copies of the embedded database (the daily one into backups/ and the operator's), null
    // for a server database. Daily copies are kept by the program settings' [backup] keep.
    TBackupService* Backups() { return FBackups.get(); }
    // Puts the copy Backups()->Stage checked in place of the database and connects to it; the
    // replaced file is kept (its name in kept). Events that arrive meanwhile wait in the journal.
    bool RestoreDatabase(QString& kept, QString& error);
    // The first daily check waits until the start-up is long over; then once an hour.
    static constexpr int FirstDailyBackupCheckMs = 5 * 60 * 1000;
    static constexpr int DailyBackupCheckMs = 60 * 60 * 1000;

    // What the operator must know about the events' way into the database and the logs, in the
    // current language: events waiting in the journal, events held nowhere, events set aside, a
    // log that cannot be written; empty while all is well. The warning is short (a status-bar label), the detail says why.
    QString EventStoreWarning() const;
    QString EventStoreDetail() const;

    // The value of a status panel in the current language (empty before it was first set).
    QString StatusValue(TStatusPanel panel) const;
    bool StatusIsSet(TStatusPanel panel) const { return bool(FStatus[int(panel)]); }
    void SetStatus(TStatusPanel panel, TLiveText value);

signals:
    // A start-up step's progress text (translated).
    void StartupProgress(const QString& text);
    // A status panel's value changed; read it with StatusValue.
    void StatusChanged(TStatusPanel panel);
    // The controller's status report was taken over (fire mode, versions, model).
    void ServerStatusChanged();
    // A fire message arrived: the fire-mode banner comes up at once.
    void FireMessage();
    // The operator opened (true) or reset (false) the controller's service mode.
    void ServiceModeChanged(bool open);
    // 0x401-0x406 for every open view, after the handler that raised it has finished.
    void ViewMessage(const TViewMessageData& message);
    void ControllerConnected();
    void ControllerDisconnected();
    // Something the operator must read: input the controller link cannot send (an error) and
    // the transport's reports (a warning).
    void OperatorError(const QString& text);
    void OperatorWarning(const QString& text);
    // EventStoreWarning changed (also when a log stops or starts taking entries again).
    void EventStoreChanged();
    // An alarm was raised or acknowledged, or the number of open alarms changed.
    void AlarmsChanged();

private:
    void OpenLogs();
    // TStatusDisplay, TBroadcaster, TOperatorMessages: the event path's outlets.
    void SetDeviceStatus(const TLiveText& text) override;
    void ShowFireMode() override;
    void Post(const TViewMessageData& message) override;
    void ShowError(const QString& text) override;
    // TStoreSession: what the stores need of the running workstation.
    TMyDBConnector* Database() override { return FDBConnector.get(); }
    QString OperatorName() const override { return FCurrentUser.SecUsername; }
    TZEPServer* Controller() override { return FServer.get(); }
    bool ControllerLinkUp() override;
    TNodeList& Nodes() override { return FNodes; }
    void LogAction(const QString& line) override;

    void LoadNodeList();
    void StartBackups();
    void StartControllerLink();
    void TakeOverServerStatus();

    std::unique_ptr<TZEPActionLog> FActionLog;
    std::unique_ptr<TZEPDataLog> FDataLog;
    TTextTables FTextTables;
    bool FLoginSucceeded = false;
    bool FStartupComplete = false;
    bool FShutDown = false;
    TProfileList FProfiles;
    int FSelectedProfile = -1;
    QString FConnectProblem;
    int FActiveProfileIndex = -1;
    std::unique_ptr<TMyDBConnector> FDBConnector;
    TSecurityUser FCurrentUser;
    int FMaxMutations = 300;
    TNodeList FNodes;
    TEventContext FContext;
    std::unique_ptr<TZEPConnector> FLink;
    std::unique_ptr<TZEPServer> FServer;
    std::unique_ptr<TPacketDispatcher> FDispatcher;
    std::unique_ptr<TCardHolderSync> FCardHolderSync;
    std::unique_ptr<TBackupService> FBackups;
    std::unique_ptr<TAlarmDesk> FAlarms;
    std::unique_ptr<TSiteStore> FStore;
    TLiveText FStatus[3];
    int FSetAside = 0;
};
