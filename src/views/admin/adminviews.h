#pragma once

class TViewHost;
class TWorkstation;

// The administration desks besides the card holders: departments, status and service, operators
// on the toolbar, and the options dialog behind File > Options (created here, once, and kept
// until the host's window goes).
void InstallAdminViews(TWorkstation& workstation, TViewHost& host);
