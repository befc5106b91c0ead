#include "eventfixture.h"

#include "events/alarmdesk.h"

#include <QSignalSpy>

namespace {

class TAlarmDeskTest : public TEventTest {
protected:
    void SetUp() override
    {
        TEventTest::SetUp();
        Desk = std::make_unique<TAlarmDesk>(Db.get(), DataLog.get());
        Desk->Now = [this] { return Clock; };
        Context.Alarms = Desk.get();
    }
    // Kind, node, card and text of every stored alarm, oldest first.
    QStringList Stored() const
    {
        QStringList out;
        std::unique_ptr<TMyQuery> q;
        if (!Db->Query("SELECT AlarmKind, AlarmNode, AlarmCard, AlarmText FROM Alarms ORDER BY AlarmID", q))
            return {"error: " + Db->GetLastError()};
        for (q->First(); !q->Eof(); q->Next())
            out << QStringList{q->FieldAsString("AlarmKind"), q->FieldAsString("AlarmNode"), q->FieldAsString("AlarmCard"),
                               q->FieldAsString("AlarmText")}
                       .join('|');
        return out;
    }
    std::vector<TAlarm> List(TAlarmState state = TAlarmState::All, int kind = 0) const
    {
        std::vector<TAlarm> alarms;
        QString error;
        EXPECT_TRUE(Desk->List({state, kind}, alarms, error)) << error.toStdString();
        return alarms;
    }

    QDateTime Clock{QDate(2026, 3, 4), QTime(10, 0)};
    std::unique_ptr<TAlarmDesk> Desk;
};

} // namespace

// What needs a person raises an alarm once it is stored: fire (not its end), door contact
// alerts, refused cards at a marked node only; granted cards and unmarked nodes do not.
TEST_P(TAlarmDeskTest, EventPathRaisesAlarmsForWhatNeedsAPerson)
{
    AddNode("002a", "Main door");
    AddNode("002b", "Back door");
    QString error;
    ASSERT_TRUE(Desk->SetRefusalNodes({"002A"}, error)) << error.toStdString();
    Run("INSERT INTO CardHolders (CardNumber, CardHolder, DepID, AGID, Deleted) VALUES (\"abcdef01\", \"Zoë\", 2, 1, 0)");
    Feed({"01 08 00 00 00 00 2a 31", "3f 31 10 00 01 02 12 00",   // fire at 002a
          "01 09 00 00 00 00 2a 32", "3f 32 10 01 01 02 12 00",   // fire over
          "9b 00 00 00 00 00 2a 33", "3f 33 10 02 01 02 12 00",   // door contact alert
          "12 ab cd ef 01 00 2a 34", "3f 34 10 03 01 02 12 00",   // refused (out of date) at 002a
          "12 ab cd ef 01 00 2b 35", "3f 35 10 04 01 02 12 00",   // refused at unmarked 002b
          "05 ab cd ef 01 00 2a 36", "3f 36 10 05 01 02 12 00"}); // granted at 002a
    EXPECT_EQ(Stored(), (QStringList{"1|002a||Main door", "2|002a||Main door", "3|002a|abcdef01|Zoë: Out of date (Main door)"}));
    EXPECT_EQ(Desk->OpenCount(), 3);

    // The mark is the database's: another desk (another workstation) sees it.
    TAlarmDesk other(Db.get(), nullptr);
    EXPECT_TRUE(other.AlarmOnRefusal("002a"));
    EXPECT_FALSE(other.AlarmOnRefusal("002b"));
    EXPECT_EQ(other.OpenCount(), 3);
    EXPECT_EQ(other.RefusalNodes(), QStringList{"002a"});
}

TEST_P(TAlarmDeskTest, AcknowledgedByANamedOperatorWithNoteAndKept)
{
    Desk->RaiseAlarm(TAlarmKind::Fire, "0001", {}, "Hall");
    Clock = Clock.addSecs(60);
    Desk->RaiseAlarm(TAlarmKind::DoorContact, "0002", {}, "Store room");
    Clock = Clock.addSecs(60);
    Desk->RaiseAlarm(TAlarmKind::DoorContact, "0003", {}, "Garage");
    ASSERT_EQ(Desk->OpenCount(), 3);

    std::vector<TAlarm> all = List();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].Text, "Garage"); // newest on top
    EXPECT_EQ(all[2].Text, "Hall");
    const qint64 storeRoom = all[1].AlarmID;

    QSignalSpy changed(Desk.get(), &TAlarmDesk::Changed);
    Clock = Clock.addSecs(90);
    const QString note = QStringLiteral("Checked; it's \"fine\" \\ closed");
    QString error;
    ASSERT_TRUE(Desk->Acknowledge(storeRoom, "admin", note, error)) << error.toStdString();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(Desk->OpenCount(), 2);
    // A second acknowledgement (another operator a moment later) is refused and says why.
    EXPECT_FALSE(Desk->Acknowledge(storeRoom, "ben", "again", error));
    EXPECT_EQ(error, "The alarm was acknowledged already.");

    // Open ones first, newest on top within each part; the acknowledged one keeps who, when, note.
    all = List();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].Text, "Garage");
    EXPECT_EQ(all[1].Text, "Hall");
    const TAlarm& acknowledged = all[2];
    EXPECT_EQ(acknowledged.AlarmID, storeRoom);
    EXPECT_EQ(acknowledged.AckBy, "admin");
    EXPECT_EQ(acknowledged.Note, note);
    EXPECT_EQ(acknowledged.AckAt, Clock);
    EXPECT_EQ(acknowledged.Raised, QDateTime(QDate(2026, 3, 4), QTime(10, 1)));
    EXPECT_FALSE(acknowledged.IsOpen());

    const struct {
        TAlarmState State;
        TAlarmKind Kind;
        QStringList Texts;
    } filters[] = {
        {TAlarmState::Open, TAlarmKind(0), {"Garage", "Hall"}},
        {TAlarmState::Acknowledged, TAlarmKind(0), {"Store room"}},
        {TAlarmState::All, TAlarmKind::DoorContact, {"Garage", "Store room"}},
        {TAlarmState::Open, TAlarmKind::LinkLost, {}},
    };
    for (const auto& f : filters) {
        QStringList texts;
        for (const TAlarm& alarm : List(f.State, int(f.Kind)))
            texts << alarm.Text;
        EXPECT_EQ(texts, f.Texts) << int(f.State) << " " << int(f.Kind);
    }
}

// With the database gone, neither the events nor their alarms are lost: the event that could be
// held nowhere raises one alarm (not one per resend), which waits in memory, counts as open and
// is stored once the database is back. The door contact itself raises nothing until it is stored.
TEST_P(TAlarmDeskTest, AlarmsWaitWhileTheDatabaseIsGone)
{
    Desk->WatchEventStore(Dispatcher->EventStore()); // no journal: events are held nowhere
    Db->Disconnect();
    for (int resend = 0; resend < 3; ++resend)
        Feed({"9b 00 00 00 00 00 2a 33", "3f 33 10 02 01 02 12 00"});
    EXPECT_TRUE(Dispatcher->EventStore().Failing());
    EXPECT_EQ(Desk->OpenCount(), 1);
    std::vector<TAlarm> alarms;
    QString error;
    EXPECT_FALSE(Desk->List({}, alarms, error));
    ASSERT_EQ(alarms.size(), 1u);
    EXPECT_EQ(alarms[0].Kind, TAlarmKind::EventNotStored);
    EXPECT_EQ(alarms[0].AlarmID, 0);
    EXPECT_FALSE(Desk->Acknowledge(alarms[0].AlarmID, "admin", {}, error));

    ASSERT_TRUE(Db->Connect());
    Desk->Refresh();
    EXPECT_EQ(Desk->OpenCount(), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Alarms WHERE AlarmKind = 5 AND AlarmAckAt IS NULL"), 1);
    alarms = List();
    ASSERT_EQ(alarms.size(), 1u);
    EXPECT_GT(alarms[0].AlarmID, 0);
}

ZEP_INSTANTIATE_ENGINES(TAlarmDeskTest);

// The link down for longer than the delay raises one alarm per loss, however often the link
// reports its failed tries; back in time, nothing is raised.
TEST(AlarmDeskLink, LinkLostOncePerLoss)
{
    TAlarmDesk desk(nullptr, nullptr);
    desk.SetLinkLostDelay(1);
    desk.LinkDown();
    desk.LinkUp();
    EXPECT_FALSE(desk.LinkWatched());
    EXPECT_EQ(desk.OpenCount(), 0);

    QSignalSpy changed(&desk, &TAlarmDesk::Changed);
    desk.LinkDown();
    ASSERT_TRUE(changed.wait(10000));
    desk.LinkDown(); // the next failed try of the same loss
    EXPECT_FALSE(desk.LinkWatched());
    std::vector<TAlarm> alarms;
    QString error;
    desk.List({}, alarms, error);
    ASSERT_EQ(alarms.size(), 1u);
    EXPECT_EQ(alarms[0].Kind, TAlarmKind::LinkLost);
    EXPECT_EQ(desk.OpenCount(), 1);
}
