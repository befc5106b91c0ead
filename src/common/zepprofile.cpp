/*
 * Loads and saves a connection profile as an INI file with four sections: the profile's name and
 * mode, the database, the controller link, and the settings. LoadProfile fills the fields from the
 * file named at construction. It rejects the file when the name is empty or when the database or
 * link type is unknown. SaveProfile writes every field to any path. LoadProfileList collects the
 * profiles in the program's profiles folder in file-name order, keeping only those that load.
 */
#include "zepprofile.h"

#include "inifile.h"
#include "programfolder.h"
#include "translation.h"
#include "zepactionlog.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QString SProfile = QStringLiteral("profile");
const QString SDatabase = QStringLiteral("database");
const QString SLink = QStringLiteral("zepconnection");
const QString SSettings = QStringLiteral("settings");
} // namespace

// The name starts as the translated "New profile" until LoadProfile replaces it. ProfileKey is the
// file name with its last four characters cut, so "office.ini" gives "office"; qMin keeps the cut
// within the name, so a three-character name gives an empty key.
TZEPProfile::TZEPProfile(const QString& filePath)
    : Name(Tr("New profile"))
    , FilePath(filePath)
    , ProfileKey(QFileInfo(filePath).fileName().chopped(qMin<qsizetype>(4, QFileInfo(filePath).fileName().size())))
{
}

QString TZEPProfile::FileName() const
{
    return QFileInfo(FilePath).fileName();
}

bool TZEPProfile::LoadProfile()
{
    const TIniFile ini(FilePath);
    Name = ini.ReadString(SProfile, QStringLiteral("name"));
    // An empty name rejects the file before anything else is read; Name has already been
    // overwritten with the empty value by then.
    if (Name.isEmpty())
        return false;
    ZEPConfig = ini.ReadInteger(SProfile, QStringLiteral("zepconfig"), 0);
    // A mode outside 0 to 1 becomes 0 instead of rejecting the profile.
    if (ZEPConfig < 0 || ZEPConfig > 1)
        ZEPConfig = 0;
    DBType = ini.ReadString(SDatabase, QStringLiteral("type"));
    // The type must be exactly access or mysql, case included. Any other value rejects the file,
    // with the fields read so far already replaced.
    if (DBType != QLatin1String("access") && DBType != QLatin1String("mysql"))
        return false;
    DBFilename = ini.ReadString(SDatabase, QStringLiteral("filename"));
    DBHost = ini.ReadString(SDatabase, QStringLiteral("host"));
    DBPort = ini.ReadInteger(SDatabase, QStringLiteral("port"), 0);
    DBUsername = ini.ReadString(SDatabase, QStringLiteral("username"));
    DBPassword = ini.ReadString(SDatabase, QStringLiteral("password"));
    // The controller is reached over USB, or over TCP through a network bridge or the simulator.
    LinkType = ini.ReadString(SLink, QStringLiteral("type"));
    if (LinkType != QLatin1String("usb") && LinkType != QLatin1String("tcp"))
        return false;
    // These fields are read whatever the link type, so a usb profile also keeps any host, port and
    // login it holds.
    Device = ini.ReadInteger(SLink, QStringLiteral("device"), 0);
    LinkHost = ini.ReadString(SLink, QStringLiteral("host"));
    LinkPort = ini.ReadInteger(SLink, QStringLiteral("port"), 0);
    LinkUsername = ini.ReadString(SLink, QStringLiteral("username"));
    LinkPassword = ini.ReadString(SLink, QStringLiteral("password"));
    // 300 is used when the key is absent, and the value is not range-checked; every broadcast flag
    // below is off unless the file sets it.
    MaxMutations = ini.ReadInteger(SSettings, QStringLiteral("maxmutations"), 300);
    BroadcastNoAccess = ini.ReadBool(SSettings, QStringLiteral("broadcastnoaccess"), false);
    BroadcastNodeState = ini.ReadBool(SSettings, QStringLiteral("broadcastnodestate"), false);
    BroadcastNodeContact = ini.ReadBool(SSettings, QStringLiteral("broadcastnodecontact"), false);
    BroadcastNodeDoorbell = ini.ReadBool(SSettings, QStringLiteral("broadcastnodedoorbell"), false);
    BroadcastAccess = ini.ReadBool(SSettings, QStringLiteral("broadcastaccess"), false);
    return true;
}

bool TZEPProfile::SaveProfile(const QString& path, TZEPActionLog* actionLog)
{
    // The log line is written before the file, so it appears even when saving fails.
    if (actionLog)
        actionLog->Log(QStringLiteral("Saving a profile to ") + path);
    TIniFile ini(path);
    ini.BeginUpdate();
    // Every field is written as held, without checks. A profile saved with an empty name, or with
    // a database or link type that LoadProfile rejects, is later left out by LoadProfileList.
    ini.WriteString(SProfile, QStringLiteral("name"), Name);
    ini.WriteInteger(SProfile, QStringLiteral("zepconfig"), ZEPConfig);
    ini.WriteString(SDatabase, QStringLiteral("type"), DBType);
    ini.WriteString(SDatabase, QStringLiteral("filename"), DBFilename);
    ini.WriteString(SDatabase, QStringLiteral("host"), DBHost);
    ini.WriteInteger(SDatabase, QStringLiteral("port"), DBPort);
    ini.WriteString(SDatabase, QStringLiteral("username"), DBUsername);
    ini.WriteString(SDatabase, QStringLiteral("password"), DBPassword);
    ini.WriteString(SLink, QStringLiteral("type"), LinkType);
    ini.WriteInteger(SLink, QStringLiteral("device"), Device);
    ini.WriteString(SLink, QStringLiteral("host"), LinkHost);
    ini.WriteInteger(SLink, QStringLiteral("port"), LinkPort);
    ini.WriteString(SLink, QStringLiteral("username"), LinkUsername);
    ini.WriteString(SLink, QStringLiteral("password"), LinkPassword);
    ini.WriteInteger(SSettings, QStringLiteral("maxmutations"), MaxMutations);
    ini.WriteBool(SSettings, QStringLiteral("broadcastnoaccess"), BroadcastNoAccess);
    ini.WriteBool(SSettings, QStringLiteral("broadcastnodestate"), BroadcastNodeState);
    ini.WriteBool(SSettings, QStringLiteral("broadcastnodecontact"), BroadcastNodeContact);
    ini.WriteBool(SSettings, QStringLiteral("broadcastnodedoorbell"), BroadcastNodeDoorbell);
    ini.WriteBool(SSettings, QStringLiteral("broadcastaccess"), BroadcastAccess);
    // The result of UpdateFile is the method's result.
    return ini.UpdateFile();
}

TProfileList LoadProfileList()
{
    TProfileList list;
    const QDir folder(ProgramFile(QStringLiteral("profiles")));
    const QStringList files =
        folder.entryList({QStringLiteral("*.ini")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& file : files) {
        auto profile = std::make_unique<TZEPProfile>(folder.filePath(file));
        // A file that fails to load is dropped without a message, and each kept profile remembers
        // the path it was read from.
        if (profile->LoadProfile())
            list.push_back(std::move(profile));
    }
    return list;
}
