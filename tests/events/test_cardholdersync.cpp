/*
 * Tests the card holder sync against the shared event fixture, whose recording link keeps each
 * sent packet with its moment and whose home and database show the log and rows. Each test runs
 * the sync's public calls in sequence and checks the packets sent, the pauses between them, the
 * action log and the database left behind.
 */
#include "eventfixture.h"

#include "events/cardholdersync.h"
#include "link/linkinput.h"

namespace {
// Keeps every error the sync reports so a test can check how many there were and what they say.
class TRecordedMessages : public TOperatorMessages {
public:
    void ShowError(const QString& text) override { Errors << text; }
    QStringList Errors;
};
} // namespace

TEST(ValidUntil, PackingTable)
{
    const struct {
        QDate Date;
        uint8_t D1, D2;
    } cases[] = {
        {QDate(2012, 12, 31), 0xB1, 0x52},
        {QDate(2009, 3, 5), 0x45, 0x23},
        {QDate(2020, 6, 15), 0x15, 0x06}, // 2020 travels like 2000
        {QDate(2000, 6, 15), 0x15, 0x06},
    };
    for (const auto& c : cases) {
        uint8_t d1 = 0, d2 = 0;
        TCardHolderSync::PackValidUntil(QDateTime(c.Date, QTime()), d1, d2);
        EXPECT_EQ(d1, c.D1) << c.Date.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(d2, c.D2) << c.Date.toString(Qt::ISODate).toStdString();
    }
    // Both outputs start non-zero, so the zeros expected below show that an invalid date writes
    // zeros rather than leaving the outputs as they were.
    uint8_t d1 = 1, d2 = 1;
    TCardHolderSync::PackValidUntil(QDateTime(), d1, d2);
    EXPECT_EQ(d1, 0);
    EXPECT_EQ(d2, 0);
}

using TCardHolderSyncTest = TEventTest;

TEST_P(TCardHolderSyncTest, AddThenPropertiesAfterThePause)
{
    TRecordedMessages messages;
    TCardHolderSync sync(Context, &messages);
    TCardHolder holder;
    holder.CardNumber = "0A1B2C3D";
    holder.AGID = 3;
    holder.CardInactive = QDateTime(QDate(2012, 12, 31), QTime());
    // With false the add packet goes first and the properties packet follows at least 500 ms
    // later.
    ASSERT_TRUE(sync.SendCardHolder(holder, false));
    ASSERT_EQ(SentHex(), QStringList({"49 0a 1b 2c 3d 00 00 00", "50 03 b1 52 00 00 00 00"}));
    EXPECT_GE(Link.Moments[1] - Link.Moments[0], 500);
    EXPECT_EQ(Home.LogMessages("actionlog.log").mid(1), QStringList({"Added 0A1B2C3D to server", "Updated card 0A1B2C3D"}));

    Link.Sent.clear();
    Link.Moments.clear();
    // The clock is read before the call, so the pause is measured from the call itself.
    const qint64 start = Link.Clock.elapsed();
    ASSERT_TRUE(sync.SendCardHolder(holder, true));
    EXPECT_EQ(SentHex(), QStringList({"50 03 b1 52 00 00 00 00"}));
    EXPECT_GE(Link.Moments[0] - start, 500);

    Link.Sent.clear();
    // "G" is not a hex digit, so the number is refused before any packet is sent.
    holder.CardNumber = "0A1B2C3G";
    EXPECT_FALSE(sync.SendCardHolder(holder, false));
    EXPECT_TRUE(Link.Sent.empty());
    ASSERT_EQ(messages.Errors.size(), 1);
    EXPECT_TRUE(messages.Errors[0].contains("3G")) << messages.Errors[0].toStdString();
}

TEST_P(TCardHolderSyncTest, DeleteNeedsTheControllerAndExactlyOneRow)
{
    TCardHolderSync sync(Context, nullptr);
    Run("INSERT INTO CardHolders (CardNumber, CardHolder, DepID, AGID, Deleted) VALUES (\"0A1B2C3D\", \"A\", 0, 1, 0)");
    EXPECT_FALSE(sync.DeleteCardHolder("0A1B2C3D", true)); // not connected: nothing at all
    EXPECT_EQ(Count("SELECT COUNT(*) FROM CardHolders WHERE Deleted = 0"), 1);
    EXPECT_TRUE(Link.Sent.empty());

    Link.NotifyConnected();
    // The row was stored in upper case and is found from a lower-case number.
    EXPECT_TRUE(sync.DeleteCardHolder("0a1b2c3d", true));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM CardHolders WHERE Deleted = 0"), 0);
    EXPECT_EQ(SentHex(), QStringList({"4a 0a 1b 2c 3d 00 00 00"}));
    EXPECT_EQ(Home.LogMessages("actionlog.log").last(), "Deleted 0a1b2c3d from database and server");

    Link.Sent.clear();
    EXPECT_FALSE(sync.DeleteCardHolder("99999999", true)); // no such row: the controller is not told
    EXPECT_TRUE(Link.Sent.empty());
    // With false the row does not need to exist, and the server is still told.
    EXPECT_TRUE(sync.DeleteCardHolder("99999999", false));
    EXPECT_EQ(Home.LogMessages("actionlog.log").last(), "Deleted 99999999 from server");

    Link.Sent.clear();
    EXPECT_TRUE(sync.SendLocalCard("0A1B2C3D", "0a1f", true));
    EXPECT_TRUE(sync.SendLocalCard("0A1B2C3D", "0a1f", false));
    // The two calls differ only in the fourth byte, 08 for true and 09 for false.
    EXPECT_EQ(SentHex(), QStringList({"60 00 80 08 0a 1f 2c 3d", "60 00 80 09 0a 1f 2c 3d"}));
}

ZEP_INSTANTIATE_ENGINES(TCardHolderSyncTest);
