#pragma once
#include "zeppacket.h"

#include <QString>

#include <array>
#include <cstdint>
#include <deque>

class TMyQuery;
class TOperatorMessages;
class TZEPConnector;

// One reader or door unit on the controller's bus, keyed by its four-hex-digit node number.
struct TZEPNode {
    int HardwareVersion = 1; // the node type (see NodeModelName)
    int SoftwareVersion = 1;
    uint8_t NGID = 0;        // node group; 0 = none
    QString NodeNumber;      // four hexadecimal digits
    QString NodeName;        // at most 20 characters
    bool Deleted = false;
    uint8_t StatusFlags = 0; // as last reported (see NodeStatusText)
    std::array<uint8_t, 32> NodeOptions{};

    // NodeOption1 to NodeOption32.
    uint8_t& Option(int k) { return NodeOptions[size_t(k - 1)]; }
    uint8_t Option(int k) const { return NodeOptions[size_t(k - 1)]; }
};

// The program-wide list of nodes. Views and messages keep pointers to its records, so a
// record never moves once added; nodes are never removed while the program runs.
class TNodeList {
public:
    TZEPNode& Add(const TZEPNode& node) { return FNodes.emplace_back(node); }
    int Count() const { return int(FNodes.size()); }
    TZEPNode& operator[](int index) { return FNodes[size_t(index)]; }
    const TZEPNode& operator[](int index) const { return FNodes[size_t(index)]; }
    auto begin() { return FNodes.begin(); }
    auto end() { return FNodes.end(); }
    auto begin() const { return FNodes.begin(); }
    auto end() const { return FNodes.end(); }

private:
    std::deque<TZEPNode> FNodes; // deque: adding at the end never moves the records
};

// Model names by node type (0 to 10), not translated.
QString NodeModelName(int type);
// Type names by node type (0 to 10), translated.
QString NodeTypeName(int type);
// One line per set status bit (timed, fire, service, profiled, continuous open), each ended by CR LF.
QString NodeStatusText(uint8_t status);

// The columns of the start-up query that LoadNodeFromRow reads.
QString NodeListQuery();
// A node from the current row of the node query.
TZEPNode LoadNodeFromRow(const TMyQuery& row);
// The first node whose number equals the text exactly; null when there is none.
TZEPNode* FindNode(TNodeList& list, const QString& nodeNumber);
// What a list shows for a node number: the node's name, or "Node " and the number when the
// node is not known.
QString NodeText(const TZEPNode* node, const QString& nodeNumber);
// Takes over a node report (packet 68): versions and status.
void UpdateFromReport(TZEPNode& node, const TZEPPacket& report);

// The commands below send nothing and tell the operator (when messages is set) when the node
// number is not hexadecimal, and then return false. A missing link drops the packets silently.

// Downloads the options: nine packets for node types 1 to 6, two more for type 5, none otherwise.
bool SendNodeOptions(TZEPConnector* link, const TZEPNode& node, TOperatorMessages* messages);
// Opens the door once / starts continuous open / ends continuous open.
bool SendOpenNode(TZEPConnector* link, const TZEPNode& node, TOperatorMessages* messages);
bool SendContinuousOpen(TZEPConnector* link, const TZEPNode& node, TOperatorMessages* messages);
bool SendContinuousReset(TZEPConnector* link, const TZEPNode& node, TOperatorMessages* messages);
