#pragma once
#include <QString>

class QWidget;

// Lets the operator choose the file an export writes; every export of the program asks here.
// The file dialog adds the suffix (without a dot, "xls") to a name typed without one. When the
// final name is a file that exists, the operator is asked before it is replaced; No offers the
// file dialog again. Empty when the operator cancels.
QString ChooseExportFile(QWidget* parent, const QString& caption, const QString& filter, const QString& suffix);
