#pragma once
#include "storeresult.h"

#include <QString>
#include <QStringList>

class TStoreSession;

// The nodes where a refused card raises an alarm, kept in table AlarmNodes for every
// workstation; the alarm desk reads them from there.
class TAlarmNodeStore {
public:
    explicit TAlarmNodeStore(TStoreSession& session) : FSession(session) {}

    // Whether a card refused at the node raises an alarm, as the alarm desk last read it.
    bool AlarmOnRefusal(const QString& nodeNumber) const;
    // Makes these the nodes (all of them or none): a half-saved list would silence nodes nobody
    // meant to silence. The alarm desk reads them anew after the commit.
    TStoreResult SetRefusalNodes(const QStringList& nodeNumbers);

private:
    TStoreSession& FSession;
};
