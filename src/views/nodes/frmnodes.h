#pragma once
#include "nodeoptionpage.h"
#include "nodetreemodel.h"

#include "ui/dialogmessages.h"

#include <QTimer>
#include <QWidget>

#include <array>
#include <memory>
#include <vector>

namespace Ui {
class TfrmNodes;
}
class QItemSelection;
class TViewHost;
class TWorkstation;

// The installation's nodes by node group: moving nodes between groups and into "Deleted nodes"
// by drag and drop, renaming node groups, the live door commands, and the option page of the
// selected node's type.
class TfrmNodes : public QWidget {
    Q_OBJECT
public:
    TfrmNodes(TWorkstation& workstation, TViewHost& host, QWidget* parent = nullptr);
    ~TfrmNodes() override;

    // Selects the row of the node of that number and scrolls it to the middle of the tree; an
    // empty or unknown number selects nothing.
    void SelectNodeByNumber(const QString& nodeNumber);

    TNodeTreeModel* Model() const { return FModel; }
    TNodeOptionPage* Page(TNodePageKind kind) const { return FPages[size_t(kind)]; }
    // The selected row when exactly one row is selected, else an invalid index.
    QModelIndex SelectedRow() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildTree();
    TNodePageLists LoadPageLists();
    void SelectionChanged(const QItemSelection& selected);
    void NodeStatusTimerTimer();
    void cmdSaveGroupClick();
    void SavePage(TNodeOptionPage* page);
    bool DropNode(const QModelIndex& node, const QModelIndex& group);
    // Writes the changed record to the database and, when asked, downloads its options. When
    // the database does not take it the operator is told, the record gets back its values from
    // before and nothing is downloaded.
    bool StoreNode(TZEPNode& node, const TZEPNode& before, bool download);
    TZEPNode* SelectedNode() const;
    void OpenNode();
    void ContinuousOpenNode();
    void ResetContinuousOpenNode();

    std::unique_ptr<Ui::TfrmNodes> ui;
    TWorkstation& FWorkstation;
    TNodeTreeModel* FModel;
    std::array<TNodeOptionPage*, 4> FPages{};
    QTimer* FNodeStatusTimer;
    TDialogMessages FMessages;
};
