#include "adminviews.h"

#include "frmdepartments.h"
#include "frmoptions.h"
#include "frmsecurity.h"
#include "frmstatusandservice.h"

#include "ui/viewhost.h"

void InstallAdminViews(TWorkstation& workstation, TViewHost& host)
{
    host.RegisterView(QStringLiteral("cmdDepartments"), TfrmDepartments::staticMetaObject,
                      [&workstation, &host]() -> QWidget* { return new TfrmDepartments(workstation, host); });
    host.RegisterView(QStringLiteral("cmdStatusAndService"), TfrmStatusAndService::staticMetaObject,
                      [&workstation, &host]() -> QWidget* { return new TfrmStatusAndService(workstation, host); });
    // The options dialog is made once, at the end of the start-up, and shown again each time.
    auto* options = new TfrmOptions(host.DialogParent());
    host.RegisterCommand(QStringLiteral("mnuFileOptions"), [options] { options->Execute(); });
    host.RegisterView(QStringLiteral("cmdSecurity"), TfrmSecurity::staticMetaObject,
                      [&workstation, &host]() -> QWidget* { return new TfrmSecurity(workstation, host); });
}
