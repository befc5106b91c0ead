#pragma once
#include <QString>

class QHeaderView;
class QWidget;

// Window placement and list column widths in the per-user settings store, under the
// window's name (its objectName unless given): Width, Height, Left, Top (the normal
// rectangle) and State (2 = maximised, 0 = anything else).

// A window without a stored key keeps its designed size and position. A window closed while
// minimised comes back normal; closed while maximised, maximised; either way over its last
// normal rectangle.
void RestoreWindowPlacement(QWidget* window, const QString& name = QString());
void SaveWindowPlacement(QWidget* window, const QString& name = QString());
// Starts following the normal rectangle of a child window (a view inside the frame), which the
// toolkit keeps only for top-level windows; RestoreWindowPlacement does this by itself.
void TrackNormalGeometry(QWidget* window);
// Widths of a list's columns under <window name>/<list name>/col<index>.
void RestoreColumnWidth(const QString& windowName, const QString& listName, QHeaderView* header, int column);
void SaveColumnWidth(const QString& windowName, const QString& listName, QHeaderView* header, int column);
