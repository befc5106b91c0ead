#pragma once
#include <QString>

// The program folder: $ZEPCENTRAL_HOME when set, else the executable's folder.
// Every file the workstation keeps "beside the program" lives here.
QString ProgramFolder();
// Path of a file or folder inside the program folder ("profiles", "actionlog.log").
QString ProgramFile(const QString& name);
// The program settings file: named like the executable with ".ini" (zepcentral.ini).
QString ProgramSettingsFile();
// Folder of the executable itself (where the build puts locale/ and default.accdb).
QString ExecutableFolder();
