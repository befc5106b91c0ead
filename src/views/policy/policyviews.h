#pragma once

class QWidget;
class TViewHost;
class TWorkstation;

// Registers the access-policy views (access groups, time profiles) with their toolbar buttons,
// each only for an operator with its right.
void InstallPolicyViews(TWorkstation& workstation, TViewHost& host);

// The policy tables the views save.
enum class TPolicyKind { AccessGroups, AccessProfiles, OpenProfiles };

// Saves one kind of policy table through its store, which uploads it (all its records) while
// the controller is connected; without the controller the operator is warned first that only
// the database gets it. Tells the operator the outcome.
void SavePolicy(TWorkstation& workstation, QWidget* parent, TPolicyKind kind);
