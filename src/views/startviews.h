#pragma once

class QProgressBar;
class TfrmMutations;
class TViewHost;
class TWorkstation;

// The views' part of the last start-up steps, once the login succeeded: the live list is opened
// and loaded (progress, may be null, follows its rows), every group of views registers its
// toolbar buttons and menu items with the host, and the workstation starts handling events
// into the live list. Returns the live list, which lives as long as the host's child windows.
TfrmMutations* StartViews(TWorkstation& workstation, TViewHost& host, QProgressBar* progress);
