/*
 * Puts the nodes view into the view host. Its toolbar entry is registered only for an operator who
 * holds the nodes right. An open live mutation list gets a callback that opens the view at a node.
 */
#include "nodeviews.h"

#include "frmnodes.h"

#include "workstation/workstation.h"
#include "common/publictypes.h"
#include "ui/viewhost.h"
#include "views/monitor/frmmutations.h"

void InstallNodeViews(TWorkstation& workstation, TViewHost& host)
{
    // Without the right the button stays disabled as well as hidden.
    if (workstation.Rights() & RightNodes)
        host.RegisterView(QStringLiteral("cmdNodes"), TfrmNodes::staticMetaObject,
                          [&workstation, &host]() -> QWidget* { return new TfrmNodes(workstation, host); });
    // Only a live list that is open at this point gets OpenNode; a live list opened later does not
    // get it from here.
    if (auto* live = qobject_cast<TfrmMutations*>(host.FindView(TfrmMutations::staticMetaObject, false)))
        live->OpenNode = [&workstation, &host](const QString& node) { OpenNodeView(workstation, host, node); };
}

void OpenNodeView(TWorkstation& workstation, TViewHost& host, const QString& nodeNumber)
{
    // The row is selected on whatever view OpenView returns, whether it was already open or has
    // just been created.
    OpenView<TfrmNodes>(workstation, host)->SelectNodeByNumber(nodeNumber);
}
