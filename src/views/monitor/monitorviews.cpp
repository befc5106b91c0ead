/*
 * Registers the monitor toolbar entries with the view host and builds the two status panels that
 * the report views share.
 */
#include "monitorviews.h"

#include "frmattendance.h"
#include "frmmutations.h"
#include "frmmutationsmanage.h"
#include "frmtimeattendance.h"
#include "rollcall.h"

#include "ui/viewhost.h"

#include <QLabel>
#include <QStatusBar>

void InstallMonitorViews(TWorkstation& workstation, TViewHost& host)
{
    // Each view is registered with its meta-object and a factory. The factories capture
    // workstation and host by reference, so both must outlive the registrations.
    host.RegisterView(QStringLiteral("cmdAttendance"), TfrmAttendance::staticMetaObject,
                      [&workstation, &host]() -> QWidget* { return new TfrmAttendance(workstation, host); });
    host.RegisterView(QStringLiteral("cmdTimeAttendance"), TfrmTimeAttendance::staticMetaObject,
                      [&workstation, &host]() -> QWidget* { return new TfrmTimeAttendance(workstation, host); });
    // Whoever is logged in may print the roll call when the fire alarm goes.
    host.RegisterCommand(QStringLiteral("cmdRollCall"), [&workstation, &host] { RunRollCall(workstation, host.DialogParent()); });
    // If no live mutation list is found, no ManageMutations hook is set.
    if (auto* live = qobject_cast<TfrmMutations*>(host.FindView(TfrmMutations::staticMetaObject, false)))
        live->ManageMutations = [&workstation, &host] { OpenView<TfrmMutationsManage>(workstation, host); };
}

void AddStatusPanels(QStatusBar* bar, QLabel* (&panels)[2])
{
    // Panel i is added with stretch i, so panel 1 takes the spare width and panel 0 keeps its
    // natural size.
    for (int i = 0; i < 2; ++i) {
        panels[i] = new QLabel(bar);
        panels[i]->setObjectName(QStringLiteral("pnlStatus%1").arg(i));
        bar->addWidget(panels[i], i);
    }
}
