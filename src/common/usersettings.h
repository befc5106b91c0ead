#pragma once
#include <QSettings>
#include <QString>
#include <memory>

// The per-user settings store (~/.config/Larkspur/ZEP.conf). Key paths use '/' between
// parts: "frmMain/Width", "frmCardHolders/cardholders/col0", "ShowTrackerWindow".
std::unique_ptr<QSettings> OpenUserSettings();
// The value if it exists, else the default.
int ReadRegInteger(const QString& key, const QString& name, int def);
bool ReadRegBool(const QString& key, const QString& name, bool def);
void WriteRegBool(const QString& key, const QString& name, bool value);
