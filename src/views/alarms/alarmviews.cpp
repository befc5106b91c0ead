/*
 * Registers the Alarms view under the Window menu's alarms command; a factory capturing the
 * workstation and host creates it on demand.
 */
#include "alarmviews.h"

#include "frmalarms.h"

#include "ui/viewhost.h"

void InstallAlarmViews(TWorkstation& workstation, TViewHost& host)
{
    host.RegisterView(QStringLiteral("mnuWindowAlarms"), TfrmAlarms::staticMetaObject,
                      [&workstation, &host]() -> QWidget* { return new TfrmAlarms(workstation, host); });
}
