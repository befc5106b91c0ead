#pragma once
#include <QString>

class TAlarmDesk;
class TCardHolderSync;
class TMyDBConnector;
class TNodeList;
class TZEPServer;

// What the stores need of the running workstation: the database of the active profile, who
// is logged in (the audit trail's name), the profile's own files, and the controller that is
// told after a change commits. The workstation implements it; a test can give its own.
class TStoreSession {
public:
    virtual ~TStoreSession() = default;

    // The database of the active profile; null when there is none.
    virtual TMyDBConnector* Database() = 0;
    // The name under which the logged-in operator's changes are recorded.
    virtual QString OperatorName() const = 0;
    // The folder of the profile's own files (photographs): data/<profile key> in the program folder.
    virtual QString ProfileDataFolder() const = 0;
    // The controller model and its sends; null before the session.
    virtual TZEPServer* Controller() = 0;
    // Whether the controller link is up now.
    virtual bool ControllerLinkUp() = 0;
    // The card holders' sends to the controller; null before the session.
    virtual TCardHolderSync* CardHolderSync() = 0;
    // The nodes as the workstation knows them.
    virtual TNodeList& Nodes() = 0;
    // The alarm desk; null before the session.
    virtual TAlarmDesk* Alarms() = 0;
    // A line of the action log.
    virtual void LogAction(const QString& line) = 0;
};
