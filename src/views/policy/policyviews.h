#pragma once

class QWidget;
class TAuditTrail;
class TMyDBConnector;
class TViewHost;
class TWorkstation;

// Registers the access-policy views (access groups, time profiles) with their toolbar buttons,
// each only for an operator with its right.
void InstallPolicyViews(TWorkstation& workstation, TViewHost& host);

// The policy tables the views save.
enum class TPolicyKind { AccessGroups, AccessProfiles, OpenProfiles };

// Saves one kind of policy table to the database and, while the controller is connected,
// uploads it (all its records); without the controller the operator is warned first that only
// the database gets it. Tells the operator the outcome.
void SavePolicy(TWorkstation& workstation, QWidget* parent, TPolicyKind kind);

// Has the audit trail watch one kind of policy table (access groups with their rules, access
// profiles, timed-open profiles).
void WatchPolicy(TAuditTrail& audit, TMyDBConnector* db, TPolicyKind kind);
