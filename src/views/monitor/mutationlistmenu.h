#pragma once
#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QTreeView;
class TMutationListModel;
struct TMutationRow;

// The popup menu and double click of a mutation list (the live list and the history): the card
// holder's properties for a row with a real card, the node's properties for a row with a node.
class TMutationListMenu : public QObject {
    Q_OBJECT
public:
    // properties and node are the view's own actions; the menu shows them in that order.
    TMutationListMenu(QTreeView* view, TMutationListModel* model, QAction* properties, QAction* node);

    std::function<void(const QString&)> OpenCardHolder;
    std::function<void(const QString&)> OpenNode;

    // The row selected when exactly one is, else null.
    const TMutationRow* SelectedRow() const;
    // The menu's items as they would show for the current selection.
    void Update();

private:
    void PropertiesClick();

    QTreeView* FView;
    TMutationListModel* FModel;
    QAction* FProperties;
    QAction* FNode;
    QMenu* FPopup;
};
