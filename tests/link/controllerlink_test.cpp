// A connection profile chooses the kind of link and what it looks for.
#include "common/zepprofile.h"
#include "link/controllerlink.h"
#include "link/tcpcon.h"
#include "link/usbcon.h"

#include <gtest/gtest.h>

namespace {

TEST(ControllerLinkTest, TheProfileChoosesTheLink)
{
    TZEPProfile profile("/nonexistent/site.ini");
    profile.Device = 12;
    auto usb = CreateControllerLink(profile, nullptr);
    auto* usbCon = qobject_cast<TUSBCon*>(usb.get());
    ASSERT_NE(usbCon, nullptr);
    EXPECT_EQ(usbCon->MatchProduct, "ZEP12");
    EXPECT_EQ(usbCon->MatchProductId, 2);
    EXPECT_EQ(usbCon->MatchManufacturer, "Larkspur Electronica");

    profile.LinkType = "tcp";
    profile.LinkHost = "127.0.0.1";
    profile.LinkPort = 1; // nothing listens: the link keeps trying without failing
    auto tcp = CreateControllerLink(profile, nullptr);
    ASSERT_NE(qobject_cast<TTCPCon*>(tcp.get()), nullptr);
    StartControllerLink(*tcp);
    EXPECT_FALSE(tcp->IsConnected());
    EXPECT_FALSE(tcp->SendPacket({0x40}));
}

} // namespace
