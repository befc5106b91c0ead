/*
 * Tests TIniFile. Once a writing instance is gone, the file holds sections and keys in the order
 * they were first created. Section and key names match regardless of case, and values keep quotes
 * and equals signs as written. Files that are binary, have no sections, repeat keys, contain a
 * huge line or contain comments still load.
 */
#include "common/inifile.h"
#include "support/programhome.h"

#include <gtest/gtest.h>

#include <QFile>

TEST(IniFile, RoundTripWithCaseInsensitiveNamesAndKeptOrder)
{
    TProgramHome home;
    const QString path = home.File("zepcentral.ini");
    {
        TIniFile ini(path);
        // Loaded is false for a file that does not exist yet, but writing still works.
        EXPECT_FALSE(ini.Loaded());
        EXPECT_TRUE(ini.WriteString("settings", "language", "nl"));
        EXPECT_TRUE(ini.WriteString("settings", "lastuser", "O\"Brien = boss"));
        EXPECT_TRUE(ini.WriteInteger("Profiles", "count", 3));
        // Overwrites the existing key, which keeps the original "[settings]" heading and
        // "language" spelling, as the expected lines show.
        EXPECT_TRUE(ini.WriteString("SETTINGS", "Language", "en")); // same key, other case
    }
    EXPECT_EQ(home.Lines("zepcentral.ini"),
              QStringList({"[settings]", "language=en", "lastuser=O\"Brien = boss", "[Profiles]", "count=3"}));
    TIniFile ini(path);
    EXPECT_TRUE(ini.Loaded());
    // The value comes back whole, so only the first equals sign on the line separates key from
    // value.
    EXPECT_EQ(ini.ReadString("Settings", "LASTUSER"), "O\"Brien = boss");
    EXPECT_EQ(ini.ReadInteger("profiles", "Count", 0), 3);
    EXPECT_EQ(ini.ReadInteger("profiles", "missing", 7), 7);
    EXPECT_EQ(ini.ReadString("nosection", "x", "def"), "def");
    EXPECT_TRUE(ini.SectionExists("PROFILES"));
    EXPECT_EQ(ini.ReadSection("settings"), QStringList({"language", "lastuser"}));
}

TEST(IniFile, MalformedFilesLoadWithoutHarm)
{
    TProgramHome home;
    QByteArray junk;
    // 7919 is odd, so multiplying by it mod 256 spreads the 4096 bytes over every byte value.
    for (int i = 0; i < 4096; ++i)
        junk += char((i * 7919) % 256);
    const struct {
        const char* Name;
        QByteArray Content;
    } cases[] = {
        {"binary", junk},
        {"nosections", "key=value\r\nother=1\r\n"},
        {"duplicates", "[s]\r\nk=first\r\nK=second\r\n"},
        {"longline", "[s]\r\nk=" + QByteArray(10 * 1024 * 1024, 'x') + "\r\nafter=1\r\n"},
        {"comments", "; note\r\n[s]\r\n; k=commented\r\n=novalue\r\nk = spaced \r\n"},
    };
    for (const auto& c : cases) {
        home.WriteText(c.Name, c.Content);
        TIniFile ini(home.File(c.Name));
        EXPECT_TRUE(ini.Loaded()) << c.Name;
        if (QByteArray(c.Name) == "duplicates") {
            // Of two keys that differ only in case, the first one wins.
            EXPECT_EQ(ini.ReadString("s", "k"), "first");
        }
        if (QByteArray(c.Name) == "longline") {
            // The 10 MiB value reads as empty, yet the key after it is still found.
            EXPECT_EQ(ini.ReadString("s", "k"), "");
            EXPECT_EQ(ini.ReadString("s", "after"), "1");
        }
        if (QByteArray(c.Name) == "comments") {
            // Spaces around the key and the value are trimmed.
            EXPECT_EQ(ini.ReadString("s", "k"), "spaced");
        }
        if (QByteArray(c.Name) == "nosections") {
            // Keys before any section heading cannot be reached under an empty section name.
            EXPECT_FALSE(ini.ValueExists("", "key"));
        }
    }
    // A comment survives a write.
    TIniFile ini(home.File("comments"));
    ini.WriteString("s", "new", "1");
    // Writing rewrites the file but keeps its comment lines.
    EXPECT_TRUE(home.Lines("comments").contains("; k=commented"));
}
