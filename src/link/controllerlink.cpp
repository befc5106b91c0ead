/*
 * Builds the controller link a profile asks for, TCP only when the link type is exactly "tcp" and
 * USB otherwise, and starts it.
 */
#include "controllerlink.h"

#include "tcpcon.h"
#include "usbcon.h"

#include "common/zepprofile.h"

std::unique_ptr<TZEPConnector> CreateControllerLink(const TZEPProfile& profile, TZEPDataLog* dataLog)
{
    if (profile.LinkType == QLatin1String("tcp"))
        return std::make_unique<TTCPCon>(profile.LinkHost, quint16(profile.LinkPort), dataLog);
    auto usb = std::make_unique<TUSBCon>(dataLog);
    usb->SetControllerCriteria(profile.Device);
    return usb;
}

void StartControllerLink(TZEPConnector& link)
{
    // Any other link class is left unstarted.
    if (auto* usb = qobject_cast<TUSBCon*>(&link))
        usb->Start();
    else if (auto* tcp = qobject_cast<TTCPCon*>(&link))
        tcp->Start();
}
