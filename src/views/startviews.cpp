/*
 * Opens the live mutation list as a host child view, lets every group of views install itself,
 * then fills the list and hands it to the workstation to finish start-up.
 */
#include "startviews.h"

#include "store/sitestore.h"
#include "workstation/workstation.h"
#include "ui/viewhost.h"
#include "views/admin/adminviews.h"
#include "views/alarms/alarmviews.h"
#include "views/cardholders/cardholderviews.h"
#include "views/nodes/nodeviews.h"
#include "views/policy/policyviews.h"
#include "views/backup/backupcommands.h"
#include "views/maps/mapviews.h"
#include "views/monitor/frmmutations.h"
#include "views/monitor/monitorviews.h"

#include <QMdiSubWindow>

TfrmMutations* StartViews(TWorkstation& workstation, TViewHost& host, QProgressBar* progress)
{
    auto* live = new TfrmMutations(&workstation.NodeList(), &workstation.TextTables(), workstation.MaxMutations());
    live->AttachTo(host.AddChildView(live));

    // One line per group of views.
    InstallCardHolderViews(workstation, host);
    InstallNodeViews(workstation, host);
    InstallPolicyViews(workstation, host);
    InstallAdminViews(workstation, host);
    InstallMonitorViews(workstation, host);
    InstallMapViews(workstation, host);
    InstallBackupCommands(workstation, host);
    InstallAlarmViews(workstation, host);

    // The loader fetches at most the list's own MaxMutations newest rows; progress is passed
    // through and may be null.
    live->LoadInitial([&workstation, live] { return workstation.Store().Reports().NewestMutations(live->MaxMutations()); }, progress);
    // Called only after the initial load, so the dispatcher treats events as live only once the
    // list is filled.
    workstation.CompleteStartup(live);
    return live;
}
