#include "eventfixture.h"

using TDispatcher = TEventTest;

TEST_P(TDispatcher, TimeIsSetOncePerConnection)
{
    Dispatcher->Now = [] { return QDateTime(QDate(2011, 4, 3), QTime(14, 5, 9)); };
    Dispatcher->ControllerConnected();
    EXPECT_EQ(Views.DeviceStatus, "connected");
    EXPECT_TRUE(Dispatcher->TimeRequestArmed());
    ASSERT_GE(SentHex().size(), 2);
    EXPECT_EQ(SentHex().at(0), "40 00 00 00 00 00 00 00");
    EXPECT_EQ(SentHex().at(1).left(2), "6c"); // the status request
    Link.Sent.clear();
    Feed({"40 00 00 00 07 00 00 00", "40 00 00 00 07 00 00 00"});
    EXPECT_EQ(SentHex(), QStringList({"41 14 05 09 03 04 11 07"}));

    // A first request with byte 4 = 0 is consumed without an answer, and so is everything after it.
    Dispatcher->ControllerConnected();
    Link.Sent.clear();
    Feed({"40 00 00 00 00 00 00 00", "40 00 00 00 03 00 00 00"});
    EXPECT_TRUE(Link.Sent.empty());
    Dispatcher->ControllerDisconnected();
    EXPECT_EQ(Views.DeviceStatus, "not connected");
}

TEST_P(TDispatcher, PollingStateAndUnacknowledgedTypes)
{
    Feed({"42 0a 1b 2c 3d 00 00 00", "49 02 00 00 00 00 00 00", "5b 01 f4 00 00 00 00 00", "6a 01 02 03 04 05 06 07",
          "6c 05 00 02 05 01 00 00"});
    EXPECT_EQ(Dispatcher->LastPresentedCard, "0A1B2C3D");
    EXPECT_EQ(Dispatcher->CardStatusReply, 2);
    ASSERT_EQ(Views.Messages.size(), 1u);
    EXPECT_EQ(Views.Messages[0].Id, TViewMessage::CreditBalance);
    EXPECT_EQ(Views.Messages[0].Value, 500);
    EXPECT_EQ(Server->HardwareMajor, 500);
    EXPECT_TRUE(Link.Sent.empty()); // none of these is acknowledged
}

TEST_P(TDispatcher, PairingAcknowledgesAfterHandlingAndOnlyOnce)
{
    Feed({"03 12 34 56 78 00 2a 5c", "3f 5c 14 05 03 04 11 00", "3f 5c 14 05 03 04 11 00"});
    EXPECT_EQ(SentHex(), QStringList(3, "06 00 00 00 00 00 00 00"));
    ASSERT_EQ(Views.Rows.size(), 1u);
    EXPECT_EQ(Views.Rows[0]->MutDate, QDateTime(QDate(2011, 4, 3), QTime(14, 5)));
    EXPECT_EQ(Views.Rows[0]->CardNumber, "12345678");
    EXPECT_EQ(Views.Rows[0]->NodeNr, "002a");
    EXPECT_EQ(Dispatcher->FirstPacket()[7], 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Mutations"), 1);
}

TEST_P(TDispatcher, SecondPacketsGoToTheKindOfTheStoredFirstPacket)
{
    const struct {
        const char* First;
        const char* Second;
        uint8_t Type;
    } cases[] = {
        {"01 08 00 00 00 00 2a 11", "3f 11 10 00 01 02 12 00", MutFire},
        {"9b 00 00 00 00 00 2a 12", "3f 12 10 00 01 02 12 00", MutDoorContact},
        {"06 12 34 56 78 00 2a 13", "3f 13 10 00 01 02 12 00", MutGranted}, // a type 6 is an access event
        {"99 ab cd ef 01 00 2a 14", "9a 14 10 00 01 02 12 00", MutPayment},
        {"02 12 34 56 78 00 2a 15", "9a 15 10 00 01 02 12 00", MutPayment}, // a 154 is always a payment
    };
    for (const auto& c : cases) {
        const size_t before = Views.Rows.size();
        Link.Sent.clear();
        Feed({c.First, c.Second});
        ASSERT_EQ(Views.Rows.size(), before + 1) << c.First;
        EXPECT_EQ(Views.Rows.back()->MutType, c.Type) << c.First;
        EXPECT_EQ(SentHex(), QStringList(2, "06 00 00 00 00 00 00 00")) << c.First;
    }
    // A second packet completes only a first packet that is really pending: one that arrives
    // first of all, or after its event was completed (its pairing byte used up and 0 now),
    // is acknowledged and stores nothing.
    TEventContext context = Context;
    TPacketDispatcher fresh(context);
    fresh.DispatchPacket({0x3F, 0x00, 0x10, 0x00, 0x01, 0x02, 0x12, 0x00});
    Feed({"3f 00 10 00 01 02 12 00", "9a 00 10 00 01 02 12 00"});
    EXPECT_EQ(Views.Rows.size(), 5u);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Mutations"), 5);
}

TEST_P(TDispatcher, UnknownGuardedAndInvalidPackets)
{
    Feed({"c8 01 02 03 04 05 06 07"});
    EXPECT_EQ(SentHex(), QStringList({"06 00 00 00 00 00 00 00"}));
    EXPECT_EQ(Home.LogMessages("actionlog.log").last(), "Unknown packet, sending ACK");

    // Before the start-up is complete, events are dropped without reply.
    Link.Sent.clear();
    Dispatcher->StartupComplete = [] { return false; };
    Feed({"05 12 34 56 78 00 2a 5c", "44 00 29 01 2c 00 01 01", "c8 00 00 00 00 00 00 00"});
    EXPECT_TRUE(Link.Sent.empty());
    EXPECT_TRUE(Views.Rows.empty());
    Dispatcher->StartupComplete = [] { return true; };

    // An event time that is no moment: dropped, not acknowledged, the pairing byte kept.
    for (const char* bad : {"3f 5c 14 05 00 04 11 00", "3f 5c 14 05 1a 04 11 00", "3f 5c 24 05 03 04 11 00",
                            "3f 5c 14 60 03 04 11 00", "3f 5c 14 05 31 04 11 00"}) {
        Feed({"05 12 34 56 78 00 2a 5c"});
        Link.Sent.clear();
        Feed({bad});
        EXPECT_TRUE(Link.Sent.empty()) << bad;
        EXPECT_EQ(Dispatcher->FirstPacket()[7], 0x5c) << bad;
    }
    EXPECT_TRUE(Views.Rows.empty());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Mutations"), 0);
    Feed({"3f 5c 14 05 30 04 11 00"}); // the controller's resend with a good time completes it
    EXPECT_EQ(Views.Rows.size(), 1u);
}

TEST_P(TDispatcher, ResentMessageIsAcknowledgedButStoredOnce)
{
    // The link dropped before the controller saw the acknowledgements: it sends the same message
    // again. A new presentation of the same card in the same minute has a new pairing byte.
    Feed({"05 12 34 56 78 00 2a 5c", "3f 5c 09 30 03 04 11 00", "05 12 34 56 78 00 2a 5c", "3f 5c 09 30 03 04 11 00",
          "05 12 34 56 78 00 2a 5d", "3f 5d 09 30 03 04 11 00"});
    EXPECT_EQ(SentHex(), QStringList(6, "06 00 00 00 00 00 00 00"));
    EXPECT_EQ(Views.Rows.size(), 2u);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Mutations"), 2);
}

ZEP_INSTANTIATE_ENGINES(TDispatcher);
