// The node model: loading from a row, updating from a report, option download and
// the per-node commands, status and type texts, and the list whose records never move.
#include "linktestutil.h"

#include "link/zepnode.h"

#include <gtest/gtest.h>

namespace {

// Builds a bare node for the tests. The type goes into HardwareVersion, which the node code reads
// as the node type: 5 gives an I/O node and 0 an unknown one.
TZEPNode Node(const QString& number, int type)
{
    TZEPNode node;
    node.NodeNumber = number;
    node.HardwareVersion = type;
    return node;
}

// Bytes 1 and 2 of a report carry the node number, so 0x0A 0x1F matches "0a1f". Byte 5 is the
// status, byte 6 the software version and byte 7 the hardware version. When both versions are
// below 2, the record is reset to versions 1 and 1 with status 0, whatever status byte the report
// held.
TEST(ZEPNodeTest, ReportUpdatesVersionsAndStatus)
{
    struct TCase {
        uint8_t Status, Software, Hardware;
        int ExpectHardware, ExpectSoftware;
        uint8_t ExpectStatus;
    };
    const TCase cases[] = {
        {0x21, 0x03, 0x05, 5, 3, 0x21}, // a full report
        {0x08, 0x04, 0x00, 4, 4, 0x08}, // hardware 0 keeps the type (4 from before)
        {0x21, 0x01, 0x01, 1, 1, 0x00}, // versions 1 and 1 reset the record
        {0x21, 0x00, 0x00, 1, 1, 0x00},
        {0x02, 0x01, 0x02, 2, 1, 0x02}, // one version of 2 or more is enough
    };
    for (const TCase& c : cases) {
        TZEPNode node = Node("0a1f", 4);
        // Software starts at 9, so a version the report failed to apply would show up as 9 instead
        // of the expected value.
        node.SoftwareVersion = 9;
        UpdateFromReport(node, {0x68, 0x0A, 0x1F, 0, 0, c.Status, c.Software, c.Hardware});
        EXPECT_EQ(node.HardwareVersion, c.ExpectHardware);
        EXPECT_EQ(node.SoftwareVersion, c.ExpectSoftware);
        EXPECT_EQ(node.StatusFlags, c.ExpectStatus);
    }
    // Each set status bit with a text gives one line ending in CRLF, in a fixed order. With 0x21,
    // bit 0 gives "Timed open" and bit 5 gives "Continuous open".
    EXPECT_EQ(NodeStatusText(0x21), "Timed open\r\nContinuous open\r\n");
    EXPECT_EQ(NodeStatusText(0xFF), "Timed open\r\nFire open\r\nService open\r\nProfiled open\r\nContinuous open\r\n");
    EXPECT_EQ(NodeStatusText(0xD0), ""); // bits 4, 6 and 7 give no line
}

// An I/O node (type 5) gets eleven option packets. Each packet has the header 0x60 0x00 0x98 0x08,
// the two node-number bytes, an index and a value. The values trace back to their options: index 2
// carries option 3 (0x13), index 3 the NGID, and index 0x80 option 13 (0x1D). Index 5 carries 4
// here, where Option(2) is 3.
TEST(ZEPNodeTest, OptionDownloadDependsOnTheNodeType)
{
    TZEPNode io = Node("0a1f", 5);
    // Option k gets the value 0x10 + k, so each value in the expected packets shows which option
    // it came from.
    for (int k = 1; k <= 32; ++k)
        io.Option(k) = uint8_t(0x10 + k);
    io.Option(2) = 3;
    io.NGID = 4;
    TPacketRecorder link;
    EXPECT_TRUE(SendNodeOptions(&link, io, nullptr));
    const uint8_t n1 = 0x0A, n2 = 0x1F;
    const QList<TZEPPacket> expected = {
        {0x60, 0x00, 0x98, 0x08, n1, n2, 2, 0x13},  {0x60, 0x00, 0x98, 0x08, n1, n2, 3, 4},
        {0x60, 0x00, 0x98, 0x08, n1, n2, 4, 0x11},  {0x60, 0x00, 0x98, 0x08, n1, n2, 5, 0x04},
        {0x60, 0x00, 0x98, 0x08, n1, n2, 6, 0x14},  {0x60, 0x00, 0x98, 0x08, n1, n2, 7, 0x15},
        {0x60, 0x00, 0x98, 0x08, n1, n2, 8, 0x16},  {0x60, 0x00, 0x98, 0x08, n1, n2, 10, 0x17},
        {0x60, 0x00, 0x98, 0x08, n1, n2, 12, 0x19}, {0x60, 0x00, 0x98, 0x08, n1, n2, 0x80, 0x1D},
        {0x60, 0x00, 0x98, 0x08, n1, n2, 0x81, 0x1E}};
    EXPECT_EQ(link.Sent, expected);

    struct TCase {
        int Type;
        uint8_t Option2;
        int Packets;
        uint8_t Index5Value;
    };
    // Types 0, 7 and 10 send nothing. Types 1, 2, 3 and 6 send nine packets. In the fourth packet,
    // Option(2) values 0, 1 and 2 pass through unchanged, while 9 becomes 0.
    const TCase cases[] = {{0, 1, 0, 0}, {7, 1, 0, 0}, {10, 1, 0, 0}, {1, 1, 9, 0x01},
                           {6, 2, 9, 0x02}, {3, 0, 9, 0x00}, {2, 9, 9, 0x00}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Type);
        link.Sent.clear();
        TZEPNode node = Node("0001", c.Type);
        node.Option(2) = c.Option2;
        SendNodeOptions(&link, node, nullptr);
        ASSERT_EQ(link.Sent.size(), c.Packets);
        if (c.Packets) {
            // Byte 7 of the fourth packet is the value sent at index 5, as in the I/O sequence
            // above.
            EXPECT_EQ(link.Sent[3][7], c.Index5Value);
        }
    }
}

TEST(ZEPNodeTest, OpenCommandsAndNonHexNodeNumbers)
{
    TPacketRecorder link;
    TRecordedMessages messages;
    const TZEPNode node = Node("0a1f", 2);
    SendOpenNode(&link, node, &messages);
    SendContinuousOpen(&link, node, &messages);
    SendContinuousReset(&link, node, &messages);
    // The three commands share the header 0x46 0x00 0x90 and differ only in the fourth byte: 0x08
    // for open, 0x09 for continuous open and 0x0A for continuous reset. The node-number bytes
    // follow.
    EXPECT_EQ(link.Sent, (QList<TZEPPacket>{{0x46, 0x00, 0x90, 0x08, 0x0A, 0x1F},
                                            {0x46, 0x00, 0x90, 0x09, 0x0A, 0x1F},
                                            {0x46, 0x00, 0x90, 0x0A, 0x0A, 0x1F}}));
    EXPECT_TRUE(messages.Errors.isEmpty());

    link.Sent.clear();
    // The node number must parse as unsigned hex: a non-hex digit in either byte, an empty text or
    // a sign is each refused.
    for (const QString bad : {"0g1f", "0a1z", "", "-1"}) {
        SCOPED_TRACE(bad.toStdString());
        messages.Errors.clear();
        const TZEPNode b = Node(bad, 5);
        EXPECT_FALSE(SendOpenNode(&link, b, &messages));
        EXPECT_FALSE(SendNodeOptions(&link, b, &messages));
        // Each refused call adds exactly one error, and the first error quotes the number text as
        // typed.
        ASSERT_EQ(messages.Errors.size(), 2);
        EXPECT_TRUE(messages.Errors[0].contains("\"" + bad + "\""));
        EXPECT_TRUE(messages.Errors[0].contains("is not a valid integer value"));
    }
    // A refused number sends nothing, not even a partial option download.
    EXPECT_TRUE(link.Sent.isEmpty());
    // Without a link a valid command is dropped silently.
    EXPECT_TRUE(SendOpenNode(nullptr, node, &messages));
}

TEST(ZEPNodeTest, LoadsFromARow)
{
    QStringList columns = {"NGID", "NodeNumber", "NodeName", "Deleted"};
    // Every value is larger than its field takes. The NGID and options keep only their low 8 bits
    // (0x103 becomes 3, 0x101 becomes 1). The number is cut to 4 characters and the name to 20.
    QVariantList row = {0x103, "0a1f77", "Front door of the main building", 1};
    for (int k = 1; k <= 32; ++k) {
        columns << QString("NodeOption%1").arg(k);
        row << 0x100 + k;
    }
    columns << "HardwareVersion" << "SoftwareVersion";
    struct TCase {
        QVariant Hardware, Software;
        int ExpectHardware, ExpectSoftware;
    };
    // A null or zero hardware version resets both versions to 1, discarding the software value 7.
    const TCase cases[] = {{5, 7, 5, 7}, {QVariant(), 7, 1, 1}, {0, 7, 1, 1}};
    for (const TCase& c : cases) {
        TMyQuery query;
        query.SetColumns(columns);
        // Values are appended in column order, with the two version columns last, matching the
        // column list above.
        for (const QVariant& v : row + QVariantList{c.Hardware, c.Software})
            query.AppendValue(v);
        query.SetOpen();
        const TZEPNode node = LoadNodeFromRow(query);
        EXPECT_EQ(node.NGID, 3);
        EXPECT_EQ(node.NodeNumber, "0a1f");
        EXPECT_EQ(node.NodeName, "Front door of the ma");
        EXPECT_TRUE(node.Deleted);
        EXPECT_EQ(node.Option(1), 1);
        EXPECT_EQ(node.Option(32), 32);
        EXPECT_EQ(node.StatusFlags, 0);
        EXPECT_EQ(node.HardwareVersion, c.ExpectHardware);
        EXPECT_EQ(node.SoftwareVersion, c.ExpectSoftware);
    }
    // The query's column order matches the column list the row above was built with.
    EXPECT_TRUE(NodeListQuery().startsWith("SELECT NGID, NodeNumber, NodeName, Deleted, NodeOption1, NodeOption2, "));
    EXPECT_TRUE(NodeListQuery().endsWith("NodeOption32, HardwareVersion, SoftwareVersion FROM Node"));
}

TEST(ZEPNodeTest, ListRecordsStayInPlaceAndAreFoundByExactNumber)
{
    TNodeList list;
    // Keeps the address of the first record, to show that 999 further additions do not relocate
    // it.
    TZEPNode* first = &list.Add(Node("0001", 1));
    for (int i = 2; i <= 1000; ++i)
        list.Add(Node(QString::asprintf("%04x", i), 1));
    // The number 00ff is already present at index 254 (record i sits at index i - 1, and 0xff is
    // 255). FindNode returns that earlier record, not this one.
    list.Add(Node("00ff", 2)); // a second record with a number already present
    EXPECT_EQ(&list[0], first);
    EXPECT_EQ(FindNode(list, "0001"), first);
    EXPECT_EQ(FindNode(list, "00ff"), &list[254]);
    // Matching is exact text, so a different letter case finds nothing.
    EXPECT_EQ(FindNode(list, "00FF"), nullptr);
    EXPECT_EQ(FindNode(list, "9999"), nullptr);
}

TEST(ZEPNodeTest, ModelAndTypeNames)
{
    const char* models[] = {"Unknown", "ZEP110", "ZEP120", "ZEP130", "ZEP140", "ZEP150", "Unknown"};
    const char* types[] = {"Unknown", "Clock/data node", "DOW node", "Pay node", "Showcase node", "I/O node", "Unknown"};
    // Indices 1 to 5 are named. Index 0, index 6 and anything outside the table fall back to
    // "Unknown".
    for (int t = 0; t <= 6; ++t) {
        EXPECT_EQ(NodeModelName(t), models[t]);
        EXPECT_EQ(NodeTypeName(t), types[t]);
    }
    EXPECT_EQ(NodeModelName(11), "Unknown");
    EXPECT_EQ(NodeTypeName(-1), "Unknown");
}

} // namespace
