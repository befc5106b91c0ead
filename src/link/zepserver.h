#pragma once
#include "policyrecords.h"
#include "zeppacket.h"

#include <QString>
#include <QVector>

#include <cstdint>
#include <functional>

class TMyDBConnector;
class TOperatorMessages;
class TZEPActionLog;
class TZEPConnector;

// What one controller model can hold.
struct TCapacityLimits {
    int AccessProfiles;
    int WindowsPerAccessProfile;
    int OpenProfiles;
    int WindowsPerOpenProfile;
    int AccessGroups;
    int RulesPerAccessGroup;
    int NodeGroups;
    int CardHolders;
    int AntiPassbackSeconds;
};

// By ModelIndex: 0 = ZEP500, 1 = ZEP600.
inline constexpr TCapacityLimits CapacityLimits[2] = {
    {25, 7, 8, 7, 20, 20, 20, 2048, 32000},
    {25, 7, 8, 7, 40, 20, 20, 2048, 32000},
};

// The workstation's model of the controller: what it last reported about itself, the
// capacity limits of its model, the access-policy tables it keeps (as loaded from the
// database and edited in place by the views), and its command set. Commands are packets
// handed to the link; nothing waits for an answer. Runs on the window thread.
class TZEPServer {
public:
    // link and messages may be null (commands are then dropped / not shown); db may be null.
    TZEPServer(TZEPConnector* link, TMyDBConnector* db, TZEPActionLog* actionLog, TOperatorMessages* messages = nullptr);

    void SetLink(TZEPConnector* link) { FLink = link; }
    TZEPConnector* Link() const { return FLink; }
    void SetDatabase(TMyDBConnector* db) { FDB = db; }

    std::function<void()> OnStatus; // raised after a status report was taken over

    int HardwareMajor = 500; // status byte 1 times 100
    int HardwareMinor = 0;
    int FirmwareMajor = 1;
    int FirmwareMinor = 0;
    int ModelIndex = 0;      // row of CapacityLimits
    QVector<TNodeGroup> NodeGroups;        // ordered by NGID
    QVector<TAccessGroup> AccessGroups;    // ordered by AGID
    QVector<TTimeProfile> AccessProfiles;  // ordered by ProfileID
    QVector<TTimeProfile> OpenProfiles;    // ordered by ProfileID
    // The same tables as the database held them when they were last loaded or saved here: a
    // save writes only the records that differ from these, so what another workstation changed
    // meanwhile survives.
    QVector<TAccessGroup> StoredAccessGroups;
    QVector<TTimeProfile> StoredAccessProfiles;
    QVector<TTimeProfile> StoredOpenProfiles;
    uint8_t StatusFlags = 0; // bits 0 and 1: fire mode
    uint8_t StatusByte6 = 0;
    uint8_t StatusByte7 = 0;

    const TCapacityLimits& Limits() const;
    bool FireMode() const { return StatusFlags & 0x03; }

    // Takes over a status report (packet 6C).
    void HandleStatus(const TZEPPacket& packet);
    // Reads the four policy tables from the database, within the limits of the model.
    void LoadSettings();
    // The access groups with their rules, and the profiles of table AccessProfile or
    // OpenProfile, as stored, within the limits given; false when a statement failed (groups
    // then holds what could be read: a group whose rules could not be read has none).
    static bool ReadAccessGroups(TMyDBConnector& db, const TCapacityLimits& limits, QVector<TAccessGroup>& groups);
    static bool ReadProfiles(TMyDBConnector& db, const QString& table, int limit, QVector<TTimeProfile>& profiles);

    // The uploads return false, and send nothing, when a time window is not hexadecimal: the
    // operator is told why, or, given refusal, the caller is.
    bool UploadAccessGroups();
    bool UploadAccessProfiles() { return SendAccessProfiles(nullptr); }
    bool UploadAccessProfiles(QString& refusal) { return SendAccessProfiles(&refusal); }
    bool UploadOpenProfiles() { return SendOpenProfiles(nullptr); }
    bool UploadOpenProfiles(QString& refusal) { return SendOpenProfiles(&refusal); }

    void RequestStatus();
    void ServiceOpen();
    void ServiceReset();
    void FireOpen();
    void FireReset();
    void PingNodes();
    void ClearCardHolders();
    void ClearMutations();
    // Empties the controller's attendance list (after the database's).
    void ClearAttendance();
    void ResetAccessGroups();
    void ResetAccessProfiles();
    void ResetOpenProfiles();
    void ResetAntiPassback();

private:
    void Send(const TZEPPacket& packet);
    void LogAction(const QString& line);
    void Command(const TZEPPacket& packet, const char* logLine);
    bool SendAccessProfiles(QString* refusal);
    bool SendOpenProfiles(QString* refusal);
    bool UploadProfiles(const QVector<TTimeProfile>& profiles, uint8_t type, int windows, const char* sentLine,
                        const char* refusedLine, QString* refusal);

    TZEPConnector* FLink;
    TMyDBConnector* FDB;
    TZEPActionLog* FActionLog;
    TOperatorMessages* FMessages;
};
