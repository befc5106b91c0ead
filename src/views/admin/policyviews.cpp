/*
 * Registers the access-group and time-profile views for operators whose rights include them. It
 * also saves one kind of access policy, to the database whenever there is a server and to the
 * controller when the link is up. The result reported is taken from the database save alone.
 */
#include "policyviews.h"

#include "frmaccessgroups.h"
#include "frmtimeprofiles.h"

#include "app/workstation.h"
#include "common/translation.h"
#include "link/zepconnector.h"
#include "link/zepserver.h"
#include "ui/dialogservice.h"
#include "ui/viewhost.h"

void InstallPolicyViews(TWorkstation& workstation, TViewHost& host)
{
    // Each right bit is tested on its own, so an operator may get one view, both or neither. The
    // factories capture the workstation and the host by reference, so both must outlive the
    // registrations.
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
    TZEPServer* server = workstation.ZEPServer();
    // Without a server nothing is saved, not even to the database, and no message is shown.
    if (!server)
        return;
    const bool connected = workstation.Link() && workstation.Link()->IsConnected();
    const bool groups = kind == TPolicyKind::AccessGroups;
    // The warning comes before the save, and the save then still goes to the database.
    if (!connected)
        ShowWarning(parent, groups ? Tr("There is no connection with the ZEP server, groups are only saved into the database!")
                                   : Tr("There is no connection with the ZEP server, profiles are only saved into the database!"));
    QString error;
    bool saved = false;
    switch (kind) {
    case TPolicyKind::AccessGroups:
        saved = server->SaveAccessGroupsToDatabase(&error);
        if (connected)
            server->UploadAccessGroups();
        break;
    case TPolicyKind::AccessProfiles:
        saved = server->SaveAccessProfilesToDatabase(&error);
        if (connected)
            server->UploadAccessProfiles();
        break;
    case TPolicyKind::OpenProfiles:
        saved = server->SaveOpenProfilesToDatabase(&error);
        if (connected)
            server->UploadOpenProfiles();
        break;
    }
    // A save the database did not take is no success, whatever reached the controller.
    if (!saved) {
        ShowError(parent, groups ? TrFormat("The access groups were not saved to the database: %s", {error})
                                 : TrFormat("The profiles were not saved to the database: %s", {error}));
        return;
    }
    switch (kind) {
    case TPolicyKind::AccessGroups: ShowInformation(parent, Tr("Saved all access groups")); break;
    case TPolicyKind::AccessProfiles: ShowInformation(parent, Tr("Saved all access profiles")); break;
    case TPolicyKind::OpenProfiles: ShowInformation(parent, Tr("Saved all timed open profiles")); break;
    }
}
