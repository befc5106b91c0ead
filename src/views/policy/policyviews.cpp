/*
 * Registers the access group and time profile views with the host and does the saving that both
 * views share. Each view registers only under its own right. SavePolicy picks the store call for
 * the kind it is given, and then gives the operator exactly one outcome message.
 */
#include "policyviews.h"

#include "frmaccessgroups.h"
#include "frmtimeprofiles.h"

#include "views/cardholders/cardholderviews.h"

#include "workstation/workstation.h"
#include "common/translation.h"
#include "link/zepconnector.h"
#include "store/sitestore.h"
#include "ui/dialogservice.h"
#include "ui/viewhost.h"

void InstallPolicyViews(TWorkstation& workstation, TViewHost& host)
{
    // The factories keep references to workstation and host, so both have to outlive every view
    // these factories create.
    const unsigned rights = workstation.Rights();
    if (rights & RightAccessGroups)
        host.RegisterView(QStringLiteral("cmdAccessGroups"), TfrmAccessGroups::staticMetaObject,
                          [&workstation, &host]() -> QWidget* { return new TfrmAccessGroups(workstation, host); });
    if (rights & RightTimeProfiles)
        host.RegisterView(QStringLiteral("cmdTimeProfiles"), TfrmTimeProfiles::staticMetaObject,
                          [&workstation, &host]() -> QWidget* { return new TfrmTimeProfiles(workstation, host); });
}

void SavePolicy(TWorkstation& workstation, QWidget* parent, TPolicyKind kind)
{
    // Without a controller model there is nothing to save, and the operator is told nothing.
    if (!workstation.ZEPServer())
        return;
    const bool groups = kind == TPolicyKind::AccessGroups;
    // A missing or closed link only triggers a warning. The database save below still runs.
    if (!workstation.Link() || !workstation.Link()->IsConnected())
        ShowWarning(parent, groups ? Tr("There is no connection with the ZEP server, groups are only saved into the database!")
                                   : Tr("There is no connection with the ZEP server, profiles are only saved into the database!"));
    TSiteStore& store = workstation.Store();
    TPolicySaveResult result;
    switch (kind) {
    // The switch covers every TPolicyKind, so result is always set by one of these calls.
    case TPolicyKind::AccessGroups: result = store.AccessGroups().Save(); break;
    case TPolicyKind::AccessProfiles: result = store.TimeProfiles().SaveAccessProfiles(); break;
    case TPolicyKind::OpenProfiles: result = store.TimeProfiles().SaveOpenProfiles(); break;
    }
    // A save the database did not take is no success, and neither is one the controller was not sent.
    if (!result.Stored) {
        ShowError(parent, groups ? TrFormat("The access groups were not saved to the database: %s", {result.Stored.Reason()})
                                 : TrFormat("The profiles were not saved to the database: %s", {result.Stored.Reason()}));
        return;
    }
    // NotSent holds the reason text when the upload did not go out. An empty text means the
    // controller got everything.
    if (!result.NotSent.isEmpty()) {
        ShowError(parent, groups ? TrFormat("The access groups were saved to the database but not sent to the controller: %s",
                                            {result.NotSent})
                                 : TrFormat("The profiles were saved to the database but not sent to the controller: %s",
                                            {result.NotSent}));
        return;
    }
    // The success message is reached only when the database stored the data and nothing was left
    // unsent.
    switch (kind) {
    case TPolicyKind::AccessGroups: ShowInformation(parent, Tr("Saved all access groups")); break;
    case TPolicyKind::AccessProfiles: ShowInformation(parent, Tr("Saved all access profiles")); break;
    case TPolicyKind::OpenProfiles: ShowInformation(parent, Tr("Saved all timed open profiles")); break;
    }
}
