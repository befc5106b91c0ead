// Access groups through their store: names as typed, all groups and rules of a save in one unit
// of work, only the groups the operator changed written, and the upload after the commit.
#include "controllerfixture.h"

namespace {

class TAccessGroupStoreTest : public TControllerStoreTest {
protected:
    TAccessGroupStore& Groups() { return Store->AccessGroups(); }
    QStringList GroupRows() const { return Rows(QStringLiteral("SELECT AGID, AGName FROM AccessGroup ORDER BY AGID")); }
    QStringList RuleRows() const
    {
        return Rows(QStringLiteral("SELECT AGID, NGID, ProfileID, AGOptions1 FROM AGRules ORDER BY AGID, NGID"));
    }
    // The groups as the next login reads them.
    QVector<TAccessGroup> Reloaded() const
    {
        QVector<TAccessGroup> groups;
        EXPECT_TRUE(TZEPServer::ReadAccessGroups(*Db, Server->Limits(), groups));
        return groups;
    }
};

TEST_P(TAccessGroupStoreTest, NamesComeBackExactlyAsTyped)
{
    for (const QString& name : AwkwardNames()) {
        SCOPED_TRACE(name.toStdString());
        Server->AccessGroups[4].AGName = name;
        ASSERT_TRUE(Groups().Save());
        EXPECT_EQ(Reloaded().value(4).AGName, name);
    }
}

TEST_P(TAccessGroupStoreTest, AFailedRuleLeavesEveryGroupAndRuleAsItWasAndSendsNothing)
{
    Server->AccessGroups[0].Rules = {{1, 1, 0, 0x01}, {1, 2, 3, 0x08}};
    ASSERT_TRUE(Groups().Save());
    const QStringList groups = GroupRows();
    const QStringList rules = RuleRows();
    const int audited = AuditRowCount();
    Link.Sent.clear();

    // Three groups changed; the engine refuses the second rule of the second group.
    Server->AccessGroups[0].AGName = QStringLiteral("Staff");
    Server->AccessGroups[0].Rules = {{1, 3, 0, 0}};
    Server->AccessGroups[1].Rules = {{2, 1, 0, 0}, {2, 2, 0, 0}, {2, 3, 0, 0}};
    Server->AccessGroups[2].Rules = {{3, 4, 1, 0}};
    FailNext(QStringLiteral("^INSERT INTO AGRules"), 2);
    const TPolicySaveResult saved = Groups().Save();
    EXPECT_TRUE(saved.Stored.IsFailure());
    EXPECT_TRUE(saved.Stored.Reason().contains(QStringLiteral("refused by the test"))) << saved.Stored.Reason().toStdString();
    EXPECT_FALSE(saved.Sent);
    EXPECT_EQ(GroupRows(), groups);
    EXPECT_EQ(RuleRows(), rules);
    EXPECT_EQ(AuditRowCount(), audited);
    EXPECT_TRUE(Link.Sent.isEmpty());
    EXPECT_EQ(Session.Actions.last(), QStringLiteral("Saving accessgroups to database failed: ") + saved.Stored.Reason());

    // The edits stay in the model and go with the next save.
    const TPolicySaveResult again = Groups().Save();
    ASSERT_TRUE(again.Stored) << again.Stored.Reason().toStdString();
    EXPECT_TRUE(again.Sent);
    EXPECT_EQ(RuleRows(), (QStringList{"1|3|0|0", "2|1|0|0", "2|2|0|0", "2|3|0|0", "3|4|1|0"}));
    EXPECT_EQ(GroupRows().first(), QStringLiteral("1|Staff"));
    EXPECT_EQ(Link.Sent.size(), 20 * 20);
    EXPECT_EQ(Session.Actions.last(), QStringLiteral("Saved accessgroups to database"));
}

TEST_P(TAccessGroupStoreTest, OnlyTheChangedGroupsAreWrittenAndTheOthersTakeWhatAnotherStationStored)
{
    // Another workstation renames group 2 and gives it a rule after this one loaded the groups.
    std::unique_ptr<TMyDBConnector> other = OtherStation();
    ASSERT_TRUE(other->Execute(QStringLiteral("UPDATE AccessGroup SET AGName = ? WHERE AGID = ?"), {QStringLiteral("Night shift"), 2}));
    ASSERT_TRUE(other->Execute(QStringLiteral("INSERT INTO AGRules (AGID, NGID, ProfileID, AGOptions1) VALUES(?, ?, ?, ?)"),
                               {2, 5, 1, 0x01}));
    const int audited = AuditRowCount();

    Server->AccessGroups[0].AGName = QStringLiteral("Day shift");
    const TPolicySaveResult saved = Groups().Save();
    ASSERT_TRUE(saved.Stored) << saved.Stored.Reason().toStdString();
    EXPECT_EQ(GroupRows().mid(0, 3), (QStringList{"1|Day shift", "2|Night shift", "3|Access Group 3"}));
    EXPECT_EQ(RuleRows(), QStringList{"2|5|1|1"});
    EXPECT_EQ(AuditRowCount(), audited + 1);

    // The model, and what the controller was sent, are what the database holds.
    EXPECT_EQ(Server->AccessGroups[1].AGName, QStringLiteral("Night shift"));
    ASSERT_EQ(Link.Sent.size(), 20 * 20);
    EXPECT_EQ(Link.Sent[20], (TZEPPacket{0x58, 2, 1, 5, 1, 0x01}));

    // With the link down the database alone takes it, and that is no failure.
    Session.LinkUp = false;
    Link.Sent.clear();
    Server->AccessGroups[0].AGName = QStringLiteral("Days");
    const TPolicySaveResult offline = Groups().Save();
    EXPECT_TRUE(offline);
    EXPECT_FALSE(offline.Sent);
    EXPECT_TRUE(Link.Sent.isEmpty());
    EXPECT_EQ(GroupRows().first(), QStringLiteral("1|Days"));
}

} // namespace

ZEP_INSTANTIATE_ENGINES(TAccessGroupStoreTest);
