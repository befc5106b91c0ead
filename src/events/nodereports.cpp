/*
 * Turns each controller node report into a live mutation row, refreshes the matching node record
 * and tells the open views. The code in byte 2 is looked up in a fixed table that gives both its
 * text and which view message is posted. A "Node reporting" report (code 40) from a node missing
 * from the node list registers it: the node is added locally in node group 0 and, when the
 * database is connected, inserted there too. Every report, known or not, ends as a row.
 */
#include "nodereports.h"

#include "accessevents.h"
#include "eventinterfaces.h"

#include "common/translation.h"
#include "common/zepprofile.h"
#include "db/mydbconnector.h"
#include "link/zepconnector.h"
#include "link/zepnode.h"

namespace {

struct TReportCode {
    int Code;
    const char* Text;
    TViewMessage Message;
};

// Texts are marked with TrNoop so they can be collected for translation and are translated only
// when shown; a code missing here still gets a row, but no node update and no view message.
const TReportCode ReportCodes[] = {
    {8, TrNoop("Fire open"), TViewMessage::NodeState},
    {9, TrNoop("Fire reset"), TViewMessage::NodeState},
    {10, TrNoop("Service open"), TViewMessage::NodeState},
    {11, TrNoop("Service reset"), TViewMessage::NodeState},
    {40, TrNoop("Node reporting"), TViewMessage::NodeState},
    {41, TrNoop("Door open"), TViewMessage::NodeState},
    {42, TrNoop("Continous open"), TViewMessage::NodeState},
    {43, TrNoop("Timed-profile activated"), TViewMessage::NodeState},
    {72, TrNoop("Timed-profile de-actived"), TViewMessage::NodeState},
    {73, TrNoop("Continous reset"), TViewMessage::NodeState},
    {105, TrNoop("Door contact alert!"), TViewMessage::DoorContact},
    {106, TrNoop("Door closed"), TViewMessage::NodeState},
    {136, TrNoop("Somebody at the door"), TViewMessage::Doorbell},
    {138, TrNoop("Reporting status"), TViewMessage::NodeState},
};

// Linear search; returns null for a code not in the table, which callers treat as an unknown
// report.
const TReportCode* FindCode(int code)
{
    for (const TReportCode& c : ReportCodes)
        if (c.Code == code)
            return &c;
    return nullptr;
}

} // namespace

QString TNodeReports::ReportText(int code)
{
    const TReportCode* c = FindCode(code);
    return c ? Tr(c->Text) : Tr("Unknow node report");
}

void TNodeReports::HandleNodeReport(const TZEPPacket& packet)
{
    TMutationRow row;
    row.MutDate = Now();
    row.NodeNr = PacketNodeNumber(packet, 3);
    TZEPNode* node = FContext.Nodes ? FindNode(*FContext.Nodes, row.NodeNr) : nullptr;
    row.NodeText = NodeText(node, row.NodeNr);
    const int code = packet[2];
    const TReportCode* known = FindCode(code);
    row.MutText = ReportText(code);

    // Each view message kind has its own profile switch: DoorContact, Doorbell, and all other
    // kinds under BroadcastNodeState; nothing is posted without both a broadcaster and a profile.
    auto post = [this](const TReportCode& c, const TZEPNode* n) {
        if (!FContext.Broadcaster || !FContext.Profile)
            return;
        const TZEPProfile& p = *FContext.Profile;
        const bool on = c.Message == TViewMessage::DoorContact ? p.BroadcastNodeContact
                        : c.Message == TViewMessage::Doorbell  ? p.BroadcastNodeDoorbell
                                                               : p.BroadcastNodeState;
        if (on)
            FContext.Broadcaster->Post({c.Message, n, nullptr, 0});
    };

    // Registration needs a node list to add to; without one, a report from an unknown node only
    // becomes a row.
    if (known && code == 40 && !node && FContext.Nodes) {
        // A node the workstation does not know: put it in no node group and register it.
        if (FContext.Link)
            FContext.Link->SendPacket({0x60, 0x00, 0x98, 0x08, packet[3], packet[4], 0x03, 0x00});
        TZEPNode fresh;
        fresh.NGID = 0;
        fresh.NodeNumber = row.NodeNr;
        fresh.NodeName = row.NodeText;
        fresh.Option(3) = 1;
        TZEPNode& added = FContext.Nodes->Add(fresh);
        UpdateFromReport(added, packet);
        row.AlertText = Tr("New node!");
        if (FContext.DB && FContext.DB->IsConnected())
            FContext.DB->ExecuteAny(
                QStringLiteral("INSERT INTO Node(NGID, NodeNumber, NodeName, NodeOption3) VALUES (0, %1, %2, 1)")
                    .arg(FContext.DB->Quote(row.NodeNr), FContext.DB->Quote(NodeText(nullptr, row.NodeNr))));
    } else if (known && node) {
        UpdateFromReport(*node, packet);
        if (code == 40 && FContext.Link)
            FContext.Link->SendPacket({0x46, 0x00, 0x90, 0x0B, packet[3], packet[4], 0x00, 0x00});
        post(*known, node);
    }
    if (FContext.Mutations)
        FContext.Mutations->AddMutationRow(row);
}
