/*
 * Checks how controller events turn into stored mutations, shown rows, posted messages, attendance
 * and time-attendance records on each database engine. Flag decoding is tested on its own; the
 * other tests feed packet pairs through TEventTest's dispatcher, then query the tables or inspect
 * the recorded views.
 */
#include "eventfixture.h"

#include "common/functionlib.h"

TEST(EventFlags, DecodeTypeReasonAndDirection)
{
    // Each case maps one flag byte to the expected type, reason and direction. For example, 0x14
    // is a refusal with reason 5, going out, while 0x15 is a grant going out and 0x05 a grant
    // going in.
    const struct {
        uint8_t Flags;
        uint8_t Type, Reason, Direction;
    } cases[] = {
        {0x05, MutGranted, 0, 1}, {0x06, MutGranted, 0, 1}, {0x07, MutGranted, 0, 1}, {0x00, MutNoAccess, 1, 1},
        {0x02, MutNoAccess, 3, 1}, {0x14, MutNoAccess, 5, 0}, {0x08, MutLocal, 0, 1},   {0x0D, MutLocal, 0, 1},
        {0x15, MutGranted, 0, 0}, {0xE1, MutNoAccess, 2, 1},
    };
    for (const auto& c : cases) {
        // The outputs start at zero, so a field the decoder does not set reads as 0.
        uint8_t type = 0, reason = 0, direction = 0;
        TAccessEvents::DecodeEventFlags(c.Flags, type, reason, direction);
        // The flag byte is printed as a number, so a failure names the case.
        EXPECT_EQ(type, c.Type) << int(c.Flags);
        EXPECT_EQ(reason, c.Reason) << int(c.Flags);
        EXPECT_EQ(direction, c.Direction) << int(c.Flags);
    }
}

using TAccessEventStore = TEventTest;

TEST_P(TAccessEventStore, GrantedEventIsStoredWithItsCodesAndShown)
{
    AddNode("002a", "Main door");
    // The doubled quote inside the SQL literal stores the name O"Brien; the row check below shows
    // it is read back unchanged.
    Run("INSERT INTO CardHolders (CardNumber, CardHolder, DepID, AGID, Deleted) VALUES (\"12345678\", \"O\"\"Brien\", 3, 1, 0)");
    // Turning on BroadcastAccess is what lets the grant be posted as the single message checked
    // below.
    Profile.BroadcastAccess = true;
    // Together, the two packets make one mutation: card 12345678 at node 002a, dated 2011-04-03
    // 09:30 according to the assertions.
    Feed({"05 12 34 56 78 00 2a 5c", "3f 5c 09 30 03 04 11 00"});
    std::unique_ptr<TMyQuery> q;
    ASSERT_TRUE(Db->Query("SELECT CardNumber, MutDate, MutType, MutDirection, MutReason, NodeNr FROM Mutations", q));
    ASSERT_EQ(q->RecordCount(), 1);
    EXPECT_EQ(q->FieldAsString("CardNumber"), "12345678");
    EXPECT_EQ(q->FieldAsDateTime("MutDate"), QDateTime(QDate(2011, 4, 3), QTime(9, 30)));
    EXPECT_EQ(q->FieldAsInteger("MutType"), 2);
    EXPECT_EQ(q->FieldAsInteger("MutDirection"), 1);
    EXPECT_EQ(q->FieldAsInteger("MutReason"), 0);
    EXPECT_EQ(q->FieldAsString("NodeNr"), "002a");
    ASSERT_EQ(Views.Rows.size(), 1u);
    const TMutationRow& row = *Views.Rows[0];
    EXPECT_EQ(row.CardHolder, "O\"Brien");
    EXPECT_EQ(row.NodeText, "Main door");
    EXPECT_EQ(row.MutText, "Access granted");
    EXPECT_TRUE(row.AlertText.isEmpty());
    ASSERT_EQ(Views.Messages.size(), 1u);
    EXPECT_EQ(Views.Messages[0].Id, TViewMessage::GrantedAccess);
    // The message carries the same shared row that was shown, not a copy.
    EXPECT_EQ(Views.Messages[0].Row, Views.Rows[0]);
    // Node points into Nodes because 002a was added above.
    EXPECT_EQ(Views.Messages[0].Node, &Nodes[0]);
}

TEST_P(TAccessEventStore, RefusalCaseInsensitiveLookupAndUnknownNode)
{
    // The enrolment reader writes uppercase; events carry lowercase.
    Run("INSERT INTO CardHolders (CardNumber, CardHolder, DepID, AGID, Deleted) VALUES (\"ABCDEF01\", \"Zoë\", 2, 1, 1)");
    Profile.BroadcastNoAccess = true;
    // The card is stored as ABCDEF01 and marked deleted, while the event carries abcdef01; the
    // holder is found all the same.
    Feed({"12 ab cd ef 01 00 2b 21", "3f 21 23 59 31 12 12 00"});
    ASSERT_EQ(Views.Rows.size(), 1u);
    const TMutationRow& row = *Views.Rows[0];
    EXPECT_EQ(row.CardNumber, "abcdef01");
    EXPECT_EQ(row.CardHolder, "Zoë"); // deleted card holders are found as well
    EXPECT_EQ(row.MutType, MutNoAccess);
    EXPECT_EQ(row.MutReason, 3);
    EXPECT_EQ(row.MutDirection, 0);
    EXPECT_EQ(row.AlertText, "Out of date");
    // Node 002b was never added, so the row falls back to a generated label and the message's Node
    // is null.
    EXPECT_EQ(row.NodeText, "Node 002b");
    ASSERT_EQ(Views.Messages.size(), 1u);
    EXPECT_EQ(Views.Messages[0].Id, TViewMessage::RefusedAccess);
    EXPECT_EQ(Views.Messages[0].Node, nullptr);
    // The refusal is stored with reason 3 and direction 0 as well as shown.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Mutations WHERE MutReason = 3 AND MutDirection = 0"), 1);
}

TEST_P(TAccessEventStore, FirePaymentAndDoorContactRows)
{
    // Four packet pairs give four rows; both fire rows raise a fire banner, and an all-zero card
    // field yields the card number "00000000".
    Feed({"01 09 00 00 00 00 2a 31", "3f 31 10 00 01 02 12 00", "01 08 00 00 00 00 2a 32", "3f 32 10 01 01 02 12 00",
          "9b 00 00 00 00 00 2a 33", "3f 33 10 02 01 02 12 00", "99 0a 0b 0c 0d 00 2a 34", "9a 34 10 03 01 02 12 00"});
    ASSERT_EQ(Views.Rows.size(), 4u);
    EXPECT_EQ(Views.FireBanners, 2);
    EXPECT_EQ(Views.Rows[0]->MutType, MutFire);
    EXPECT_EQ(Views.Rows[0]->MutDirection, 0);
    EXPECT_EQ(Views.Rows[1]->MutDirection, 1);
    EXPECT_EQ(Views.Rows[1]->CardNumber, "00000000");
    EXPECT_EQ(Views.Rows[2]->MutType, MutDoorContact);
    EXPECT_EQ(Views.Rows[2]->MutText, "Door contact alert!");
    EXPECT_EQ(Views.Rows[3]->MutType, MutPayment);
    EXPECT_EQ(Views.Rows[3]->CardNumber, "0a0b0c0d");
    // None of these rows is posted as a message in this setup.
    EXPECT_TRUE(Views.Messages.empty());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Mutations"), 4);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Mutations WHERE MutType = 4 AND MutDirection = 0"), 1);
}

TEST_P(TAccessEventStore, AttendanceFollowsGrantedEventsAtAttendanceNodes)
{
    // Option 3 set to 0x10 makes this an attendance node in the test below.
    AddNode("0001", "Entrance", 0x10);
    // Only the flag byte and the minute vary, so each call is the same card at the same node at a
    // new time.
    auto present = [this](const char* flags, const char* minute) {
        Feed({(QByteArray(flags) + " 11 22 33 44 00 01 40").constData(),
              (QByteArray("3f 40 08 ") + minute + " 05 01 12 00").constData()});
    };
    present("05", "00"); // granted in
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Attendance WHERE CardNumber = \"11223344\""), 1);
    EXPECT_EQ(Scalar("SELECT LastLocation FROM Attendance").toString(), "Entrance");
    present("05", "01"); // in again: replaced, still one
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Attendance"), 1);
    present("01", "02"); // refused: nothing changes
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Attendance"), 1);
    present("15", "03"); // granted out: gone
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Attendance"), 0);
}

TEST_P(TAccessEventStore, TimeAttendanceOpensAndClosesStays)
{
    // Option 10 set to 0x01 enables time attendance at this node.
    AddNode("0002", "Clock", 0, 0x01);
    // Only the flag byte and the hour vary; each call is the same card at the same node on the
    // same day.
    auto present = [this](const char* flags, const char* hour) {
        Feed({(QByteArray(flags) + " 11 22 33 44 00 02 50").constData(),
              (QByteArray("3f 50 ") + hour + " 00 05 01 12 00").constData()});
    };
    present("05", "08"); // in 08:00
    present("08", "09"); // local in 09:00: the stay is still open, nothing new
    EXPECT_EQ(Count("SELECT COUNT(*) FROM TimeAttendance"), 1);
    present("15", "17"); // out 17:00 closes it
    present("15", "18"); // a second out changes nothing
    std::unique_ptr<TMyQuery> q;
    ASSERT_TRUE(Db->Query("SELECT InDate, OutDate, InNodeNr, OutNodeNr FROM TimeAttendance", q));
    ASSERT_EQ(q->RecordCount(), 1);
    EXPECT_EQ(q->FieldAsDateTime("InDate"), QDateTime(QDate(2012, 1, 5), QTime(8, 0)));
    // Stored in the fixed form, so it reads back as the same moment.
    EXPECT_EQ(q->FieldAsDateTime("OutDate"), QDateTime(QDate(2012, 1, 5), QTime(17, 0)));
    EXPECT_EQ(q->FieldAsString("OutNodeNr"), "0002");
    // The query is released before more events are fed.
    q.reset();
    present("0d", "19"); // local in after the stay closed: a new one
    EXPECT_EQ(Count("SELECT COUNT(*) FROM TimeAttendance"), 2);
    present("02", "20"); // refused: nothing
    EXPECT_EQ(Count("SELECT COUNT(*) FROM TimeAttendance"), 2);
}

// Runs every TAccessEventStore test once for each database engine.
ZEP_INSTANTIATE_ENGINES(TAccessEventStore);
