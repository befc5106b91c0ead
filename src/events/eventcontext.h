#pragma once

class TAlarmSink;
class TBroadcaster;
class TMutationSink;
class TMyDBConnector;
class TNodeList;
class TStatusDisplay;
class TZEPActionLog;
class TZEPConnector;
class TZEPDataLog;
class TZEPProfile;
class TZEPServer;
struct TTextTables;

// What the event handlers work with; all owned by the main window. Any pointer may be null
// where the handlers can do without it (no database, no data log, no views).
struct TEventContext {
    TZEPConnector* Link = nullptr;
    TZEPServer* Server = nullptr;
    TMyDBConnector* DB = nullptr;
    TZEPActionLog* ActionLog = nullptr;
    TZEPDataLog* DataLog = nullptr;
    TNodeList* Nodes = nullptr;
    const TZEPProfile* Profile = nullptr; // broadcast settings, read at each event
    const TTextTables* Texts = nullptr;
    TMutationSink* Mutations = nullptr;
    TBroadcaster* Broadcaster = nullptr;
    TStatusDisplay* Status = nullptr;
    TAlarmSink* Alarms = nullptr;
};
