/*
 * Reads and replaces the list of nodes whose refused access raises an alarm, keeping the alarm
 * desk and the AlarmNodes table in step.
 */
#include "alarmnodestore.h"

#include "storesession.h"
#include "unitofwork.h"

#include "common/translation.h"
#include "db/mydbconnector.h"
#include "events/alarmdesk.h"

bool TAlarmNodeStore::AlarmOnRefusal(const QString& nodeNumber) const
{
    const TAlarmDesk* desk = FSession.Alarms();
    // Without a desk, no node raises an alarm.
    return desk && desk->AlarmOnRefusal(nodeNumber);
}

TStoreResult TAlarmNodeStore::SetRefusalNodes(const QStringList& nodeNumbers)
{
    TAlarmDesk* desk = FSession.Alarms();
    if (!desk)
        return TStoreResult::Failed(Tr("not connected"));
    // The desk compares node numbers without regard to case; the table keeps them in lower case.
    QStringList nodes;
    for (const QString& node : nodeNumbers)
        nodes << node.toLower();
    // So "0A1F" and "0a1f" become one row.
    nodes.removeDuplicates();
    TUnitOfWork work(FSession);
    work.Watch(QStringLiteral("Alarm node"), QStringLiteral("SELECT NodeNumber, NodeNumber AS AlarmOnRefusal FROM AlarmNodes"));
    const TStoreResult result = work.Run([&](TMyDBConnector& db, QString&) {
        // The whole table is replaced: everything is deleted, then one insert is made per node,
        // and any failed insert fails the whole work.
        if (!db.ExecuteAny(QStringLiteral("DELETE * FROM AlarmNodes")))
            return false;
        for (const QString& node : std::as_const(nodes))
            if (!db.Execute(QStringLiteral("INSERT INTO AlarmNodes (NodeNumber) VALUES(?)"), {node}))
                return false;
        return true;
    });
    if (!result)
        return result;
    // The desk is refreshed only after a successful write; the log keeps the numbers as given, not
    // lowered.
    desk->Refresh();
    FSession.LogAction(QStringLiteral("Alarm on refusal at nodes: ") + nodeNumbers.join(QLatin1Char(' ')));
    return result;
}
