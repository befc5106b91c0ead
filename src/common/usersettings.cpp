/*
 * Reads and writes per-user settings, opening a fresh QSettings for each call. Values are
 * addressed by a key group and a name joined with '/'.
 */
#include "usersettings.h"

std::unique_ptr<QSettings> OpenUserSettings()
{
    return std::make_unique<QSettings>(QStringLiteral("Larkspur"), QStringLiteral("ZEP"));
}

namespace {
QString Path(const QString& key, const QString& name)
{
    // An empty key puts the name at the top level.
    return key.isEmpty() ? name : key + QLatin1Char('/') + name;
}
} // namespace

int ReadRegInteger(const QString& key, const QString& name, int def)
{
    bool ok = false;
    const int value = OpenUserSettings()->value(Path(key, name)).toInt(&ok);
    // A value that is missing or is not an integer gives the default.
    return ok ? value : def;
}

bool ReadRegBool(const QString& key, const QString& name, bool def)
{
    const QVariant value = OpenUserSettings()->value(Path(key, name));
    // Any stored value counts, even text, which is turned into a bool by QVariant's conversion
    // instead of falling back to the default.
    return value.isValid() ? value.toBool() : def;
}

void WriteRegBool(const QString& key, const QString& name, bool value)
{
    OpenUserSettings()->setValue(Path(key, name), value);
}
