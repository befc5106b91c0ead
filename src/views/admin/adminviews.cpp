/*
 * Registers the administration views and the options command with the host. Each factory captures
 * the workstation and the host by reference, so both must outlive the host's actions. The audit
 * trail is registered only when the operator's rights include RightSecurity when this runs;
 * otherwise this code leaves its menu item unregistered.
 */
#include "adminviews.h"

#include "views/security/frmaudittrail.h"
#include "frmdepartments.h"
#include "views/security/frmoptions.h"
#include "views/security/frmsecurity.h"
#include "frmstatusandservice.h"

#include "store/sitestore.h"
#include "workstation/workstation.h"
#include "ui/viewhost.h"

void InstallAdminViews(TWorkstation& workstation, TViewHost& host)
{
    host.RegisterView(QStringLiteral("cmdDepartments"), TfrmDepartments::staticMetaObject,
                      [&workstation, &host]() -> QWidget* { return new TfrmDepartments(workstation, host); });
    host.RegisterView(QStringLiteral("cmdStatusAndService"), TfrmStatusAndService::staticMetaObject,
                      [&workstation, &host]() -> QWidget* { return new TfrmStatusAndService(workstation, host); });
    // The options dialog is made once, at the end of the start-up, and shown again each time.
    auto* options = new TfrmOptions(host.DialogParent(), &workstation.Store().Options());
    host.RegisterCommand(QStringLiteral("mnuFileOptions"), [options] { options->ShowModal(); });
    host.RegisterView(QStringLiteral("cmdSecurity"), TfrmSecurity::staticMetaObject,
                      [&workstation, &host]() -> QWidget* { return new TfrmSecurity(workstation, host); });
    // Who changed what: for the operators who manage the operators.
    if (workstation.Rights() & RightSecurity)
        host.RegisterView(QStringLiteral("mnuFileAuditTrail"), TfrmAuditTrail::staticMetaObject,
                          [&workstation, &host]() -> QWidget* { return new TfrmAuditTrail(workstation, host); });
}
