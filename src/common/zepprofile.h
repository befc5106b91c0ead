#pragma once
#include <QString>

#include <memory>
#include <vector>

class TZEPActionLog;

// One installation: which database to open, how the controller is reached, and a few
// per-installation settings. Stored as an INI file in profiles/ under the program folder.
class TZEPProfile {
public:
    explicit TZEPProfile(const QString& filePath); // defaults; the file is not read

    // Reads the file; true when the profile is valid and usable.
    bool LoadProfile();
    // Writes every field to the file at path, in the documented key order. Logs first.
    // Returns false when the file cannot be written.
    bool SaveProfile(const QString& path, TZEPActionLog* actionLog);

    QString Name;
    QString FilePath;
    QString ProfileKey; // file name without ".ini": names the profile's data folder
    int ZEPConfig = 0;  // controller model index: 0 = ZEP500, 1 = ZEP600
    QString DBType = QStringLiteral("access");
    QString DBFilename;
    QString DBHost;
    int DBPort = 0;
    QString DBUsername;
    QString DBPassword;
    QString LinkType = QStringLiteral("usb"); // "usb" or "tcp"
    int Device = 0;                           // 500 or 600: the USB product name is "ZEP" + this
    QString LinkHost;
    int LinkPort = 0;
    QString LinkUsername;
    QString LinkPassword;
    int MaxMutations = 300;
    bool BroadcastNoAccess = false;
    bool BroadcastNodeState = false;
    bool BroadcastNodeContact = false;
    bool BroadcastNodeDoorbell = false;
    bool BroadcastAccess = false;

    // The file name without folder ("mainoffice.ini").
    QString FileName() const;
};

using TProfileList = std::vector<std::unique_ptr<TZEPProfile>>;

// Every valid profile of <program folder>/profiles/*.ini, by file name; invalid files are
// skipped without a message.
TProfileList LoadProfileList();
