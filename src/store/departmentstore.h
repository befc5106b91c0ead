#pragma once
#include "storeresult.h"

#include <QString>
#include <QVector>

class TMyDBConnector;
class TStoreSession;

// A department as the views list it.
struct TDepartment {
    int DepID = 0;
    QString DepName; // at most 50 characters
    bool operator==(const TDepartment&) const = default;
};

enum class TDepartmentOrder { ByName, ById };

// The departments of the site. A save writes only the departments it is given, so a rename made
// meanwhile at another workstation survives; a department is removed only while no card holder
// belongs to it, and card holders move only to a department that still exists.
class TDepartmentStore {
public:
    explicit TDepartmentStore(TStoreSession& session) : FSession(session) {}

    // All departments by name or by DepID (the order in which they were added); empty when the
    // database cannot be read.
    QVector<TDepartment> List(TDepartmentOrder order = TDepartmentOrder::ByName) const;
    // The number of card holders (not deleted) of the department; false when it cannot be read.
    bool CountCardHolders(int depId, int& count) const;
    // Whether the department exists now.
    bool Exists(int depId) const;

    // Renames the departments given (only those the operator changed).
    TStoreResult Rename(const QVector<TDepartment>& changed);
    // Adds a department named "New department"; its DepID in newId.
    TStoreResult Add(int* newId = nullptr);
    // Removes a department no card holder belongs to.
    TStoreResult Remove(int depId);
    // Moves every card holder of one department to another that still exists.
    TStoreResult MoveCardHolders(const TDepartment& from, const TDepartment& to);

    // The same read from a connector of one's own (reports, benchmarks).
    static QVector<TDepartment> Read(TMyDBConnector& db, TDepartmentOrder order = TDepartmentOrder::ByName);
    // The name of a department of the list, or its DepID in decimal when the list has none.
    static QString Name(const QVector<TDepartment>& departments, int depId);

private:
    TStoreSession& FSession;
};
