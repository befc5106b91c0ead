/*
 * Holds the running session: logs, profile list, database connector, controller link and the
 * objects that handle controller traffic. Calls follow an order: StartUp opens logs and language,
 * LoadProfiles reads the profiles, SelectProfile opens one profile's database, Login checks an
 * operator against it, BeginSession loads nodes and starts backups and the link, and
 * CompleteStartup hands over the live list. Status panels store TLiveText functions that run when
 * read, so their text follows the current language. Shutdown tears everything down at most once,
 * the destructor included.
 */
#include "workstation.h"

#include "common/functionlib.h"
#include "common/inifile.h"
#include "common/programfolder.h"
#include "common/translation.h"
#include "db/backupservice.h"
#include "db/dbschema.h"
#include "db/mydbconnector.h"
#include "db/mymsaccess.h"
#include "db/mymysql.h"
#include "db/operatorlogin.h"
#include "events/alarmdesk.h"
#include "events/cardholdersync.h"
#include "events/packetdispatcher.h"
#include "link/controllerlink.h"
#include "link/zepconnector.h"
#include "link/zepserver.h"
#include "store/sitestore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Written to both logs at every start, so each run's lines can be told apart.
const QString Separator = QStringLiteral("-----------------------------------------------");


// "connected (Access)", "connected (MySQL)" in the language of the moment.
TLiveText ConnectedText(const QString& dbType)
{
    // Type and translation are resolved on each call, so a language switch shows the next time the
    // panel is read.
    return [dbType] {
        if (dbType == QLatin1String("access"))
            return Tr("connected") + QStringLiteral(" (Access)");
        if (dbType == QLatin1String("mysql"))
            return Tr("connected") + QStringLiteral(" (MySQL)");
        return Tr("connected");
    };
}

TLiveText NotConnectedText()
{
    return [] { return Tr("not connected"); };
}

} // namespace

// Type "access" gives the embedded file connector; every other type gets MySQL settings, and an
// empty host leaves the settings' own default host.
std::unique_ptr<TMyDBConnector> NewProfileConnector(const TZEPProfile& profile)
{
    if (profile.DBType == QLatin1String("access"))
        return std::make_unique<TMyMSAccess>(profile.DBFilename);
    TMySQLSettings settings;
    if (!profile.DBHost.isEmpty())
        settings.Host = profile.DBHost;
    settings.Port = profile.DBPort;
    settings.User = profile.DBUsername;
    settings.Password = profile.DBPassword;
    settings.Database = profile.DBFilename;
    return std::make_unique<TMyMySQL>(settings);
}

// The store is given this object as its session and lives exactly as long as it.
TWorkstation::TWorkstation(QObject* parent)
    : QObject(parent), FStore(std::make_unique<TSiteStore>(static_cast<TStoreSession&>(*this)))
{
}

bool TWorkstation::ControllerLinkUp()
{
    // False before StartControllerLink has created the link.
    return FLink && FLink->IsConnected();
}

void TWorkstation::LogAction(const QString& line)
{
    if (FActionLog)
        FActionLog->Log(line);
}

TWorkstation::~TWorkstation()
{
    // Shutdown returns at once if it has already run, so calling it before destruction is
    // harmless.
    Shutdown();
}

void TWorkstation::StartUp()
{
    OpenLogs();
    ApplyLanguage();
    FTextTables.Fill();
}

void TWorkstation::OpenLogs()
{
    // Rights returns 0 and the dispatcher treats events as not live until a new login and
    // CompleteStartup.
    FLoginSucceeded = false;
    FStartupComplete = false;

    FActionLog = std::make_unique<TZEPActionLog>(ProgramFile(QStringLiteral("actionlog.log")));
    FDataLog = std::make_unique<TZEPDataLog>(ProgramFile(QStringLiteral("datalog.log")));
    FActionLog->Log(Separator);
    FActionLog->Log(QStringLiteral("Application start"));
    FDataLog->Log(Separator);
    FDataLog->Log(QStringLiteral("Application start"));

    // Both trims are reported in the action log, at start and while running: each log is kept
    // to its limit and trimmed again whenever it has grown to twice that.
    emit StartupProgress(Tr("Checking action log..."));
    const auto actionTrimmed = [this](int removed) {
        FActionLog->Log(QStringLiteral("Action log truncated with %1 lines").arg(removed));
    };
    // SetLineLimit returns the lines it removed now; the same callback reports later trims. With 0
    // removed nothing is logged.
    if (const int removed = FActionLog->SetLineLimit(TZEPActionLog::MaxLines, actionTrimmed); removed > 0)
        actionTrimmed(removed);
    emit StartupProgress(Tr("Checking data log..."));
    const auto dataTrimmed = [this](int removed) {
        FActionLog->Log(QStringLiteral("Data log truncated with %1 lines").arg(removed));
    };
    if (const int removed = FDataLog->SetLineLimit(TZEPDataLog::MaxLines, dataTrimmed); removed > 0)
        dataTrimmed(removed);
    // From here on a log that cannot be written stops nothing: its entries wait in memory, the
    // operator sees it in the status bar, and every new entry tries again.
    for (TMyLogger* log : {static_cast<TMyLogger*>(FActionLog.get()), static_cast<TMyLogger*>(FDataLog.get())})
        log->SetWriteErrorHandler([this](const QString&) { emit EventStoreChanged(); });
}

QString TWorkstation::ApplyLanguage()
{
    const TIniFile settings(ProgramSettingsFile());
    QString code = settings.ReadString(QStringLiteral("settings"), QStringLiteral("language"));
    // No language in the settings means English.
    if (code.isEmpty())
        code = QStringLiteral("en");
    SetLanguage(code);
    return code;
}

void TWorkstation::SwitchLanguage(const QString& code)
{
    TIniFile settings(ProgramSettingsFile());
    // The code is written first and then read back through ApplyLanguage, so both paths set the
    // language the same way.
    settings.WriteString(QStringLiteral("settings"), QStringLiteral("language"), code);
    ApplyLanguage();
}

bool TWorkstation::LoadProfiles()
{
    FProfiles = LoadProfileList();
    // A selection that points past the reloaded list is cleared.
    if (FSelectedProfile >= int(FProfiles.size()))
        FSelectedProfile = -1;
    return !FProfiles.empty();
}

void TWorkstation::SelectProfile(int index, QString* problem)
{
    // Any previous connector is closed and dropped first, even when the new index is invalid, so
    // index -1 just disconnects.
    if (FDBConnector) {
        FDBConnector->Disconnect();
        FDBConnector.reset();
    }
    FSelectedProfile = -1;
    FConnectProblem.clear();
    // Out of range leaves no selection and no connector, so Login fails until a valid profile is
    // chosen.
    if (index < 0 || size_t(index) >= FProfiles.size())
        return;
    FSelectedProfile = index;
    const TZEPProfile& profile = *FProfiles[size_t(index)];
    emit StartupProgress(Tr("Connecting to database..."));
    FActionLog->Log(QStringLiteral("Using profile %1 (%2)").arg(profile.Name, profile.FileName()));
    FActionLog->Log(QStringLiteral("Connecting to database..."));
    // The connector gets DBFilename as stored, so a relative name resolves against the program
    // folder, as the existence check below does.
    QDir::setCurrent(ProgramFolder());

    QString missingFile;
    if (profile.DBType == QLatin1String("access") && !profile.DBFilename.isEmpty()) {
        const QString path = QDir(ProgramFolder()).absoluteFilePath(profile.DBFilename);
        QFileInfo file(path);
        if (!file.exists())
            missingFile = path;
        // Owner write permission is tried once; the problem is reported only when the file is
        // still read-only and the caller passed a pointer.
        if (file.exists() && !file.isWritable()) {
            QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner);
            file.refresh();
            if (!file.isWritable() && problem)
                *problem = Tr(
                    "The database file is read-only and changing the attributes failed!\r\n\r\nMake sure the database is writeable!");
        }
    }

    FDBConnector = NewProfileConnector(profile);
    TMyDBConnector* db = FDBConnector.get();
    TZEPActionLog* actionLog = FActionLog.get();
    TZEPDataLog* dataLog = FDataLog.get();
    // These callbacks serve later reconnects: status plus a schema check. The captured pointers
    // stay valid while the connector exists, and Shutdown clears the callbacks before it
    // disconnects.
    db->OnConnect = [this, db, actionLog, dataLog] {
        SetStatus(TStatusPanel::Database, ConnectedText(db->GetDBType()));
        CheckDatabaseSchema(*db, actionLog, dataLog, nullptr);
    };
    db->OnDisconnect = [this] { SetStatus(TStatusPanel::Database, NotConnectedText()); };
    // The first connect sets the status here directly, and the connect outcome is written to the
    // action log.
    if (db->Connect()) {
        FActionLog->Log(QStringLiteral("Connect success!"));
        SetStatus(TStatusPanel::Database, ConnectedText(db->GetDBType()));
    } else {
        FActionLog->Log(QStringLiteral("Could not connect: ") + db->GetLastError());
        SetStatus(TStatusPanel::Database, NotConnectedText());
        // A missing Access file explains the failure better than the driver's message, so it is
        // preferred; Login's caller can read this text.
        FConnectProblem = missingFile.isEmpty()
            ? TrFormat("Could not connect to the database: %s", {db->GetLastError()})
            : TrFormat("The database file %s does not exist.", {QDir::toNativeSeparators(missingFile)});
    }
    emit StartupProgress(Tr("User logon..."));
}

bool TWorkstation::Login(const QString& userName, const QString& password)
{
    // With no selected profile or connector, the credentials are not checked at all.
    if (FSelectedProfile < 0 || !FDBConnector)
        return false;
    TSecurityUser user;
    if (!TOperatorLogin(*FDBConnector).Check(userName, password, user))
        return false;
    FCurrentUser = user;
    // The active profile changes only on a successful login; choosing profiles in the dialog does
    // not touch it.
    FActiveProfileIndex = FSelectedProfile;
    TIniFile settings(ProgramSettingsFile());
    settings.BeginUpdate();
    // Written under the keys the login dialog reads at its next opening.
    settings.WriteString(QStringLiteral("settings"), QStringLiteral("lastuser"), userName);
    settings.WriteString(QStringLiteral("profiles"), QStringLiteral("lastprofile"), ActiveProfile()->FileName());
    settings.UpdateFile();
    return true;
}

void TWorkstation::BeginSession()
{
    TZEPProfile* profile = ActiveProfile();
    // Nothing starts without an active profile, so Login must have succeeded first.
    if (!profile)
        return;
    FActionLog->Log(QStringLiteral("SESSION START - %1(%2)").arg(FCurrentUser.SecurityTitle, FCurrentUser.SecUsername));
    const QString name = profile->Name;
    SetStatus(TStatusPanel::Profile, [name] { return name; });
    FMaxMutations = profile->MaxMutations;
    LoadNodeList();
    StartBackups();
    emit StartupProgress(TrFormat("Welcome %s", {FCurrentUser.SecurityTitle}));
    // Set before the link starts, so Rights already reports the operator's rights when the first
    // events arrive.
    FLoginSucceeded = true;
    StartControllerLink();
}

bool TWorkstation::StartSession(int profileIndex, const QString& userName, const QString& password)
{
    if (!LoadProfiles())
        return false;
    // No problem pointer is passed, so the read-only warning is dropped here; a failed connect
    // makes Login return false.
    SelectProfile(profileIndex);
    if (!Login(userName, password))
        return false;
    BeginSession();
    return true;
}

unsigned TWorkstation::Rights() const
{
    // Zero before a successful session start.
    return FLoginSucceeded ? RightsValue(FCurrentUser.SecurityRights) : 0;
}

void TWorkstation::LoadNodeList()
{
    std::unique_ptr<TMyQuery> query;
    // Rows are appended to FNodes; a failed query is written to the data log with the connector's
    // error, empty when there is no connector.
    if (FDBConnector && FDBConnector->Query(NodeListQuery(), query)) {
        for (query->First(); !query->Eof(); query->Next())
            FNodes.Add(LoadNodeFromRow(*query));
    } else if (FDataLog) {
        FDataLog->Log(QStringLiteral("Error: ") + (FDBConnector ? FDBConnector->GetLastError() : QString()));
    }
    // The query is freed whether or not it ran.
    if (FDBConnector)
        FDBConnector->FreeQuery(query);
}

void TWorkstation::StartBackups()
{
    // Backups exist only for the embedded Access connector; without them RestoreDatabase reports
    // "No embedded database".
    auto* embedded = dynamic_cast<TMyMSAccess*>(FDBConnector.get());
    const TZEPProfile* profile = ActiveProfile();
    if (!embedded || !profile)
        return;
    FBackups = std::make_unique<TBackupService>(embedded->DatabasePath(), embedded->Password(),
                                                ProgramFile(QStringLiteral("backups")), profile->ProfileKey);
    // The setting overrides the service's own default count.
    FBackups->Keep = TIniFile(ProgramSettingsFile()).ReadInteger(QStringLiteral("backup"), QStringLiteral("keep"), FBackups->Keep);
    TZEPActionLog* log = FActionLog.get();
    FBackups->OnLog = [log](const QString& line) { log->Log(line); };
    FBackups->StartDaily(FirstDailyBackupCheckMs, DailyBackupCheckMs);
}

bool TWorkstation::RestoreDatabase(QString& kept, QString& error)
{
    if (!FBackups || !FDBConnector) {
        error = QStringLiteral("No embedded database");
        return false;
    }
    FActionLog->Log(QStringLiteral("Restoring the database..."));
    // While the file is swapped the connector is closed: events go to the journal and are
    // stored in the restored database once it is connected.
    FDBConnector->Disconnect();
    // Connect runs whether or not the swap worked, so the database is reopened either way, on the
    // old file after a failed swap.
    const bool replaced = FBackups->Replace(kept, error);
    const bool connected = FDBConnector->Connect();
    if (!replaced) {
        FActionLog->Log(QStringLiteral("Restore failed: ") + error);
        return false;
    }
    FActionLog->Log(QStringLiteral("Database restored; the replaced file is kept as %1").arg(kept));
    if (!connected) {
        error = FDBConnector->GetLastError();
        FActionLog->Log(QStringLiteral("Could not connect: ") + error);
        return false;
    }
    // Views keep pointers to the node records: a known node is updated where it is.
    std::unique_ptr<TMyQuery> query;
    if (FDBConnector->Query(NodeListQuery(), query)) {
        for (query->First(); !query->Eof(); query->Next()) {
            const TZEPNode node = LoadNodeFromRow(*query);
            // Known nodes are overwritten in place so pointers held by views stay valid; nodes
            // missing from the restored database stay in FNodes.
            if (TZEPNode* known = FindNode(FNodes, node.NodeNumber))
                *known = node;
            else
                FNodes.Add(node);
        }
    }
    FDBConnector->FreeQuery(query);
    // The server rereads its settings from the restored database.
    if (FServer)
        FServer->LoadSettings();
    return true;
}

void TWorkstation::StartControllerLink()
{
    // Dereferenced without a check: only BeginSession calls this, after confirming an active
    // profile.
    TZEPProfile& profile = *ActiveProfile();
    FLink = CreateControllerLink(profile, FDataLog.get());
    TOperatorMessages* messages = this;
    FServer = std::make_unique<TZEPServer>(FLink.get(), FDBConnector.get(), FActionLog.get(), messages);
    // The dispatcher and the card holder sync take this shared context at construction, so it is
    // filled before they are made.
    FContext.Link = FLink.get();
    FContext.Server = FServer.get();
    FContext.DB = FDBConnector.get();
    FContext.ActionLog = FActionLog.get();
    FContext.DataLog = FDataLog.get();
    FContext.Nodes = &FNodes;
    FContext.Profile = &profile;
    FContext.Texts = &FTextTables;
    FContext.Broadcaster = this;
    FContext.Status = this;
    FAlarms = std::make_unique<TAlarmDesk>(FDBConnector.get(), FDataLog.get());
    FAlarms->SetLinkLostDelay(TIniFile(ProgramSettingsFile())
                                  .ReadInteger(QStringLiteral("alarms"), QStringLiteral("linklost"),
                                               TAlarmDesk::DefaultLinkLostSeconds));
    connect(FAlarms.get(), &TAlarmDesk::Changed, this, &TWorkstation::AlarmsChanged);
    FContext.Alarms = FAlarms.get();
    FDispatcher = std::make_unique<TPacketDispatcher>(FContext);
    // Read on each call, so it turns true once CompleteStartup has run.
    FDispatcher->StartupComplete = [this] { return FStartupComplete; };
    FCardHolderSync = std::make_unique<TCardHolderSync>(FContext, messages);
    FLink->OnConnect = [this] {
        FAlarms->LinkUp();
        FDispatcher->ControllerConnected();
        emit ControllerConnected();
    };
    FLink->OnDisconnect = [this] {
        FAlarms->LinkDown();
        FDispatcher->ControllerDisconnected();
        emit ControllerDisconnected();
    };
    FLink->OnPacket = [this](const TZEPPacket& packet) { FDispatcher->DispatchPacket(packet); };
    FLink->OnError = [this](const QString& text) { emit OperatorWarning(text); };
    TEventStore& store = FDispatcher->EventStore();
    connect(&store, &TEventStore::StateChanged, this, &TWorkstation::EventStoreChanged);
    connect(&store, &TEventStore::EventSetAside, this, [this] {
        // FSetAside counts set-aside events for the whole run and feeds both status texts.
        ++FSetAside;
        emit EventStoreChanged();
    });
    FAlarms->WatchEventStore(store);
    // The journal name is the profile's data folder path plus ".journal", so each profile keeps
    // its own journal.
    store.SetJournalFile(ProfileDataFolder() + QStringLiteral(".journal"));
    SetStatus(TStatusPanel::Device, NotConnectedText());
    ::StartControllerLink(*FLink);

    // The profile's model is set before LoadSettings so the settings of that model are read.
    FServer->ModelIndex = profile.ZEPConfig;
    FServer->LoadSettings();
    FServer->OnStatus = [this] { TakeOverServerStatus(); };
}

void TWorkstation::TakeOverServerStatus()
{
    // A controller of another model than the profile says: its settings and the profile follow it.
    TZEPProfile* profile = ActiveProfile();
    // When the controller reports another model, the server reloads that model's settings and the
    // profile is saved with it.
    if (profile && FServer->ModelIndex != profile->ZEPConfig) {
        FServer->LoadSettings();
        profile->ZEPConfig = FServer->ModelIndex;
        profile->SaveProfile(profile->FilePath, FActionLog.get());
    }
    emit ServerStatusChanged();
}

void TWorkstation::CompleteStartup(TMutationSink* liveList)
{
    // The live list is set before the flag, so the first live event already has a list to go to.
    SetLiveList(liveList);
    FStartupComplete = true;
    if (FServer)
        FServer->PingNodes();
}

void TWorkstation::Shutdown()
{
    if (FShutDown)
        return;
    FShutDown = true;
    // The controller link goes first: nothing may arrive for views or a database that are gone.
    FContext.Mutations = nullptr;
    FCardHolderSync.reset();
    FDispatcher.reset();
    FBackups.reset();
    FLink.reset();
    FServer.reset();
    // Cleared in the shared context before the alarm desk is destroyed.
    FContext.Alarms = nullptr;
    FAlarms.reset();
    if (FDBConnector) {
        // Cleared so the Disconnect below does not call back into status handling during teardown.
        FDBConnector->OnConnect = nullptr;
        FDBConnector->OnDisconnect = nullptr;
        FDBConnector->Disconnect();
        FDBConnector.reset();
    }
    FProfiles.clear();
    // The end lines, then the logs go.
    for (TMyLogger* log : {static_cast<TMyLogger*>(FActionLog.get()), static_cast<TMyLogger*>(FDataLog.get())}) {
        if (!log)
            continue;
        // A failing write of the end line is swallowed so the teardown still completes.
        try {
            log->Log(QStringLiteral("Application end"));
        } catch (const TLogError&) {
        }
    }
    FActionLog.reset();
    FDataLog.reset();
}

TZEPProfile* TWorkstation::ActiveProfile()
{
    // -1 or an index past the list gives null.
    if (FActiveProfileIndex < 0 || size_t(FActiveProfileIndex) >= FProfiles.size())
        return nullptr;
    return FProfiles[size_t(FActiveProfileIndex)].get();
}

bool TWorkstation::FireMode() const
{
    return FServer && FServer->FireMode();
}

void TWorkstation::ServiceOpen()
{
    if (FServer)
        FServer->ServiceOpen();
    emit ServiceModeChanged(true);
}

void TWorkstation::ServiceReset()
{
    if (FServer)
        FServer->ServiceReset();
    emit ServiceModeChanged(false);
}

QString TWorkstation::ProfileDataFolder() const
{
    // Same bounds check as ActiveProfile; without a profile the key is empty and the path ends in
    // "data/".
    const TZEPProfile* profile = FActiveProfileIndex >= 0 && size_t(FActiveProfileIndex) < FProfiles.size()
        ? FProfiles[size_t(FActiveProfileIndex)].get()
        : nullptr;
    return ProgramFile(QStringLiteral("data/") + (profile ? profile->ProfileKey : QString()));
}

QString TWorkstation::EventStoreWarning() const
{
    QStringList parts;
    if (FDispatcher) {
        const TEventStore& store = FDispatcher->EventStore();
        // Only one of failing and waiting is reported, failing first.
        if (store.Failing())
            parts << Tr("Events cannot be stored!");
        else if (store.Waiting() > 0)
            parts << TrFormat("Events waiting to be stored: %d", {QString::number(store.Waiting())});
        if (FSetAside > 0)
            parts << TrFormat("Events set aside: %d", {QString::number(FSetAside)});
    }
    if ((FActionLog && FActionLog->Failing()) || (FDataLog && FDataLog->Failing()))
        parts << Tr("Log cannot be written!");
    // Parts are joined with two spaces; an empty string means nothing to warn about.
    return parts.join(QStringLiteral("  "));
}

QString TWorkstation::EventStoreDetail() const
{
    QStringList lines;
    if (FDispatcher) {
        const TEventStore& store = FDispatcher->EventStore();
        if (store.Failing())
            lines << TrFormat("Events cannot be stored: %s. The controller keeps them and sends them again.",
                              {store.Problem()});
        else if (store.Waiting() > 0)
            lines << TrFormat("%d events wait to be stored: the database does not take them now (%s).",
                              {QString::number(store.Waiting()), store.Problem()});
        if (FSetAside > 0)
            lines << TrFormat("%d events were refused by the database and set aside in %s.",
                              {QString::number(FSetAside), QDir::toNativeSeparators(store.RefusedFile())});
    }
    // Each failing log adds its own line with its problem.
    for (const TMyLogger* log : {static_cast<const TMyLogger*>(FActionLog.get()), static_cast<const TMyLogger*>(FDataLog.get())})
        if (log && log->Failing())
            lines << TrFormat("%s. Its entries are kept and written as soon as it can be written again.",
                              {log->Problem()});
    return lines.join(QLatin1Char('\n'));
}

QString TWorkstation::StatusValue(TStatusPanel panel) const
{
    const TLiveText& value = FStatus[int(panel)];
    // A panel that was never set reads as an empty string.
    return value ? value() : QString();
}

void TWorkstation::SetStatus(TStatusPanel panel, TLiveText value)
{
    // Stored before the signal, so receivers reading StatusValue see the new text.
    FStatus[int(panel)] = std::move(value);
    emit StatusChanged(panel);
}

void TWorkstation::SetDeviceStatus(const TLiveText& text)
{
    SetStatus(TStatusPanel::Device, text);
}

void TWorkstation::ShowFireMode()
{
    emit FireMessage();
}

void TWorkstation::Post(const TViewMessageData& message)
{
    emit ViewMessage(message);
}

void TWorkstation::ShowError(const QString& text)
{
    emit OperatorError(text);
}

bool TWorkstation::AlarmSoundSilenced() const
{
    // Read from the settings file on every call, false when unset.
    return TIniFile(ProgramSettingsFile()).ReadBool(QStringLiteral("alarms"), QStringLiteral("silent"), false);
}

void TWorkstation::SilenceAlarmSound(bool silent)
{
    TIniFile(ProgramSettingsFile()).WriteBool(QStringLiteral("alarms"), QStringLiteral("silent"), silent);
    // Emitted so views reread the silent flag.
    emit AlarmsChanged();
}
