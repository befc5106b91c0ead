#pragma once
#include "storeresult.h"

#include <QString>
#include <QVariantList>

#include <vector>

class TOperatorMessages;
class TStoreSession;
struct TZEPNode;

// The nodes and the node groups. A node is a record of the workstation's node list: the reads
// hand out pointers into it (a node the list does not know yet is added to it), and a save
// writes the record as the views changed it, then downloads its options when asked.
class TNodeStore {
public:
    explicit TNodeStore(TStoreSession& session) : FSession(session) {}

    // The nodes of a node group (0: of none) that are not deleted.
    std::vector<TZEPNode*> InGroup(int ngid);
    // The deleted nodes.
    std::vector<TZEPNode*> Deleted();
    // The nodes that are not deleted, by name.
    std::vector<TZEPNode*> ByName();

    // Renames a node group: the name as typed in the database, its first 20 characters in the
    // controller model.
    TStoreResult RenameGroup(int ngid, const QString& name);
    // Writes the node's record: name, group, deleted mark, the 32 option bytes and the versions.
    // When that is done and download is set, the options go to the controller (a node number
    // that is not hexadecimal is told through messages and sends nothing). When it is not done
    // the record gets back its values of before and nothing is sent.
    TStoreResult Save(TZEPNode& node, const TZEPNode& before, bool download, TOperatorMessages* messages);

private:
    std::vector<TZEPNode*> Read(const QString& condition, const QVariantList& values);

    TStoreSession& FSession;
};
