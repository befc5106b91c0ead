#pragma once
#include <QAbstractItemModel>

#include <functional>
#include <vector>

struct TZEPNode;
class TZEPServer;

// The rows of the nodes view: node groups, each with its nodes. Node rows point at the records
// of the program-wide node list, so what the view changes there the rest of the program sees at
// once; group rows name the controller model's node groups by NGID, followed by the two groups
// the view makes itself ("Ungrouped nodes", NGID 0, and "Deleted nodes", NGID -1).
//
// A node row can be dragged onto a group row (not between rows); OnDropNode decides whether the
// move takes place, and the row then becomes the group's last child.
class TNodeTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum { ColName, ColType, ColumnCount };
    static constexpr int UngroupedNGID = 0;
    static constexpr int DeletedNGID = -1;
    // How a group row behaves. The two made groups are known by their (translated) names, so a
    // real group named like one of them behaves as that group.
    enum class TGroupKind { Real, Ungrouped, Deleted };

    explicit TNodeTreeModel(const TZEPServer* server, QObject* parent = nullptr);

    void Clear();
    void AddGroup(int ngid, std::vector<TZEPNode*> nodes);

    bool IsGroup(const QModelIndex& index) const { return index.isValid() && index.internalId() == 0; }
    bool IsNode(const QModelIndex& index) const { return index.isValid() && index.internalId() != 0; }
    // The node of a node row; null for any other index.
    TZEPNode* Node(const QModelIndex& index) const;
    int GroupNGID(const QModelIndex& index) const;
    QString GroupName(const QModelIndex& index) const;
    TGroupKind GroupKind(const QModelIndex& index) const;
    // Column 0 of the rows showing nodes of that number, in tree order.
    QModelIndexList FindNodes(const QString& nodeNumber) const;
    // Moves a node row to the end of a group; returns its new index.
    QModelIndex MoveNode(const QModelIndex& node, const QModelIndex& group);

    // Asked on a drop of a node row onto a group row; false cancels the move.
    std::function<bool(const QModelIndex& node, const QModelIndex& group)> OnDropNode;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    // Only onto a group row (row and column -1, as the view passes a drop on an item), and only
    // with a node row being dragged.
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent) override;

private:
    struct TGroupRow {
        int NGID;
        std::vector<TZEPNode*> Nodes;
    };
    std::vector<TGroupRow> FGroups;
    const TZEPServer* FServer;
    mutable QPersistentModelIndex FDragged; // the node row of the running drag
};
