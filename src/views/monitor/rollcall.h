#pragma once
#include "store/storeresult.h"

#include <QDateTime>
#include <QString>

#include <vector>

class QPrinter;
class QWidget;
class TWorkstation;

// The roll call on fire: everyone the attendance list holds as inside (badged in at an
// attendance node and not out), by department, printed for the assembly point.

struct TRollCallRow {
    QString Department;
    QString Name; // the card number when the card holder has no name
    QString CardNumber;
    QDateTime LastSeen;
    QString Node; // the node's name, else its number
};

// Everyone inside, by department and then by name; a failure says why the list cannot be read.
TStoreResult LoadRollCall(TWorkstation& workstation, std::vector<TRollCallRow>& rows);
// The roll call on a printer that is set up already (a PDF file in the tests).
void PrintRollCall(const std::vector<TRollCallRow>& rows, const QDateTime& at, QPrinter& printer);
// Reads the list, lets the operator choose the printer (the default one, or a PDF file) and
// prints it; the action log records it.
void RunRollCall(TWorkstation& workstation, QWidget* parent);
