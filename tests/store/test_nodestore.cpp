// Nodes and node groups through their store: names as typed, a node save audited and all or
// nothing with its download after the commit, a node or group removed meanwhile refused in the
// operator's words, and reads that hand out the node list's own records.
#include "controllerfixture.h"

namespace {

// The controller fixture supplies the server, the recording link, the message sink and a second
// station used below.
class TNodeStoreTest : public TControllerStoreTest {
protected:
    void SetUp() override
    {
        TControllerStoreTest::SetUp();
        // If the base SetUp hit a fatal assertion, the rows are not inserted.
        if (HasFatalFailure())
            return;
        // Two nodes go into group 1, one ungrouped (NGID 0) and one deleted in group 2. The
        // hardware versions differ so the reads below can tell the records apart.
        Run(QStringLiteral("INSERT INTO Node (NGID, NodeNumber, NodeName, Deleted, HardwareVersion, SoftwareVersion) "
                           "VALUES(1, \"0010\", \"Main entrance\", 0, 1, 3)"));
        Run(QStringLiteral("INSERT INTO Node (NGID, NodeNumber, NodeName, Deleted, HardwareVersion, SoftwareVersion) "
                           "VALUES(1, \"0011\", \"Back door\", 0, 2, 3)"));
        Run(QStringLiteral("INSERT INTO Node (NGID, NodeNumber, NodeName, Deleted, HardwareVersion, SoftwareVersion) "
                           "VALUES(0, \"0012\", \"Attic\", 0, 5, 3)"));
        Run(QStringLiteral("INSERT INTO Node (NGID, NodeNumber, NodeName, Deleted, HardwareVersion, SoftwareVersion) "
                           "VALUES(2, \"0013\", \"Old gate\", 1, 1, 3)"));
    }
    TNodeStore& Nodes() { return Store->Nodes(); }
    TZEPNode& Node(const QString& number)
    {
        // The record returned is the node list's own, so changes the test makes to it are what
        // Save sees and what a failed save must restore.
        for (TZEPNode* node : Nodes().InGroup(1))
            if (node->NodeNumber == number)
                return *node;
        ADD_FAILURE() << "no node " << number.toStdString();
        // An unknown number is reported, and a shared static record is returned so the caller
        // keeps running.
        static TZEPNode none;
        return none;
    }
    QStringList NodeRow(const QString& number) const
    {
        return Rows(QStringLiteral("SELECT NodeNumber, NodeName, NGID, Deleted, NodeOption1, NodeOption3, HardwareVersion, "
                                   "SoftwareVersion FROM Node WHERE NodeNumber = \"%1\"")
                        .arg(number));
    }
};

TEST_P(TNodeStoreTest, NamesComeBackExactlyAsTyped)
{
    TZEPNode& node = Node(QStringLiteral("0010"));
    for (const QString& name : AwkwardNames()) {
        SCOPED_TRACE(name.toStdString());
        // The copy is the state Save compares against, taken before the name changes.
        const TZEPNode before = node;
        node.NodeName = name;
        // The third argument false means no download, so only the row is written.
        ASSERT_TRUE(Nodes().Save(node, before, false, &Messages));
        EXPECT_EQ(Scalar(QStringLiteral("SELECT NodeName FROM Node WHERE NodeNumber = \"0010\"")).toString(), name);

        // Index 1 of the server's groups holds NGID 2, as index 2 holds NGID 3 below. The old name
        // is taken before the rename for the action text.
        const QString old = Server->NodeGroups[1].NGName;
        ASSERT_TRUE(Nodes().RenameGroup(2, name));
        EXPECT_EQ(Scalar(QStringLiteral("SELECT NGName FROM NodeGroup WHERE NGID = 2")).toString(), name);
        // The server's copy is cut to the first 20 characters, while the database keeps the whole
        // name.
        EXPECT_EQ(Server->NodeGroups[1].NGName, name.left(20));
        EXPECT_EQ(Session.Actions.last(), QStringLiteral("Updated nodegroup name: ") + old + QStringLiteral(" -> ") + name);
    }
}

TEST_P(TNodeStoreTest, ASaveIsAuditedAndAllOrNothingAndDownloadsOnlyAfterTheCommit)
{
    TZEPNode& node = Node(QStringLiteral("0010"));
    const TZEPNode before = node;
    const QStringList stored = NodeRow(QStringLiteral("0010"));
    const int audited = AuditRowCount();
    node.NGID = 2;
    // Two values change on the list's own record: the group and option 3.
    node.Option(3) = 0x02;

    // The audit trail refusing its row undoes the change; the record gets its values back.
    FailNext(QStringLiteral("^INSERT INTO AuditTrail"));
    // With the audit row refused, the node row is unchanged and no audit row remains. The record
    // itself is set back to NGID 1 and its old options, and nothing is sent before a commit.
    const TStoreResult failed = Nodes().Save(node, before, true, &Messages);
    EXPECT_TRUE(failed.IsFailure());
    EXPECT_TRUE(failed.Reason().contains(QStringLiteral("refused by the test"))) << failed.Reason().toStdString();
    EXPECT_EQ(NodeRow(QStringLiteral("0010")), stored);
    EXPECT_EQ(AuditRowCount(), audited);
    EXPECT_EQ(node.NGID, 1);
    EXPECT_EQ(node.NodeOptions, before.NodeOptions);
    EXPECT_TRUE(Link.Sent.isEmpty());

    // The failed save restored the record, so both changes are made again.
    node.NGID = 2;
    node.Option(3) = 0x02;
    ASSERT_TRUE(Nodes().Save(node, before, true, &Messages));
    // The columns follow NodeRow: NGID is now 2, option 1 is 0 and option 3 is 2.
    EXPECT_EQ(NodeRow(QStringLiteral("0010")), QStringList{"0010|Main entrance|2|0|0|2|1|3"});
    EXPECT_EQ(AuditRowCount(), audited + 2);
    // The download sends nine packets once the save has committed, and the first two are checked
    // byte for byte.
    ASSERT_EQ(Link.Sent.size(), 9);
    EXPECT_EQ(Link.Sent[0], (TZEPPacket{0x60, 0x00, 0x98, 0x08, 0x00, 0x10, 2, 0x02}));
    EXPECT_EQ(Link.Sent[1], (TZEPPacket{0x60, 0x00, 0x98, 0x08, 0x00, 0x10, 3, 2}));

    // Without download nothing goes out.
    Link.Sent.clear();
    // The saved state becomes the new baseline, so only Deleted differs in this save.
    const TZEPNode moved = node;
    node.Deleted = true;
    ASSERT_TRUE(Nodes().Save(node, moved, false, &Messages));
    EXPECT_TRUE(Link.Sent.isEmpty());
    // Section 3 of the row is the Deleted column.
    EXPECT_EQ(NodeRow(QStringLiteral("0010")).value(0).section('|', 3, 3), QStringLiteral("1"));
}

TEST_P(TNodeStoreTest, ANodeOrGroupRemovedMeanwhileIsRefusedInTheOperatorsWords)
{
    TZEPNode& node = Node(QStringLiteral("0011"));
    std::unique_ptr<TMyDBConnector> other = OtherStation();
    ASSERT_TRUE(other->Execute(QStringLiteral("DELETE * FROM Node WHERE NodeNumber = ?"), {QStringLiteral("0011")}));
    // Group 3 is the server's index 2, which keeps the name "Node group 3" in the check below.
    ASSERT_TRUE(other->Execute(QStringLiteral("DELETE * FROM NodeGroup WHERE NGID = ?"), {3}));
    const int audited = AuditRowCount();

    const TZEPNode before = node;
    node.NodeName = QStringLiteral("Renamed");
    const TStoreResult saved = Nodes().Save(node, before, true, &Messages);
    EXPECT_TRUE(saved.IsRefusal());
    // The refusal names the node by its stored name and number, not by the name just typed, and
    // the record goes back to that name.
    EXPECT_EQ(saved.Reason(), QStringLiteral("Node \"Back door\" (0011) no longer exists."));
    EXPECT_EQ(node.NodeName, QStringLiteral("Back door"));
    EXPECT_TRUE(Link.Sent.isEmpty());

    const TStoreResult renamed = Nodes().RenameGroup(3, QStringLiteral("Hall"));
    EXPECT_TRUE(renamed.IsRefusal());
    EXPECT_EQ(renamed.Reason(), QStringLiteral("Node group \"Node group 3\" no longer exists."));
    // The refused rename leaves the server's copy of the group alone, and neither refusal writes
    // an audit row.
    EXPECT_EQ(Server->NodeGroups[2].NGName, QStringLiteral("Node group 3"));
    EXPECT_EQ(AuditRowCount(), audited);
}

TEST_P(TNodeStoreTest, ReadsHandOutTheNodeListsOwnRecords)
{
    const std::vector<TZEPNode*> group = Nodes().InGroup(1);
    ASSERT_EQ(group.size(), 2u);
    // The node list holds only what has been read so far, here the two nodes of group 1.
    EXPECT_EQ(Session.NodeList.Count(), 2);
    const std::vector<TZEPNode*> ungrouped = Nodes().InGroup(0);
    const std::vector<TZEPNode*> deleted = Nodes().Deleted();
    ASSERT_EQ(ungrouped.size(), 1u);
    ASSERT_EQ(deleted.size(), 1u);
    // The ungrouped node is Attic, with hardware version 5, and the only deleted one is 0013.
    EXPECT_EQ(ungrouped[0]->HardwareVersion, 5);
    EXPECT_EQ(deleted[0]->NodeNumber, QStringLiteral("0013"));
    // Read again, the nodes are the same records: nothing is added twice.
    const std::vector<TZEPNode*> byName = Nodes().ByName();
    QStringList names;
    for (const TZEPNode* node : byName)
        names << node->NodeName;
    // The deleted node is not listed, and the other three come sorted by name.
    EXPECT_EQ(names, (QStringList{"Attic", "Back door", "Main entrance"}));
    EXPECT_EQ(byName[0], ungrouped[0]);
    EXPECT_EQ(byName[2], group[0]);
    // ByName returns the same pointers as the earlier reads. The list grows only by the node not
    // read before, to the 4 records in the database.
    EXPECT_EQ(Session.NodeList.Count(), 4);
}

} // namespace

ZEP_INSTANTIATE_ENGINES(TNodeStoreTest);
