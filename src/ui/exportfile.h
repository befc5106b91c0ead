#pragma once
#include "common/exporttable.h"

#include <QString>

#include <functional>

class QAbstractButton;
class QWidget;

// Lets the operator choose the file an export writes; every export of the program asks here.
// The file dialog adds the suffix (without a dot, "xls") to a name typed without one. When the
// final name is a file that exists, the operator is asked before it is replaced; No offers the
// file dialog again. Empty when the operator cancels.
QString ChooseExportFile(QWidget* parent, const QString& caption, const QString& filter, const QString& suffix);

// An export as every view runs it: the button is disabled meanwhile, the operator chooses the
// file, write writes it (false with the reason), and a file that cannot be written is reported.
void RunExport(QWidget* parent, QAbstractButton* button, const QString& caption, const QString& filter, const QString& suffix,
               const std::function<bool(const QString& file, QString& error)>& write);

// The export of a table as every view runs it: the operator chooses a worksheet (".xls"), a
// workbook (".xlsx") or a CSV file (".csv"), and the table, asked for once the file is chosen, is
// written in that format.
void RunExport(QWidget* parent, QAbstractButton* button, const QString& caption, const std::function<TExportTable()>& table);
