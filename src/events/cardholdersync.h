#pragma once
#include "eventcontext.h"

#include "common/publictypes.h"

#include <cstdint>

class TOperatorMessages;

// Brings the controller in line with a card holder: add the card and set its properties,
// delete it, or store it in a node's local list. Nothing waits for the controller's answer.
class TCardHolderSync {
public:
    TCardHolderSync(const TEventContext& context, TOperatorMessages* messages)
        : FContext(context), FMessages(messages) {}

    // Add packet (unless propertiesOnly), a 500 ms pause that keeps handling incoming packets,
    // then the properties packet. False, with nothing sent, for a card number that is not hexadecimal.
    bool SendCardHolder(const TCardHolder& holder, bool propertiesOnly);
    // Nothing at all while the controller is not connected. With alsoDatabase the card holder is
    // marked deleted first, and the controller is told only when exactly that row changed.
    bool DeleteCardHolder(const QString& cardNumber, bool alsoDatabase);
    // Its two halves, for a caller that marks the row deleted in a transaction of its own and
    // tells the controller only once that is committed. MarkDeleted: true when exactly that row
    // changed (nothing for a card number that is not hexadecimal). SendDeletion: the delete
    // packet and the action-log line; false, with nothing sent, while the controller is away.
    bool MarkDeleted(const QString& cardNumber);
    bool SendDeletion(const QString& cardNumber, bool fromDatabase);
    // Stores (or removes) the card in the local list of a node.
    bool SendLocalCard(const QString& cardNumber, const QString& nodeNumber, bool store);

    // The valid-until date as it travels in the properties packet; 0, 0 when not limited.
    static void PackValidUntil(const QDateTime& lastDay, uint8_t& d1, uint8_t& d2);

    // The pause between add and properties (milliseconds).
    static constexpr int PropertiesPauseMs = 500;

private:
    void LogAction(const QString& line) const;
    bool CardBytes(const QString& cardNumber, uint8_t bytes[4]) const;

    const TEventContext& FContext;
    TOperatorMessages* FMessages;
};
