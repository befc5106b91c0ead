/*
 * Builds the script lines for a small demo installation and then, once started, drives it from a
 * self-rescheduling single-shot timer. Each tick picks a random node from the controller's node
 * table and raises a card presentation, a doorbell or a door contact alert there.
 */
#include "simdemo.h"

#include "simcontroller.h"

namespace {
// The demo installation: eight doors 0010 to 0017 in node groups 1 to 3, fifty cards from
// 1000a000 on in access groups 1 to 3.
constexpr int DemoNodes = 8;
constexpr int DemoCards = 50;
uint32_t DemoCard(int i)
{
    // Cards are 0x111 apart: card 2 is 1000a222 and card 49, the last, is 1000d441.
    return 0x1000a000u + uint32_t(i) * 0x111u;
}
} // namespace

TSimDemo::TSimDemo(TSimController& controller, QObject* parent)
    : QObject(parent)
    , FController(controller)
    , FRandom(QRandomGenerator::securelySeeded())
{
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, &TSimDemo::Tick);
}

QStringList TSimDemo::InstallationLines()
{
    QStringList lines;
    for (int i = 0; i < DemoNodes; ++i) {
        // Node 3 becomes 0x13 padded to four hex digits, "0013"; the modulo deals nodes
        // round-robin to node groups 1, 2 and 3, so node 0013 lands in group 1.
        const QString node = QStringLiteral("%1").arg(0x10 + i, 4, 16, QLatin1Char('0'));
        lines << QStringLiteral("node add %1 2 14").arg(node) << QStringLiteral("node option %1 3 %2").arg(node).arg(1 + i % 3);
    }
    for (int i = 0; i < DemoCards; ++i)
        lines << QStringLiteral("card add %1 %2").arg(CardText(DemoCard(i))).arg(1 + i % 3);
    // Every group may pass everywhere at any time, except group 3 in node group 3.
    int slot = 0;
    for (int group = 1; group <= 3; ++group) {
        // Rule slots are counted per access group, so groups 1 and 2 get slots 1 to 3 while group
        // 3 gets only slots 1 and 2, for node groups 1 and 2.
        slot = 0;
        for (int nodeGroup = 1; nodeGroup <= 3; ++nodeGroup)
            if (!(group == 3 && nodeGroup == 3))
                lines << QStringLiteral("rule %1 %2 %3 0").arg(group).arg(++slot).arg(nodeGroup);
    }
    return lines;
}

void TSimDemo::Start()
{
    // The first tick comes after two seconds; from then on Tick schedules the next one itself.
    FTimer.start(2000);
}

void TSimDemo::Tick()
{
    ++FTicks;
    const auto& nodes = FController.Tables.Nodes;
    if (!nodes.empty()) {
        const uint16_t node = nodes[size_t(FRandom.bounded(int(nodes.size())))].Address;
        QString error;
        // The doorbell test comes first, so tick 187, a multiple of both 11 and 17, rings the
        // doorbell rather than raising a contact alert.
        if (FTicks % 11 == 0) {
            FController.Doorbell(node, error);
        } else if (FTicks % 17 == 0) {
            FController.Contact(node, error);
        } else {
            // About one presentation in ten uses 0badc0de, which lies below the demo range
            // 1000a000 to 1000d441; the direction is out when the coin toss gives 1.
            const uint32_t card = FRandom.bounded(10) == 0 ? 0x0badc0deu : DemoCard(FRandom.bounded(DemoCards));
            FController.Present(card, node, FRandom.bounded(2) == 1, error);
        }
    }
    // The next tick follows 2.5 to just under 5.5 seconds later, and it is scheduled even when the
    // node table is empty.
    FTimer.start(2500 + FRandom.bounded(3000));
}
