#pragma once
#include <QDateTime>
#include <QString>

// The logged-in operator, and a row of the operators list.
struct TSecurityUser {
    int SecurityGroup = 0;  // key in table Security ("User ID")
    QString SecurityTitle;  // display name
    QString SecurityRights; // up to four hexadecimal digits
    QString SecUsername;    // login name, at most 50 characters
};

// Bits of the rights value and the toolbar buttons they show.
enum TRight : unsigned {
    RightMutations = 0x0001,
    RightCardHolders = 0x0002,
    RightAttendance = 0x0004,
    RightDepartments = 0x0008,
    RightNodes = 0x0010,
    RightTimeProfiles = 0x0020,
    RightStatusAndService = 0x0040,
    RightSecurity = 0x0080,
    RightDebug = 0x0100,
    RightOptions = 0x0200,
    RightAccessGroups = 0x0400,
    RightTimeAttendance = 0x0800,
};

// The rights text read as hexadecimal; an empty or non-hexadecimal text counts as 0.
unsigned RightsValue(const QString& rights);

// A card holder as the views edit it and the controller receives it.
struct TCardHolder {
    int DepID = 0;
    int AGID = 1;           // 1 = the first access group
    QString CardNumber;     // 8 hexadecimal digits
    QString CardHolder;     // at most 50 characters
    QString CardCustom[8];  // free fields 1-8, at most 50 characters each
    QDateTime CardInactive; // last valid day; invalid = not limited
};
