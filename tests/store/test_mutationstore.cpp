// The clean-ups of stored events and presence through their store: each removes what it always
// removed, a failed one leaves every table as it was, and the controller hears only of what
// committed.
#include "storefixture.h"

#include "events/eventfixture.h"

#include <functional>

namespace {

// The fixture adds a server that sends over a recording link, so tests can see what reaches the
// controller.
class TMutationStoreTest : public TStoreTest {
protected:
    void SetUp() override
    {
        TStoreTest::SetUp();
        // Session.Server points at this server, so code that goes through the session sends its
        // packets into Link.Sent.
        Server = std::make_unique<TZEPServer>(&Link, Db.get(), nullptr);
        Session.Server = Server.get();
    }
    TMutationStore& Mutations() { return Store->Mutations(); }
    void Insert(const QString& sql, const QVariantList& values)
    {
        // An ASSERT in a void helper ends only the helper, not the test. The message gives the
        // statement and the database's last error.
        ASSERT_TRUE(Db->ExecuteAny(sql, values)) << sql.toStdString() << ": " << Db->GetLastError().toStdString();
    }
    void AddStay(const QString& card, const TTimeStay& stay)
    {
        Insert("INSERT INTO TimeAttendance (CardNumber, DepID, InDate, InNodeNr, OutDate, OutNodeNr) VALUES (?, 1, ?, ?, ?, ?)",
               {card, stay.InDate, stay.InNodeNr, stay.OutDate, stay.OutNodeNr});
    }
    // The stay lasts one hour from the given hour on the given day of the month. For example,
    // Stay(2, 8) runs from 08:00 to 09:00 on day 2.
    static TTimeStay Stay(int day, int hour, const QString& inNode = "0010", const QString& outNode = "0011")
    {
        TTimeStay stay;
        stay.InDate = QDateTime(QDate(2026, 3, day), QTime(hour, 0));
        stay.OutDate = stay.InDate.addSecs(3600);
        stay.InNodeNr = inNode;
        stay.OutNodeNr = outNode;
        return stay;
    }
    int Counted(TStoredCount what)
    {
        // The count starts at -1, so a failed Count shows up as -1 rather than as a plausible 0.
        int count = -1;
        EXPECT_TRUE(Mutations().Count(what, count));
        return count;
    }
    // Every table a clean-up touches, in key order.
    QStringList Tables() const
    {
        // All tables are joined into one list, so a single comparison catches a change in any of
        // them.
        return Rows("SELECT MutDate, CardNumber FROM Mutations ORDER BY MutDate")
            + Rows("SELECT NodeNumber, Deleted FROM Node ORDER BY NodeNumber")
            + Rows("SELECT CardNumber, Deleted FROM CardHolders ORDER BY CardNumber")
            + Rows("SELECT CardNumber FROM Attendance ORDER BY CardNumber")
            + Rows("SELECT CardNumber, InDate, InNodeNr, OutDate, OutNodeNr FROM TimeAttendance ORDER BY CardNumber, InDate, InNodeNr");
    }
    void Fill()
    {
        // The four moments straddle a midnight: one falls a second before it, one exactly on it,
        // and two after it. This tests whether the boundary itself is kept.
        for (const char* when : {"2011-03-06 23:59:59", "2011-03-07 00:00:00", "2011-03-07 18:30:00", "2011-03-08 08:00:00"})
            Insert("INSERT INTO Mutations (CardNumber, MutDate, MutType, MutDirection, MutReason, NodeNr) VALUES (\"12345678\", ?, 2, 1, 0, \"002a\")",
                   {QDateTime::fromString(when, "yyyy-MM-dd HH:mm:ss")});
        // Fill adds one live and one deleted node, then one live and two deleted card holders, so
        // the counts of each kind differ.
        for (const auto& [node, deleted] : {std::pair{"0a1f", 0}, std::pair{"0b20", 1}})
            Insert("INSERT INTO Node (NodeNumber, NodeName, Deleted) VALUES (?, \"x\", ?)", {node, deleted});
        for (const auto& [card, deleted] : {std::pair{"00000001", 0}, std::pair{"00000002", 1}, std::pair{"00000003", 1}})
            Insert("INSERT INTO CardHolders (CardNumber, CardHolder, DepID, AGID, Deleted) VALUES (?, \"x\", 0, 1, ?)", {card, deleted});
        Insert("INSERT INTO Attendance (CardNumber, CardHolder, DepID) VALUES (\"00000001\", \"x\", 0)", {});
        AddStay("00000001", Stay(2, 8));
    }
    QStringList Sent() const
    {
        QStringList sent;
        for (const TZEPPacket& packet : Link.Sent)
            sent << QString::fromLatin1(packet.ToByteArray().toHex(' '));
        return sent;
    }

    // Link keeps every packet the server sends, in order.
    TRecordingLink Link;
    std::unique_ptr<TZEPServer> Server;
};

TEST_P(TMutationStoreTest, CleanUpsRemoveWhatTheyAlwaysRemoved)
{
    Fill();
    // These counts are what Fill put in: 4 mutations, 1 live and 1 deleted node, and 1 live and 2
    // deleted card holders.
    EXPECT_EQ(Counted(TStoredCount::Mutations), 4);
    EXPECT_EQ(Counted(TStoredCount::ActiveNodes), 1);
    EXPECT_EQ(Counted(TStoredCount::DeletedNodes), 1);
    EXPECT_EQ(Counted(TStoredCount::ActiveCardHolders), 1);
    EXPECT_EQ(Counted(TStoredCount::DeletedCardHolders), 2);

    // Before midnight at the start of the day: the day's own mutations stay.
    ASSERT_TRUE(Mutations().RemoveMutationsBefore(QDate(2011, 3, 7)));
    // Only the mutation a second before midnight is gone. The one at exactly 00:00:00 stays, so
    // the cut takes only moments strictly earlier than the start of the day.
    EXPECT_EQ(Rows("SELECT MutDate FROM Mutations ORDER BY MutDate"),
              (QStringList{"2011-03-07 00:00:00", "2011-03-07 18:30:00", "2011-03-08 08:00:00"}));
    ASSERT_TRUE(Mutations().RemoveDeletedNodes());
    // Only the node marked deleted (0b20) goes.
    EXPECT_EQ(Rows("SELECT NodeNumber FROM Node"), QStringList{"0a1f"});
    ASSERT_TRUE(Mutations().RemoveDeletedCardHolders());
    EXPECT_EQ(Rows("SELECT CardNumber FROM CardHolders"), QStringList{"00000001"});
    EXPECT_EQ(Counted(TStoredCount::DeletedNodes), 0);
    EXPECT_EQ(Counted(TStoredCount::DeletedCardHolders), 0);
    // Each committed clean-up logs one action, in the order of the calls, and the mutations action
    // gives its date as yyyy-MM-dd.
    EXPECT_EQ(Session.Actions,
              (QStringList{"Removed mutations before 2011-03-07", "Removed deleted nodes", "Removed deleted cardholders"}));

    // The attendance list is cleared in the controller too, also when it is empty already.
    ASSERT_TRUE(Mutations().ClearAttendance());
    // The second call finds the list already empty but still succeeds. It still sends to the
    // controller, hence two identical packets.
    ASSERT_TRUE(Mutations().ClearAttendance());
    EXPECT_EQ(Rows("SELECT CardNumber FROM Attendance"), QStringList{});
    EXPECT_EQ(Sent(), (QStringList{"6b 00 00 00 00 00 00 00", "6b 00 00 00 00 00 00 00"}));
}

TEST_P(TMutationStoreTest, AFailedCleanUpLeavesEveryTableAsItWasAndSaysWhy)
{
    Fill();
    // The second attendance row belongs to a deleted card holder, and the snapshot covers
    // Attendance, so a clean-up that touched it would show.
    Insert("INSERT INTO Attendance (CardNumber, CardHolder, DepID) VALUES (\"00000002\", \"y\", 0)", {});
    const QStringList before = Tables();
    // Each entry pairs a name for the trace with one clean-up, so the loop runs all of them under
    // the same refusal.
    const struct {
        const char* Name;
        std::function<TStoreResult(TMutationStore&)> CleanUp;
    } cleanUps[] = {
        {"mutations", [](TMutationStore& m) { return m.RemoveMutationsBefore(QDate(2011, 3, 8)); }},
        {"nodes", [](TMutationStore& m) { return m.RemoveDeletedNodes(); }},
        {"card holders", [](TMutationStore& m) { return m.RemoveDeletedCardHolders(); }},
        {"attendance", [](TMutationStore& m) { return m.ClearAttendance(); }},
        // Refused after the stay was found.
        {"stay", [](TMutationStore& m) { return m.DeleteStay("00000001", Stay(2, 8)); }},
    };
    for (const auto& c : cleanUps) {
        SCOPED_TRACE(c.Name);
        // Only the first statement starting with DELETE is refused. Each clean-up must then undo
        // anything it did before that point.
        FailNext("^DELETE");
        const TStoreResult result = c.CleanUp(Mutations());
        EXPECT_TRUE(result.IsFailure());
        EXPECT_TRUE(result.Reason().contains("refused by the test")) << result.Reason().toStdString();
        // No clean-up commits, so the one snapshot taken before the loop must still hold after
        // every round.
        EXPECT_EQ(Tables(), before);
    }
    // Failed clean-ups log no action.
    EXPECT_EQ(Session.Actions, QStringList{});
    EXPECT_EQ(Sent(), QStringList{}); // the controller's list stays as the database's
}

TEST_P(TMutationStoreTest, DeletingAStayRemovesExactlyThatStayWhateverItsCardAndNodes)
{
    // The card holds both quote kinds, a backslash and "%1", so a match that treated any of them
    // specially would hit other rows or none.
    const QString card = "O'B\"\\%1";
    // The node numbers add an underscore and a percent sign, the wildcard characters of SQL LIKE.
    AddStay(card, Stay(2, 8, "'\"\\_", "%"));
    AddStay(card, Stay(2, 12, "'\"\\_", "%"));
    // This stay has the same moments on the same card but at the default nodes, so it must
    // survive.
    AddStay(card, Stay(2, 8)); // the same moments at other nodes
    // These two cards differ from the target card only by the missing backslash, or are just "%".
    AddStay("O'B\"%1", Stay(2, 8, "'\"\\_", "%"));
    AddStay("%", Stay(2, 8, "'\"\\_", "%"));
    const QString all = "SELECT CardNumber, InDate, InNodeNr FROM TimeAttendance ORDER BY CardNumber, InDate, InNodeNr";
    QStringList expected = Rows(all);
    // Five stays were added, and removing the single row that should go leaves the 4 checked
    // below. Dates appear in the rows as yyyy-MM-dd HH:mm:ss.
    expected.removeAll(card + "|2026-03-02 08:00:00|'\"\\_");
    ASSERT_EQ(expected.size(), 4);

    ASSERT_TRUE(Mutations().DeleteStay(card, Stay(2, 8, "'\"\\_", "%")));
    EXPECT_EQ(Rows(all), expected);
    // The action names the card as typed and the stay's start moment.
    EXPECT_EQ(Session.Actions, QStringList{"Deleted time attendance of card " + card + " from 2026-03-02 08:00:00"});

    // Gone meanwhile (another workstation deleted it): refused, nothing else goes.
    const TStoreResult again = Mutations().DeleteStay(card, Stay(2, 8, "'\"\\_", "%"));
    // The row is already gone, so the same call is refused this time rather than failing, and no
    // other stay is touched.
    EXPECT_TRUE(again.IsRefusal());
    EXPECT_EQ(again.Reason(), "This stay is no longer in the database.");
    EXPECT_EQ(Rows(all), expected);
}

} // namespace

ZEP_INSTANTIATE_ENGINES(TMutationStoreTest);
