#pragma once
#include "store/departmentstore.h"
#include "store/storeresult.h"

#include <QString>
#include <QStringList>
#include <QVector>

class QWidget;
class TViewHost;
class TWorkstation;
class TZEPServer;

// Registers the card holders list with the toolbar and lets the live mutation list open card
// holders. Call it once the live list is open; called earlier, the toolbar works and the live
// list's double click stays unwired.
void InstallCardHolderViews(TWorkstation& workstation, TViewHost& host);

// The one way any view opens a card holder: an editor for a card that is in the database, or,
// after asking, the card added first (a deleted row of that number is replaced).
void OpenCardHolder(TWorkstation& workstation, TViewHost& host, const QString& card);

// Tells the operator why a change was not made: a refusal as a warning with its reason, a
// failure as an error (the failure text, then the engine's message). True when it was made.
bool ShowSaveResult(QWidget* parent, const TStoreResult& result, const QString& failure);

// The name of the AGID-th access group of the controller model, or the AGID in decimal when
// it lies outside the list.
QString AccessGroupName(const TZEPServer* server, int agid);
// Asks the controller whether it knows the card (nothing is sent while it is not connected or
// when the number is not eight hexadecimal digits); false when nothing was sent.
bool SendCardStatusRequest(TWorkstation& workstation, const QString& card);
// The operator's name of free field n (1 to 8) of a card holder: the setting custom<n>, else "Custom <n>".
QString CustomFieldCaption(int n);
// True for exactly eight hexadecimal digits.
bool IsCardNumber(const QString& text);
// The card holder's photograph file and the stored photograph of the card (empty when there is
// none), as the card holders' store keeps them.
QString CardHolderImageFile(TWorkstation& workstation, const QString& card);
QString FindCardHolderImage(TWorkstation& workstation, const QString& card);

class QLabel;
// The header line of a view: bold and a little larger.
void SetHeaderFont(QLabel* header);
// Placement of a view's child window under the given name: restored the first time the view is
// shown (the child window exists only then), saved when it closes.
void RestoreViewPlacementOnce(QWidget* view, const QString& name);
void SaveViewPlacement(QWidget* view, const QString& name);
