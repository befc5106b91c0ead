#pragma once
#include <QString>

// Version strings of the program, compiled in from the build's project version.
class TVersionInfo {
public:
    TVersionInfo();
    QString CompanyName;
    QString FileDescription;
    QString FileVersion;
    QString InternalName;
    QString LegalCopyright;
    QString LegalTrademarks;
    QString OriginalFilename;
    QString ProductName;
    QString ProductVersion;
    QString Comments;
};
