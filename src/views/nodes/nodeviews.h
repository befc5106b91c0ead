#pragma once
#include <QString>

class TViewHost;
class TWorkstation;

// Registers the nodes view with the toolbar (for an operator with the nodes right) and lets the
// live mutation list open it at a node. Call it once the live list is open.
void InstallNodeViews(TWorkstation& workstation, TViewHost& host);

// The one way any view shows a node in the nodes view: the open one is brought to the front,
// else one is opened; the node's row is selected there.
void OpenNodeView(TWorkstation& workstation, TViewHost& host, const QString& nodeNumber);
