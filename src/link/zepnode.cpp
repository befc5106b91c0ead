/*
 * Helpers that describe controller nodes and talk to them: names for node types and status bits,
 * loading a node from a Node table row with the columns NodeListQuery selects, updating it from a
 * report packet, and sending commands or option downloads through a connector. Every sending
 * function first turns the node number into bytes and stops with false, showing the error when
 * messages is given, before anything goes out. A null link still runs that check and returns true
 * without sending.
 */
#include "zepnode.h"

#include "linkinput.h"
#include "zepconnector.h"

#include "common/translation.h"
#include "db/mydbconnector.h"

#include <vector>

QString NodeModelName(int type)
{
    // The type indexes the table: 3 gives ZEP130, while 0, 6 to 10 and anything out of range give
    // Unknown.
    static const char* const names[11] = {"Unknown", "ZEP110",  "ZEP120",  "ZEP130",  "ZEP140", "ZEP150",
                                          "Unknown", "Unknown", "Unknown", "Unknown", "Unknown"};
    return QString::fromLatin1(type >= 0 && type <= 10 ? names[type] : "Unknown");
}

QString NodeTypeName(int type)
{
    switch (type) {
    case 1:
        return Tr("Clock/data node");
    case 2:
        return Tr("DOW node");
    case 3:
        return Tr("Pay node");
    case 4:
        return Tr("Showcase node");
    case 5:
        return Tr("I/O node");
    default:
        return QStringLiteral("Unknown");
    }
}

QString NodeStatusText(uint8_t status)
{
    const QString lineEnd = QStringLiteral("\r\n");
    QString text;
    // Each set bit adds its own line in this order, each ended by CRLF: 0x05 gives Timed open then
    // Service open; bits not tested here add nothing, and 0 gives an empty string.
    if (status & 0x01)
        text += Tr("Timed open") + lineEnd;
    if (status & 0x02)
        text += Tr("Fire open") + lineEnd;
    if (status & 0x04)
        text += Tr("Service open") + lineEnd;
    if (status & 0x08)
        text += Tr("Profiled open") + lineEnd;
    if (status & 0x20)
        text += Tr("Continuous open") + lineEnd;
    return text;
}

QString NodeListQuery()
{
    QString sql = QStringLiteral("SELECT NGID, NodeNumber, NodeName, Deleted");
    // Adds NodeOption1 to NodeOption32 between Deleted and the version columns, the names
    // LoadNodeFromRow reads back.
    for (int k = 1; k <= 32; ++k)
        sql += QStringLiteral(", NodeOption%1").arg(k);
    return sql + QStringLiteral(", HardwareVersion, SoftwareVersion FROM Node");
}

TZEPNode LoadNodeFromRow(const TMyQuery& row)
{
    TZEPNode node;
    node.NGID = uint8_t(row.FieldAsInteger(QStringLiteral("NGID")));
    // Number and name are cut to 4 and 20 characters.
    node.NodeNumber = row.FieldAsString(QStringLiteral("NodeNumber")).left(4);
    node.NodeName = row.FieldAsString(QStringLiteral("NodeName")).left(20);
    node.Deleted = row.FieldAsBoolean(QStringLiteral("Deleted"));
    for (int k = 1; k <= 32; ++k)
        node.Option(k) = uint8_t(row.FieldAsInteger(QStringLiteral("NodeOption%1").arg(k)));
    // An empty HardwareVersion column reads 0: the node keeps versions 1 and 1.
    if (row.FieldAsInteger(QStringLiteral("HardwareVersion")) > 0) {
        node.HardwareVersion = row.FieldAsInteger(QStringLiteral("HardwareVersion"));
        node.SoftwareVersion = row.FieldAsInteger(QStringLiteral("SoftwareVersion"));
    }
    return node;
}

TZEPNode* FindNode(TNodeList& list, const QString& nodeNumber)
{
    // The first node with an equal number wins; null when none matches.
    for (TZEPNode& node : list)
        if (node.NodeNumber == nodeNumber)
            return &node;
    return nullptr;
}

QString NodeText(const TZEPNode* node, const QString& nodeNumber)
{
    // A node not in the list reads as Node followed by its number, for example Node 0123.
    return node ? node->NodeName : QStringLiteral("Node ") + nodeNumber;
}

void UpdateFromReport(TZEPNode& node, const TZEPPacket& report)
{
    // A byte 6 or 7 of 2 or more means the report carries versions: bytes 6 and 7 of 3 and 0 set
    // software version 3 and keep the stored hardware version, since 0 is not written. Otherwise
    // the node goes back to versions 1 and 1 with no status.
    if (report[6] >= 2 || report[7] >= 2) {
        if (report[7] > 0)
            node.HardwareVersion = report[7];
        node.SoftwareVersion = report[6];
        node.StatusFlags = report[5];
    } else {
        node.HardwareVersion = 1;
        node.SoftwareVersion = 1;
        node.StatusFlags = 0;
    }
}

namespace {

// Reads the node number first, so that nothing of a command goes out when it is bad.
bool NodeBytes(const TZEPNode& node, TNodeNumberBytes& bytes, TOperatorMessages* messages)
{
    QString error;
    if (NodeNumberToBytes(node.NodeNumber, bytes, error))
        return true;
    if (messages)
        messages->ShowError(error);
    return false;
}

bool SendNodeCommand(TZEPConnector* link, const TZEPNode& node, uint8_t command, TOperatorMessages* messages)
{
    TNodeNumberBytes n;
    if (!NodeBytes(node, n, messages))
        return false;
    // With a null link the number is still checked and true returned, but nothing is sent.
    if (link)
        link->SendPacket({0x46, 0x00, 0x90, command, n.N1, n.N2});
    return true;
}

} // namespace

bool SendNodeOptions(TZEPConnector* link, const TZEPNode& node, TOperatorMessages* messages)
{
    const int type = node.HardwareVersion;
    // HardwareVersion serves as the node type here; types outside 1 to 6 get no download and still
    // count as success.
    if (type < 1 || type > 6)
        return true; // nothing to download for unknown types
    TNodeNumberBytes n;
    if (!NodeBytes(node, n, messages))
        return false;
    // Option 2 picks one bit: 3 gives shift 2 and bit 0x04; 0, or anything above 8, gives no bit.
    const int shift = node.Option(2) - 1;
    const uint8_t openProfileBit = (shift >= 0 && shift < 8) ? uint8_t(1u << shift) : 0;
    std::vector<std::pair<uint8_t, uint8_t>> options = {
        {2, node.Option(3)}, {3, node.NGID},      {4, node.Option(1)}, {5, openProfileBit}, {6, node.Option(4)},
        {7, node.Option(5)}, {8, node.Option(6)}, {10, node.Option(7)}, {12, node.Option(9)}};
    // Type 5 nodes get two more options, with indexes 0x80 and 0x81, after the nine common ones.
    if (type == 5) {
        options.push_back({0x80, node.Option(13)});
        options.push_back({0x81, node.Option(14)});
    }
    // Each option goes out as its own packet in list order; the return value reflects only the
    // node number check, not whether the transport took the packets.
    if (link)
        for (const auto& [index, value] : options)
            link->SendPacket({0x60, 0x00, 0x98, 0x08, n.N1, n.N2, index, value});
    return true;
}

bool SendOpenNode(TZEPConnector* link, const TZEPNode& node, TOperatorMessages* messages)
{
    // Open, continuous open and continuous reset differ only in the command byte passed here.
    return SendNodeCommand(link, node, 0x08, messages);
}

bool SendContinuousOpen(TZEPConnector* link, const TZEPNode& node, TOperatorMessages* messages)
{
    return SendNodeCommand(link, node, 0x09, messages);
}

bool SendContinuousReset(TZEPConnector* link, const TZEPNode& node, TOperatorMessages* messages)
{
    return SendNodeCommand(link, node, 0x0A, messages);
}
