#pragma once
#include <QString>
#include <QStringList>

#include <functional>

class TMyDBConnector;
class TZEPActionLog;
class TZEPDataLog;

// The installation database: one definition of the current schema (Access form, translated by
// the connectors), the upgrade of older databases, and the template and demo contents.

constexpr int CurrentDBVersion = 20091010;

// CREATE TABLE statements of every table at the current version.
QStringList SchemaTableStatements();
// Indexes for the hot lookups (mutations by date and card, time attendance by card and date,
// card holders and nodes by number).
QStringList SchemaIndexStatements();
// Rows a new database starts with: operator "Administrator" (user admin, password admin, full
// rights), access groups 1-40, node groups 1-20, access profiles 1-25, timed-open profiles 1-8
// and the version row.
QStringList SeedStatements(const TMyDBConnector& db);

// Creates tables, indexes and seed rows in an empty database; false with a message when any fails.
bool CreateSchema(TMyDBConnector& db, QString& error);
// Adds demo contents to a database made by CreateSchema: departments, 50 card holders,
// 8 nodes in 3 node groups, and a week of mutations with attendance and time attendance.
bool CreateDemoData(TMyDBConnector& db, QString& error);

// What the event path needs beside the version's tables, added to a database that lacks it
// (whatever its version): the table of stored event keys, the last event of each workstation
// and the index of a card's mutations by date. tables: the database's tables as listed once by the caller.
void AddEventTables(TMyDBConnector& db, const QStringList& tables);

// The indexes the reports need on years of data, and their addition to a database that lacks
// them (whatever its version; the ones it has stay as they are). tables and indexes: as listed
// once by the caller.
QStringList ReportIndexStatements();
void AddReportIndexes(TMyDBConnector& db, const QStringList& tables, const QStringList& indexes);

// The alarm desk's tables (Alarms, and AlarmNodes: the nodes where a refused card raises an
// alarm), added to a database that lacks them whatever its version; the version stays as it is.
QStringList AlarmTableStatements();
void AddAlarmTables(TMyDBConnector& db, const QStringList& tables);

// The upgrade statements for a database at the given version (empty list when current).
QStringList UpgradeStatements(int version);

// The schema check run as the connector's OnConnect callback: brings an older database up to
// the current version. setStatus (may be empty) first receives ConnectedStatusText, the value
// the main window shows in its status panel "DB: %s".
// A MySQL database without tables is given the full current schema first.
void CheckDatabaseSchema(TMyDBConnector& db, TZEPActionLog* actionLog, TZEPDataLog* dataLog,
                         const std::function<void(const QString&)>& setStatus = {});
// "connected (Access)", "connected (MySQL)" or "connected", the first word translated.
QString ConnectedStatusText(const TMyDBConnector& db);
