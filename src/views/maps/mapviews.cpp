/*
 * Connects the map features to the host: the frame's map list menu, the map manager command and
 * the tracker view. The handlers keep references to workstation and host, so both must outlive the
 * menu and the registered commands.
 */
#include "mapviews.h"

#include "frmmapmanage.h"
#include "frmmaps.h"

#include "common/usersettings.h"
#include "ui/dialogservice.h"
#include "ui/viewhost.h"
#include "views/monitor/frmmuttracker.h"

#include <QAction>
#include <QMenu>

void InstallMapViews(TWorkstation& workstation, TViewHost& host)
{
    // The frame fills the list of maps each time the menu opens; every item carries its MapID.
    if (QWidget* frame = host.DialogParent())
        if (auto* maps = frame->findChild<QMenu*>(QStringLiteral("mnuMapsOpen")))
            QObject::connect(maps, &QMenu::triggered, maps, [&workstation, &host](QAction* item) {
                bool ok = false;
                // Menu items without integer data are ignored.
                const int mapId = item->data().toInt(&ok);
                if (ok)
                    OpenMapView(workstation, host, mapId);
            });

    host.RegisterCommand(QStringLiteral("mnuMapsEdit"), [&workstation, &host] {
        // The manager dialog lives on the stack and runs modally, and it is gone once Exec
        // returns.
        TfrmMapManage dialog(workstation, host.DialogParent());
        Dialogs().Exec(dialog);
    });
    host.RegisterView(QStringLiteral("mnuWindowShowTracker"), TfrmMutTracker::staticMetaObject,
                      [&workstation, &host]() -> QWidget* { return new TfrmMutTracker(workstation, host); });
    // The tracker opens at startup only when the saved setting is true; the default is false.
    if (ReadRegBool(QString(), QStringLiteral("ShowTrackerWindow"), false))
        OpenView<TfrmMutTracker>(workstation, host);
}
