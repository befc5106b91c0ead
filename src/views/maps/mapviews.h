#pragma once

class TViewHost;
class TWorkstation;

// The Maps menu opens a new view of the chosen map each time; "Edit..." manages the maps.
// Window > "Show tracker window" opens the tracker, which also comes back at the start when it
// was open at the last exit.
void InstallMapViews(TWorkstation& workstation, TViewHost& host);
