#pragma once
#include <QString>

class QLabel;
class QStatusBar;
class TViewHost;
class TWorkstation;

// Registers the attendance list and the time-attendance report with the toolbar, and lets the
// live mutation list's "Manage mutations..." open the history. Call it once the live list is open.
void InstallMonitorViews(TWorkstation& workstation, TViewHost& host);

// The two text panels of a report's status bar, named pnlStatus0 and pnlStatus1.
void AddStatusPanels(QStatusBar* bar, QLabel* (&panels)[2]);
