/*
 * Shared helpers of the card holder views. They register the card holders list, wire the live
 * mutation list's double click to OpenCardHolder, show store results, name access groups and free
 * fields, ask the controller about a card, reach the photograph files through the card holders'
 * store, and restore or save the MDI placement of a view. Several helpers look only at a view's
 * parent and do nothing unless that parent is a QMdiSubWindow.
 */
#include "cardholderviews.h"

#include "frmcardholder.h"
#include "frmcardholders.h"

#include "workstation/workstation.h"
#include "common/functionlib.h"
#include "common/inifile.h"
#include "common/programfolder.h"
#include "common/translation.h"
#include "store/sitestore.h"
#include "link/linkinput.h"
#include "link/zepconnector.h"
#include "link/zepserver.h"
#include "ui/dialogservice.h"
#include "ui/viewhost.h"
#include "ui/windowplacement.h"
#include "views/monitor/frmmutations.h"

#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>

void InstallCardHolderViews(TWorkstation& workstation, TViewHost& host)
{
    // workstation and host are captured by reference, so both must outlive the host's registered
    // views and the live list's handler.
    host.RegisterView(QStringLiteral("cmdCardHolders"), TfrmCardHolders::staticMetaObject,
                      [&workstation, &host]() -> QWidget* { return new TfrmCardHolders(workstation, host); });
    if (auto* live = qobject_cast<TfrmMutations*>(host.FindView(TfrmMutations::staticMetaObject, false)))
        live->OpenCardHolder = [&workstation, &host](const QString& card) { OpenCardHolder(workstation, host, card); };
}

void OpenCardHolder(TWorkstation& workstation, TViewHost& host, const QString& card)
{
    TCardHolderStore& store = workstation.Store().CardHolders();
    TCardHolder holder;
    bool readable = false;
    // readable tells a card that is absent from a database that could not be read; only the first
    // case offers to add it.
    if (!store.Find(card, holder, &readable)) {
        // Only a real card number can be added (a fire message in the live list has none), and
        // only to a database that answers.
        if (!readable || !IsCardNumber(card))
            return;
        if (!AskYesNo(host.DialogParent(), Tr("Card not found in local database, would you like to add this card?")))
            return;
        if (!ShowSaveResult(host.DialogParent(), store.AddCard(card), Tr("Got an error while adding the card to the database!")))
            return;
    }
    auto* editor = new TfrmCardHolder(workstation, host);
    QPointer<TfrmCardHolder> alive(editor);
    // The editor stays disabled until the card is loaded, so the operator cannot type into a form
    // that is about to be overwritten.
    editor->setEnabled(false);
    host.AddChildView(editor);
    Delay(200);
    // The wait lets events run; if the editor was destroyed meanwhile the QPointer is null and
    // loading would touch a deleted widget.
    if (!alive) // closed while waiting
        return;
    editor->LoadCardHolder(card);
    editor->setEnabled(true);
}

bool ShowSaveResult(QWidget* parent, const TStoreResult& result, const QString& failure)
{
    if (result)
        return true;
    if (result.IsRefusal())
        ShowWarning(parent, result.Reason());
    else
        ShowError(parent, failure + QLatin1Char('\n') + result.Reason());
    return false;
}

QString AccessGroupName(const TZEPServer* server, int agid)
{
    // agid counts from 1: with two groups, agid 2 yields the second name and agid 3 yields "3".
    if (server && agid >= 1 && agid <= server->AccessGroups.size())
        return server->AccessGroups.at(agid - 1).AGName;
    return QString::number(agid);
}

QString CustomFieldCaption(int n)
{
    return TIniFile(ProgramSettingsFile())
        .ReadString(QStringLiteral("settings"), QStringLiteral("custom%1").arg(n), QStringLiteral("Custom %1").arg(n));
}

bool IsCardNumber(const QString& text)
{
    return TCardHolderStore::IsCardNumber(text);
}

bool SendCardStatusRequest(TWorkstation& workstation, const QString& card)
{
    TZEPConnector* link = workstation.Link();
    std::array<uint8_t, 4> bytes{};
    QString error;
    // bytes stays zero unless the conversion succeeds; the checks short-circuit, so an unconnected
    // link or a malformed number sends nothing.
    if (!link || !link->IsConnected() || !IsCardNumber(card) || !CardNumberToBytes(card, bytes, error))
        return false;
    // The command byte is followed by the card's four bytes in the order CardNumberToBytes gives
    // them and three zero bytes.
    return link->SendPacket({0x48, bytes[0], bytes[1], bytes[2], bytes[3], 0, 0, 0});
}

QString CardHolderImageFile(TWorkstation& workstation, const QString& card)
{
    return workstation.Store().CardHolders().PhotographFile(card);
}

QString FindCardHolderImage(TWorkstation& workstation, const QString& card)
{
    return workstation.Store().CardHolders().FindPhotograph(card);
}

void SetHeaderFont(QLabel* header)
{
    QFont font = header->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + 3);
    header->setFont(font);
}

void RestoreViewPlacementOnce(QWidget* view, const QString& name)
{
    if (view->property("zepPlaced").toBool())
        return;
    // The property is set before restoring, so every later show of the same view skips this, even
    // when the view has no MDI window.
    view->setProperty("zepPlaced", true);
    if (auto* window = qobject_cast<QMdiSubWindow*>(view->parentWidget()))
        RestoreWindowPlacement(window, name);
}

void SaveViewPlacement(QWidget* view, const QString& name)
{
    if (auto* window = qobject_cast<QMdiSubWindow*>(view->parentWidget()))
        SaveWindowPlacement(window, name);
}
