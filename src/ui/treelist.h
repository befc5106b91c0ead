#pragma once

class QMenu;
class QTreeWidget;

// Flat lists of one level (a QTreeWidget without children) used as the design's tree lists.

// The row of the one selected item, or -1 when none or several are selected.
int SelectedRow(const QTreeWidget* list);
// Makes the row the selected and current one; -1 (or a row outside the list) selects none.
void SelectRow(QTreeWidget* list, int row);
// The list's context menu: a right click selects the row under it, then the menu opens.
void AttachPopupMenu(QTreeWidget* list, QMenu* menu);
