#pragma once
#include <QIcon>
#include <QPixmap>

// The pictures of the toolbar buttons and the splash, drawn at run time so they scale cleanly.
enum class TToolIcon {
    CardHolders,
    Departments,
    Attendance,
    TimeAttendance,
    AccessGroups,
    Nodes,
    TimeProfiles,
    StatusAndService,
    Security,
};

QIcon MakeToolIcon(TToolIcon kind);
QPixmap MakeSplashPicture(const QSize& size);
