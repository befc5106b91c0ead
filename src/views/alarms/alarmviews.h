#pragma once

class TViewHost;
class TWorkstation;

// The Alarms view on the Window menu.
void InstallAlarmViews(TWorkstation& workstation, TViewHost& host);
