// The INI reader and the profile reader fed any file. Beyond the sanitizers, it checks that
// every key the reader lists can be read back, and that a valid profile saved over its own file
// (as the profile editor does, keeping the file's other lines) reads back the same.
#include "fuzzsupport.h"

#include "common/inifile.h"
#include "common/zepprofile.h"
#include "support/programhome.h"

#include <QDir>
#include <QFile>

namespace {

// Profile values as a saved file can hold them: a line break becomes a blank.
QString Saved(QString value)
{
    return value.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

QStringList Fields(const TZEPProfile& p)
{
    return {Saved(p.Name), QString::number(p.ZEPConfig), p.DBType, Saved(p.DBFilename), Saved(p.DBHost),
            QString::number(p.DBPort), Saved(p.DBUsername), Saved(p.DBPassword), p.LinkType, QString::number(p.Device),
            Saved(p.LinkHost), QString::number(p.LinkPort), Saved(p.LinkUsername), Saved(p.LinkPassword),
            QString::number(p.MaxMutations), QString::number(p.BroadcastNoAccess), QString::number(p.BroadcastNodeState),
            QString::number(p.BroadcastNodeContact), QString::number(p.BroadcastNodeDoorbell),
            QString::number(p.BroadcastAccess)};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::StartQt();
    static TProgramHome home;
    static const QString path = [] {
        QDir(home.Path()).mkpath(QStringLiteral("profiles"));
        return home.File(QStringLiteral("profiles/fuzz.ini"));
    }();
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate), file.errorString());
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }

    const TIniFile ini(path);
    FUZZ_CHECK(ini.Loaded(), path);
    for (const QString& section : ini.ReadSections()) {
        FUZZ_CHECK(ini.SectionExists(section), section);
        for (const QString& key : ini.ReadSection(section)) {
            FUZZ_CHECK(ini.ValueExists(section, key), section + QLatin1Char('/') + key);
            ini.ReadInteger(section, key, 0);
            ini.ReadBool(section, key, false);
        }
    }

    TZEPProfile profile(path);
    if (profile.LoadProfile()) {
        FUZZ_CHECK(profile.SaveProfile(path, nullptr), path);
        TZEPProfile again(path);
        FUZZ_CHECK(again.LoadProfile(), QStringLiteral("a saved profile is no longer valid"));
        FUZZ_CHECK(Fields(again) == Fields(profile),
                   Fields(profile).join(QLatin1Char('|')) + QStringLiteral("\n  reads back as\n  ") +
                       Fields(again).join(QLatin1Char('|')));
    }
    // The list of profiles reads the same file.
    LoadProfileList();
    return 0;
}
