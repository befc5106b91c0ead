/*
 * Reads nodes from the Node table into the session's node list and writes node and node-group
 * changes back through TUnitOfWork. Read returns pointers into that list and adds a node only when
 * its number is not found there, so callers share one record per node. RenameGroup and Save each
 * watch the row they change and turn an UPDATE that found no row into a refusal when the row is
 * really gone. Only after success do they update the controller model or download options.
 */
#include "nodestore.h"

#include "storesession.h"
#include "unitofwork.h"

#include "common/translation.h"
#include "db/mydbconnector.h"
#include "link/zepnode.h"
#include "link/zepserver.h"

namespace {

// Whether the row a SELECT looks for is gone: it was read and found nothing.
bool Gone(TMyDBConnector& db, const QString& select, const QVariantList& values)
{
    // Gone only when the lookup ran and returned nothing; a failed read is not taken as proof that
    // the row is gone.
    bool read = false;
    return ReadScalar(db, select, values, &read).isNull() && read;
}

// "NodeOption1<after>, NodeOption2<after>, ..., NodeOption32<after>"
QString OptionColumns(const QString& after)
{
    QStringList columns;
    // Example: after " = ?" gives "NodeOption1 = ?, NodeOption2 = ?, ..., NodeOption32 = ?".
    for (int k = 1; k <= 32; ++k)
        columns << QStringLiteral("NodeOption%1").arg(k) + after;
    return columns.join(QStringLiteral(", "));
}

} // namespace

std::vector<TZEPNode*> TNodeStore::Read(const QString& condition, const QVariantList& values)
{
    std::vector<TZEPNode*> nodes;
    TMyDBConnector* db = FSession.Database();
    if (!db || !db->IsConnected())
        return nodes;
    // The versions are read too, so a node the list does not know yet comes with its type.
    std::unique_ptr<TMyQuery> query;
    if (db->Query(NodeListQuery() + QStringLiteral(" WHERE ") + condition, values, query)) {
        TNodeList& list = FSession.Nodes();
        for (query->First(); !query->Eof(); query->Next()) {
            // The list is searched by the first four characters of NodeNumber.
            TZEPNode* node = FindNode(list, query->FieldAsString(QStringLiteral("NodeNumber")).left(4));
            nodes.push_back(node ? node : &list.Add(LoadNodeFromRow(*query)));
        }
    }
    return nodes;
}

std::vector<TZEPNode*> TNodeStore::InGroup(int ngid)
{
    return Read(QStringLiteral("(NGID = ?) AND (NOT Deleted)"), {ngid});
}

std::vector<TZEPNode*> TNodeStore::Deleted()
{
    return Read(QStringLiteral("(Deleted)"), {});
}

std::vector<TZEPNode*> TNodeStore::ByName()
{
    return Read(QStringLiteral("(NOT Deleted) ORDER BY NodeName ASC"), {});
}

TStoreResult TNodeStore::RenameGroup(int ngid, const QString& name)
{
    TZEPServer* server = FSession.Controller();
    QString oldName;
    // The old name comes from the controller model, read before the update; without a controller
    // it stays empty in both the refusal and the log.
    if (server)
        for (const TNodeGroup& group : std::as_const(server->NodeGroups))
            if (group.NGID == ngid)
                oldName = group.NGName;
    TUnitOfWork work(FSession);
    const QString select = QStringLiteral("SELECT NGID, NGName FROM NodeGroup WHERE NGID = ?");
    work.Watch(QStringLiteral("Node group"), select, {ngid});
    const TStoreResult result = work.Run([&](TMyDBConnector& db, QString& refusal) {
        if (db.Execute(QStringLiteral("UPDATE NodeGroup SET NGName = ? WHERE NGID = ?"), {name, ngid}))
            return true;
        if (Gone(db, select, {ngid}))
            refusal = TrFormat("Node group \"%s\" no longer exists.", {oldName});
        return false;
    });
    if (!result)
        return result;
    FSession.LogAction(QStringLiteral("Updated nodegroup name: ") + oldName + QStringLiteral(" -> ") + name);
    if (server)
        for (TNodeGroup& group : server->NodeGroups)
            if (group.NGID == ngid)
                group.NGName = name.left(20);
    return result;
}

TStoreResult TNodeStore::Save(TZEPNode& node, const TZEPNode& before, bool download, TOperatorMessages* messages)
{
    const QString number = node.NodeNumber;
    const QString select = QStringLiteral("SELECT NodeNumber, NodeName, NGID, Deleted, ")
        + OptionColumns(QString()) + QStringLiteral(" FROM Node WHERE NodeNumber = ?");
    TUnitOfWork work(FSession);
    work.Watch(QStringLiteral("Node"), select, {number});
    const TStoreResult result = work.Run([&](TMyDBConnector& db, QString& refusal) {
        // Values follow the column order of the UPDATE: name, group, deleted, options 1 to 32, the
        // two versions, then the node number for the WHERE.
        QVariantList values{node.NodeName, int(node.NGID), node.Deleted};
        for (int k = 1; k <= 32; ++k)
            values << int(node.Option(k));
        values << node.HardwareVersion << node.SoftwareVersion << number;
        if (db.Execute(QStringLiteral("UPDATE Node SET NodeName = ?, NGID = ?, Deleted = ?, ")
                           + OptionColumns(QStringLiteral(" = ?"))
                           + QStringLiteral(", HardwareVersion = ?, SoftwareVersion = ? WHERE NodeNumber = ?"),
                       values))
            return true;
        // Removed meanwhile (at another workstation, or by hand): the UPDATE found no row.
        if (Gone(db, select, {number}))
            refusal = TrFormat("Node \"%s\" (%s) no longer exists.", {before.NodeName, number});
        return false;
    });
    if (!result) {
        // On failure the caller's record is reset to before, so it does not keep values that were
        // not stored.
        node = before;
        return result;
    }
    if (download) {
        TZEPServer* server = FSession.Controller();
        // Without a controller, SendNodeOptions is handed a null link.
        SendNodeOptions(server ? server->Link() : nullptr, node, messages);
    }
    return result;
}
