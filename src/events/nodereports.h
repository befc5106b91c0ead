#pragma once
#include "eventcontext.h"

#include "link/zeppacket.h"

#include <QDateTime>
#include <functional>

// Shows every node report (packet 44) as a row of the live list, keeps the node record up to
// date, tells the open views, and registers nodes that come onto the bus unknown.
// Node reports are neither stored nor acknowledged.
class TNodeReports {
public:
    explicit TNodeReports(const TEventContext& context) : FContext(context) {}

    void HandleNodeReport(const TZEPPacket& packet);
    // The text of a report code ("Door open"), or the unknown-report text.
    static QString ReportText(int code);

    // The workstation's clock (tests set their own).
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

private:
    const TEventContext& FContext;
};
