/*
 * Serves a two-level tree of node groups and their nodes to a Qt view, from a vector of group rows
 * that hold pointers to node records. An index's internal id encodes its level: 0 for a group row,
 * and the group's row plus 1 for a node row, so parent and Node find the group without a search.
 * Groups are only appended through AddGroup or dropped all at once by Clear. A drag records its
 * node row in FDragged, and a drop onto a group row asks OnDropNode before MoveNode moves the
 * pointer to the group's end.
 */
#include "nodetreemodel.h"

#include "common/translation.h"
#include "link/zepnode.h"
#include "link/zepserver.h"

#include <QMimeData>

namespace {
// The custom format carried by drags; only data in this format can be dropped.
const QString NodeMimeType = QStringLiteral("application/x-zep-node");
}

TNodeTreeModel::TNodeTreeModel(const TZEPServer* server, QObject* parent)
    : QAbstractItemModel(parent), FServer(server)
{
}

void TNodeTreeModel::Clear()
{
    // A reset, so views drop every index, including the persistent FDragged.
    beginResetModel();
    FGroups.clear();
    endResetModel();
}

void TNodeTreeModel::AddGroup(int ngid, std::vector<TZEPNode*> nodes)
{
    // Groups keep the order they are added in, and NGIDs are not checked for duplicates.
    const int row = int(FGroups.size());
    beginInsertRows({}, row, row);
    FGroups.push_back({ngid, std::move(nodes)});
    endInsertRows();
}

TZEPNode* TNodeTreeModel::Node(const QModelIndex& index) const
{
    if (!IsNode(index))
        return nullptr;
    // Internal id 3 means the node is in group row 2.
    return FGroups[index.internalId() - 1].Nodes[size_t(index.row())];
}

int TNodeTreeModel::GroupNGID(const QModelIndex& index) const
{
    // Any index other than a group row reads as ungrouped, node rows included.
    return IsGroup(index) ? FGroups[size_t(index.row())].NGID : UngroupedNGID;
}

QString TNodeTreeModel::GroupName(const QModelIndex& index) const
{
    if (!IsGroup(index))
        return {};
    const int ngid = FGroups[size_t(index.row())].NGID;
    if (ngid == UngroupedNGID)
        return Tr("Ungrouped nodes");
    if (ngid == DeletedNGID)
        return Tr("Deleted nodes");
    // A real NGID that is missing from the server's node groups, or a null server, gives an empty
    // name.
    if (FServer)
        for (const TNodeGroup& group : FServer->NodeGroups)
            if (group.NGID == ngid)
                return group.NGName;
    return {};
}

TNodeTreeModel::TGroupKind TNodeTreeModel::GroupKind(const QModelIndex& index) const
{
    const QString name = GroupName(index);
    if (name == Tr("Ungrouped nodes"))
        return TGroupKind::Ungrouped;
    if (name == Tr("Deleted nodes"))
        return TGroupKind::Deleted;
    return TGroupKind::Real;
}

QModelIndexList TNodeTreeModel::FindNodes(const QString& nodeNumber) const
{
    // Scans every group, so a number that appears in several rows yields one index per row.
    QModelIndexList found;
    for (size_t g = 0; g < FGroups.size(); ++g)
        for (size_t n = 0; n < FGroups[g].Nodes.size(); ++n)
            if (FGroups[g].Nodes[n]->NodeNumber == nodeNumber)
                found << createIndex(int(n), 0, quintptr(g + 1));
    return found;
}

QModelIndex TNodeTreeModel::MoveNode(const QModelIndex& node, const QModelIndex& group)
{
    if (!IsNode(node) || !IsGroup(group))
        return node;
    const size_t from = node.internalId() - 1;
    const size_t to = size_t(group.row());
    const int row = node.row();
    const QModelIndex fromParent = node.parent();
    const QModelIndex toParent = index(group.row(), 0);
    std::vector<TZEPNode*>& source = FGroups[from].Nodes;
    // beginMoveRows refuses a move within one parent to the row's own position. The destination
    // would be size, which is row + 1 here, so the last child returns early without signals.
    if (from == to && row == int(source.size()) - 1)
        return node.sibling(row, 0); // already the last child
    // Destination counts rows before the removal, so the group's current size places the row at
    // its end; within one group Qt accounts for the removed row.
    const int destination = int(FGroups[to].Nodes.size());
    beginMoveRows(fromParent, row, row, toParent, destination);
    TZEPNode* moved = source[size_t(row)];
    source.erase(source.begin() + row);
    FGroups[to].Nodes.push_back(moved);
    endMoveRows();
    // After push_back the node is the target group's last row, with internal id to + 1.
    return createIndex(int(FGroups[to].Nodes.size()) - 1, 0, quintptr(to + 1));
}

QModelIndex TNodeTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    // Rows and columns are range-checked, so the view gets an invalid index past the end.
    if (column < 0 || column >= ColumnCount || row < 0)
        return {};
    if (!parent.isValid())
        return row < int(FGroups.size()) ? createIndex(row, column, quintptr(0)) : QModelIndex();
    // Only column 0 of a group row has children, as Qt tree views expect.
    if (IsGroup(parent) && parent.column() == 0 && row < int(FGroups[size_t(parent.row())].Nodes.size()))
        return createIndex(row, column, quintptr(parent.row() + 1));
    return {};
}

QModelIndex TNodeTreeModel::parent(const QModelIndex& child) const
{
    if (!IsNode(child))
        return {};
    // The parent is column 0 of group row internalId - 1.
    return createIndex(int(child.internalId() - 1), 0, quintptr(0));
}

int TNodeTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(FGroups.size());
    if (IsGroup(parent) && parent.column() == 0)
        return int(FGroups[size_t(parent.row())].Nodes.size());
    return 0;
}

int TNodeTreeModel::columnCount(const QModelIndex&) const
{
    return ColumnCount;
}

QVariant TNodeTreeModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    if (IsGroup(index))
        return index.column() == ColName ? GroupName(index) : QString();
    const TZEPNode* node = Node(index);
    if (index.column() == ColName)
        return node->NodeName;
    // The type column shows the model name, a dot and the software version, so software 12 ends in
    // ".12".
    return NodeModelName(node->HardwareVersion) + QLatin1Char('.') + QString::number(node->SoftwareVersion);
}

QVariant TNodeTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == ColName ? Tr("Group / Node") : Tr("Node type");
}

Qt::ItemFlags TNodeTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Group rows take drops and node rows can be dragged, never the other way round.
    return IsGroup(index) ? flags | Qt::ItemIsDropEnabled : flags | Qt::ItemIsDragEnabled;
}

QStringList TNodeTreeModel::mimeTypes() const
{
    return {NodeMimeType};
}

QMimeData* TNodeTreeModel::mimeData(const QModelIndexList& indexes) const
{
    // mimeData is const but remembers the dragged row, hence the mutable member. Only the first
    // node row of the selection is used, taken at column 0.
    FDragged = QPersistentModelIndex();
    for (const QModelIndex& index : indexes)
        if (IsNode(index)) {
            FDragged = index.sibling(index.row(), 0);
            break;
        }
    if (!FDragged.isValid())
        return nullptr;
    auto* data = new QMimeData;
    // The payload is the node number in UTF-8; the drop itself moves the row that FDragged names.
    data->setData(NodeMimeType, Node(FDragged)->NodeNumber.toUtf8());
    return data;
}

bool TNodeTreeModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                     const QModelIndex& parent) const
{
    return data && data->hasFormat(NodeMimeType) && action == Qt::MoveAction && row == -1 && column == -1 &&
           IsGroup(parent) && IsNode(FDragged);
}

bool TNodeTreeModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    const QModelIndex node = FDragged;
    // Column 0, so a drop on the group's type cell still names the group row.
    const QModelIndex group = parent.sibling(parent.row(), 0);
    // Cleared whatever OnDropNode answers, so each drag allows at most one drop.
    FDragged = QPersistentModelIndex();
    if (OnDropNode && !OnDropNode(node, group))
        return false;
    // MoveNode checks its arguments again; its returned index is not used here.
    MoveNode(node, group);
    return true;
}
