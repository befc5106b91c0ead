/*
 * Helpers for flat QTreeWidget lists: they map between top-level row indices and the selection,
 * and hook a context menu to the list.
 */
#include "treelist.h"

#include <QMenu>
#include <QTreeWidget>

int SelectedRow(const QTreeWidget* list)
{
    const QList<QTreeWidgetItem*> items = list->selectedItems();
    return items.size() == 1 ? list->indexOfTopLevelItem(items.first()) : -1;
}

void SelectRow(QTreeWidget* list, int row)
{
    list->clearSelection();
    if (QTreeWidgetItem* item = list->topLevelItem(row))
        list->setCurrentItem(item);
}

void AttachPopupMenu(QTreeWidget* list, QMenu* menu)
{
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(list, &QWidget::customContextMenuRequested, menu, [list, menu](const QPoint& at) {
        if (QTreeWidgetItem* item = list->itemAt(at))
            list->setCurrentItem(item);
        // customContextMenuRequested reports the point in viewport coordinates, so the viewport
        // maps it to the screen for popup.
        menu->popup(list->viewport()->mapToGlobal(at));
    });
}
