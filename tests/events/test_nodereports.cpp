/*
 * Tests how node reports fed through the event fixture reach the views, the node list, the link
 * and the database, with one run per engine. A known node's report updates its fields and adds a
 * row. An unknown node is registered the first time and answered differently the next time. Each
 * report kind posts its view message only while its profile setting is on.
 */
#include "eventfixture.h"

using TNodeReportTest = TEventTest;

TEST_P(TNodeReportTest, KnownNodeIsUpdatedAndReported)
{
    AddNode("012c", "Back door");
    // With this flag on, the known node's state report also posts a NodeState message.
    Profile.BroadcastNodeState = true;
    Feed({"44 00 29 01 2c 00 01 01"});
    ASSERT_EQ(Views.Rows.size(), 1u);
    EXPECT_EQ(Views.Rows[0]->MutText, "Door open");
    EXPECT_EQ(Views.Rows[0]->NodeText, "Back door");
    EXPECT_EQ(Views.Rows[0]->MutType, 0);
    EXPECT_EQ(Nodes[0].HardwareVersion, 1);
    EXPECT_EQ(Nodes[0].SoftwareVersion, 1);
    EXPECT_EQ(Nodes[0].StatusFlags, 0);
    ASSERT_EQ(Views.Messages.size(), 1u);
    EXPECT_EQ(Views.Messages[0].Id, TViewMessage::NodeState);
    EXPECT_TRUE(Link.Sent.empty()); // node reports are not acknowledged
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Mutations"), 0);
}

TEST_P(TNodeReportTest, NewNodeIsRegisteredOnceThenKnown)
{
    Profile.BroadcastNodeState = true;
    // The node number is not in the list yet. The checks below show its name built from bytes 0a
    // 1f and the last three bytes read as flags 0x21, software 3 and hardware 5.
    Feed({"44 00 28 0a 1f 21 03 05"});
    EXPECT_EQ(SentHex(), QStringList({"60 00 98 08 0a 1f 03 00"}));
    ASSERT_EQ(Nodes.Count(), 1);
    EXPECT_EQ(Nodes[0].NodeName, "Node 0a1f");
    EXPECT_EQ(Nodes[0].HardwareVersion, 5);
    EXPECT_EQ(Nodes[0].SoftwareVersion, 3);
    EXPECT_EQ(Nodes[0].StatusFlags, 0x21);
    EXPECT_EQ(Views.Rows[0]->AlertText, "New node!");
    EXPECT_TRUE(Views.Messages.empty());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Node WHERE NodeNumber = \"0a1f\" AND NodeOption3 = 1"), 1);
    // Clearing the sent packets lets the repeat be checked on its own. The same packet from the
    // now-known node gets another answer and a message, with no second registration.
    Link.Sent.clear();
    Feed({"44 00 28 0a 1f 21 03 05"});
    EXPECT_EQ(SentHex(), QStringList({"46 00 90 0b 0a 1f 00 00"}));
    EXPECT_EQ(Nodes.Count(), 1);
    ASSERT_EQ(Views.Messages.size(), 1u);
    EXPECT_EQ(Views.Messages[0].Node, &Nodes[0]);
}

TEST_P(TNodeReportTest, MessagesFollowTheirProfileSettings)
{
    AddNode("0001", "Door");
    const struct {
        const char* Packet;
        const char* Text;
        // A member pointer to the profile flag that gates this case's message. The loop sets it
        // and resets it with .* so each case runs with only its own flag changed.
        bool TZEPProfile::*Setting;
        TViewMessage Message;
    } cases[] = {
        {"44 00 69 00 01 00 01 01", "Door contact alert!", &TZEPProfile::BroadcastNodeContact, TViewMessage::DoorContact},
        {"44 00 88 00 01 00 01 01", "Somebody at the door", &TZEPProfile::BroadcastNodeDoorbell, TViewMessage::Doorbell},
        {"44 00 6a 00 01 00 01 01", "Door closed", &TZEPProfile::BroadcastNodeState, TViewMessage::NodeState},
    };
    for (const auto& c : cases) {
        Views.Messages.clear();
        Feed({c.Packet});
        EXPECT_EQ(Views.Rows.back()->MutText, c.Text);
        EXPECT_TRUE(Views.Messages.empty()) << c.Text; // setting off
        Profile.*c.Setting = true;
        Feed({c.Packet});
        ASSERT_EQ(Views.Messages.size(), 1u) << c.Text;
        EXPECT_EQ(Views.Messages[0].Id, c.Message);
        Profile.*c.Setting = false;
    }
    // An unknown code only adds its row.
    Profile.BroadcastNodeState = true;
    Views.Messages.clear();
    Feed({"44 00 07 00 01 21 09 09"});
    EXPECT_EQ(Views.Rows.back()->MutText, "Unknow node report");
    EXPECT_TRUE(Views.Messages.empty());
    // The version from the earlier reports stays, so the 09 bytes of an unknown code never reach
    // the node.
    EXPECT_EQ(Nodes[0].SoftwareVersion, 1);
}

// Instantiates every test of this suite once per database engine.
ZEP_INSTANTIATE_ENGINES(TNodeReportTest);
