#pragma once
#include <QString>

// The program folder, where every file the workstation keeps "beside the program" lives:
// - $ZEPCENTRAL_HOME when set (zepcentral --home DIR sets it);
// - else the executable's folder when it holds the program's files (the template database
//   default.accdb) and may be written: a portable installation, a build folder;
// - else the user's own folder, $XDG_DATA_HOME/zepcentral (~/.local/share/zepcentral), which
//   an installed program prepares on first use (PrepareUserProgramFolder).
QString ProgramFolder();
// Path of a file or folder inside the program folder ("profiles", "actionlog.log").
QString ProgramFile(const QString& name);
// The program settings file: named like the executable with ".ini" (zepcentral.ini).
QString ProgramSettingsFile();
// Folder of the executable itself (where the build puts locale/ and default.accdb).
QString ExecutableFolder();
// The files an installed program shares between its users: <executable>/../share/zepcentral
// (/usr/share/zepcentral for /usr/bin/zepcentral).
QString SharedDataFolder();
// The template database a new embedded database is copied from: the program folder's own copy,
// else the one beside the executable (a build, a demo folder), else the installed one.
QString TemplateDatabaseFile();
// True when the program folder is the user's own folder of an installed program.
bool UsesUserProgramFolder();
// Creates the user's program folder when the program folder is that folder and it does not
// exist yet: profiles/ and data/, and the template database and pictures copied from the shared
// folder. Returns true when it was created now; false when there was nothing to do or it failed
// (then error says why).
bool PrepareUserProgramFolder(QString& error);
