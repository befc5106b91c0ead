/*
 * Checks the profile file round trip and the profile listing. A TZEPProfile is bound to an ini
 * path and takes its ProfileKey from the file name. SaveProfile writes four sections in a fixed
 * key order and logs the save through the action log it is given. LoadProfile fills a fresh object
 * from the file and reports whether the contents make a usable profile, and LoadProfileList then
 * returns only the usable .ini files of the profiles folder.
 */
#include "common/zepactionlog.h"
#include "common/zepprofile.h"
#include "support/programhome.h"

#include <gtest/gtest.h>

#include <QDir>

TEST(Profile, SaveAndLoadGiveBackEveryField)
{
    TProgramHome home;
    QDir().mkpath(home.File("profiles"));
    const QString path = home.File("profiles/mainoffice.ini");
    TZEPActionLog log(home.File("actionlog.log"));

    TZEPProfile saved(path);
    // The key is the file name without .ini, and a new object starts with the name "New profile".
    EXPECT_EQ(saved.ProfileKey, "mainoffice");
    EXPECT_EQ(saved.Name, "New profile");
    saved.Name = "Main office";
    saved.ZEPConfig = 1;
    saved.DBType = "mysql";
    saved.DBFilename = "zep_main";
    saved.DBHost = "127.0.0.1";
    saved.DBPort = 3306;
    saved.DBUsername = "zep";
    // This password holds '=' and ';', so it checks that a value is kept whole after the first '='
    // of its line.
    saved.DBPassword = "s=cr;t";
    saved.LinkType = "tcp";
    saved.Device = 600;
    saved.LinkHost = "bridge.local";
    saved.LinkPort = 4001;
    saved.LinkUsername = "bridge";
    saved.LinkPassword = "pw";
    saved.MaxMutations = 1000;
    saved.BroadcastNoAccess = true;
    saved.BroadcastNodeDoorbell = true;
    ASSERT_TRUE(saved.SaveProfile(path, &log));
    EXPECT_EQ(home.LogMessages("actionlog.log"), QStringList({"Saving a profile to " + path}));
    // Flags are written as 1 or 0 and every broadcast key appears; the two flags that were never
    // set are written as 0.
    EXPECT_EQ(home.Lines("profiles/mainoffice.ini"),
              QStringList({"[profile]", "name=Main office", "zepconfig=1", "[database]", "type=mysql",
                           "filename=zep_main", "host=127.0.0.1", "port=3306", "username=zep", "password=s=cr;t",
                           "[zepconnection]", "type=tcp", "device=600", "host=bridge.local", "port=4001",
                           "username=bridge", "password=pw", "[settings]", "maxmutations=1000",
                           "broadcastnoaccess=1", "broadcastnodestate=0", "broadcastnodecontact=0",
                           "broadcastnodedoorbell=1", "broadcastaccess=0"}));

    // A separate object, so every value checked here comes from the file and not from the saved
    // object.
    TZEPProfile loaded(path);
    ASSERT_TRUE(loaded.LoadProfile());
    EXPECT_EQ(loaded.Name, saved.Name);
    EXPECT_EQ(loaded.ZEPConfig, 1);
    EXPECT_EQ(loaded.DBType, "mysql");
    EXPECT_EQ(loaded.DBFilename, saved.DBFilename);
    EXPECT_EQ(loaded.DBHost, saved.DBHost);
    EXPECT_EQ(loaded.DBPort, 3306);
    EXPECT_EQ(loaded.DBUsername, saved.DBUsername);
    EXPECT_EQ(loaded.DBPassword, saved.DBPassword);
    EXPECT_EQ(loaded.LinkType, "tcp");
    EXPECT_EQ(loaded.Device, 600);
    EXPECT_EQ(loaded.LinkHost, saved.LinkHost);
    EXPECT_EQ(loaded.LinkPort, 4001);
    EXPECT_EQ(loaded.LinkUsername, saved.LinkUsername);
    EXPECT_EQ(loaded.LinkPassword, saved.LinkPassword);
    EXPECT_EQ(loaded.MaxMutations, 1000);
    EXPECT_TRUE(loaded.BroadcastNoAccess);
    EXPECT_FALSE(loaded.BroadcastNodeState);
    EXPECT_FALSE(loaded.BroadcastNodeContact);
    EXPECT_TRUE(loaded.BroadcastNodeDoorbell);
    EXPECT_FALSE(loaded.BroadcastAccess);
}

TEST(Profile, ValidityAndDefaultsOnLoad)
{
    TProgramHome home;
    QDir().mkpath(home.File("profiles"));
    const QByteArray good = "[profile]\r\nname=P\r\n[database]\r\ntype=access\r\n[zepconnection]\r\ntype=usb\r\n";
    // Each case gives the file name, the raw bytes, whether LoadProfile accepts them, and the
    // ZEPConfig then expected. A type value in other case, an empty name, a serial link and binary
    // bytes are all refused.
    const struct {
        const char* File;
        QByteArray Content;
        bool Valid;
        int ZEPConfig;
    } cases[] = {
        {"a-good.ini", good, true, 0},
        {"b-zepconfig7.ini", good + "[PROFILE]\r\nzepconfig=7\r\n", true, 0},
        {"c-zepconfig1.ini", "[profile]\r\nname=P\r\nzepconfig=1\r\n[database]\r\ntype=access\r\n[zepconnection]\r\ntype=usb\r\n", true, 1},
        {"d-capital.ini", "[profile]\r\nname=P\r\n[database]\r\ntype=Access\r\n[zepconnection]\r\ntype=usb\r\n", false, 0},
        {"e-noname.ini", "[profile]\r\nname=\r\n[database]\r\ntype=access\r\n[zepconnection]\r\ntype=usb\r\n", false, 0},
        {"f-tcp.ini", "[profile]\r\nname=T\r\n[database]\r\ntype=mysql\r\n[zepconnection]\r\ntype=tcp\r\nhost=127.0.0.1\r\nport=4001\r\n", true, 0},
        {"g-serial.ini", "[profile]\r\nname=S\r\n[database]\r\ntype=access\r\n[zepconnection]\r\ntype=serial\r\n", false, 0},
        {"h-binary.ini", QByteArray("\x00\xff\xfe[profile\x00]name=", 16), false, 0},
        {"notaprofile.txt", good, true, 0}, // valid, but not a profile file: never listed
    };
    for (const auto& c : cases) {
        home.WriteText(QString("profiles/") + c.File, c.Content);
        TZEPProfile p(home.File(QString("profiles/") + c.File));
        // The file name is added to each failure so the failing case can be found.
        EXPECT_EQ(p.LoadProfile(), c.Valid) << c.File;
        if (c.Valid) {
            EXPECT_EQ(p.ZEPConfig, c.ZEPConfig) << c.File;
            EXPECT_EQ(p.MaxMutations, 300) << c.File; // no settings section
            EXPECT_FALSE(p.BroadcastAccess || p.BroadcastNoAccess || p.BroadcastNodeState) << c.File;
        }
    }
    // The list holds only the .ini files that load, in file-name order; the .txt file is left out
    // although it loads.
    const TProfileList list = LoadProfileList();
    QStringList names;
    for (const auto& p : list)
        names << p->FileName();
    EXPECT_EQ(names, QStringList({"a-good.ini", "b-zepconfig7.ini", "c-zepconfig1.ini", "f-tcp.ini"}));
    // The last entry, f-tcp.ini, keeps the port from its zepconnection section.
    EXPECT_EQ(list.back()->LinkPort, 4001);
}
