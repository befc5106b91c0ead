#pragma once
#include "storeresult.h"

#include <QDate>
#include <QString>
#include <QVariantList>

class TStoreSession;
struct TTimeStay;

// What the status and service desk counts.
enum class TStoredCount { Mutations, ActiveNodes, DeletedNodes, ActiveCardHolders, DeletedCardHolders };

// The clean-ups of the stored events and of the presence tables, each one unit of work, and the
// counts that show what there is to clean.
class TMutationStore {
public:
    explicit TMutationStore(TStoreSession& session) : FSession(session) {}

    // The number of rows of the kind; false when it cannot be read.
    bool Count(TStoredCount what, int& count) const;

    // Removes the mutations stored before the day begins; the day's own stay.
    TStoreResult RemoveMutationsBefore(const QDate& day);
    // Removes the nodes, or the card holders, that have the status Deleted.
    TStoreResult RemoveDeletedNodes();
    TStoreResult RemoveDeletedCardHolders();
    // Empties the attendance list and, once that has committed, the controller's.
    TStoreResult ClearAttendance();
    // Deletes the card's stay with exactly these moments and nodes. Refused when there is no
    // such stay any more (deleted meanwhile at another workstation).
    TStoreResult DeleteStay(const QString& card, const TTimeStay& stay);

private:
    // Deletes the rows of the statement in one unit of work; the action log says `done`.
    TStoreResult Remove(const QString& sql, const QVariantList& values, const QString& done);

    TStoreSession& FSession;
};
