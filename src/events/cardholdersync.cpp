/*
 * Builds the controller's eight-byte card holder commands and sends them over the link without
 * waiting for replies. Card and node numbers are converted to bytes first. A number that fails
 * conversion is reported to the operator messages, when they are set, and stops the send.
 */
#include "cardholdersync.h"

#include "common/functionlib.h"
#include "common/zepactionlog.h"
#include "db/mydbconnector.h"
#include "link/linkinput.h"
#include "link/zepconnector.h"

#include <QCoreApplication>

void TCardHolderSync::PackValidUntil(const QDateTime& lastDay, uint8_t& d1, uint8_t& d2)
{
    // 0, 0 means no limit, and an invalid date or one before 1900 gives exactly that.
    d1 = d2 = 0;
    if (!lastDay.isValid() || lastDay.date().year() < 1900)
        return;
    const QDate date = lastDay.date();
    const uint8_t y = IntToBcd(date.year() - 2000);
    const uint8_t m = IntToBcd(date.month());
    const uint8_t d = IntToBcd(date.day());
    // Five bits of the BCD year offset ride in the top bits, bits 3-4 above the day and bits 0-2
    // above the month. Example: offset 13 is 0x13, so day 5 gives d1 = 0x05 | 0x80 = 0x85, and
    // month 9 gives d2 = 0x09 | 0x60 = 0x69.
    d1 = uint8_t(d | ((y & 0x18) << 3));
    d2 = uint8_t(m | ((y & 0x07) << 5));
}

void TCardHolderSync::LogAction(const QString& line) const
{
    if (FContext.ActionLog)
        FContext.ActionLog->Log(line);
}

bool TCardHolderSync::CardBytes(const QString& cardNumber, uint8_t bytes[4]) const
{
    std::array<uint8_t, 4> b{};
    QString error;
    if (!CardNumberToBytes(cardNumber, b, error)) {
        if (FMessages)
            FMessages->ShowError(error);
        return false;
    }
    // The caller's array is written only on success.
    std::copy(b.begin(), b.end(), bytes);
    return true;
}

bool TCardHolderSync::SendCardHolder(const TCardHolder& holder, bool propertiesOnly)
{
    uint8_t c[4];
    if (!CardBytes(holder.CardNumber, c))
        return false;
    if (!propertiesOnly) {
        if (FContext.Link)
            FContext.Link->SendPacket({0x49, c[0], c[1], c[2], c[3], 0, 0, 0});
        LogAction(QStringLiteral("Added %1 to server").arg(holder.CardNumber));
    }
    // The controller needs the add to settle; incoming packets are handled meanwhile.
    QCoreApplication::processEvents();
    Delay(PropertiesPauseMs);
    QCoreApplication::processEvents();
    uint8_t d1 = 0, d2 = 0;
    PackValidUntil(holder.CardInactive, d1, d2);
    if (FContext.Link)
        FContext.Link->SendPacket({0x50, uint8_t(holder.AGID & 0xFF), d1, d2, 0, 0, 0, 0});
    LogAction(QStringLiteral("Updated card %1").arg(holder.CardNumber));
    return true;
}

bool TCardHolderSync::DeleteCardHolder(const QString& cardNumber, bool alsoDatabase)
{
    // The link is checked before the database is touched, so a card is not marked deleted while
    // the controller cannot be told.
    if (!FContext.Link || !FContext.Link->IsConnected())
        return false;
    if (alsoDatabase && !MarkDeleted(cardNumber))
        return false;
    return SendDeletion(cardNumber, alsoDatabase);
}

bool TCardHolderSync::MarkDeleted(const QString& cardNumber)
{
    uint8_t c[4];
    // The card number must pass CardBytes before any SQL runs.
    return CardBytes(cardNumber, c) && FContext.DB
        && FContext.DB->Execute(
            QStringLiteral("UPDATE CardHolders SET Deleted = 1 WHERE CardNumber = %1").arg(FContext.DB->Quote(cardNumber)));
}

bool TCardHolderSync::SendDeletion(const QString& cardNumber, bool fromDatabase)
{
    uint8_t c[4];
    if (!FContext.Link || !FContext.Link->IsConnected() || !CardBytes(cardNumber, c))
        return false;
    FContext.Link->SendPacket({0x4A, c[0], c[1], c[2], c[3], 0, 0, 0});
    LogAction(fromDatabase ? QStringLiteral("Deleted %1 from database and server").arg(cardNumber)
                           : QStringLiteral("Deleted %1 from server").arg(cardNumber));
    return true;
}

bool TCardHolderSync::SendLocalCard(const QString& cardNumber, const QString& nodeNumber, bool store)
{
    uint8_t c[4];
    if (!CardBytes(cardNumber, c))
        return false;
    TNodeNumberBytes n;
    QString error;
    if (!NodeNumberToBytes(nodeNumber, n, error)) {
        if (FMessages)
            FMessages->ShowError(error);
        return false;
    }
    if (FContext.Link)
        FContext.Link->SendPacket({0x60, 0x00, 0x80, uint8_t(store ? 0x08 : 0x09), n.N1, n.N2, c[2], c[3]});
    return true;
}
