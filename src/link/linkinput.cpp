/*
 * Converts hexadecimal node and card numbers typed by the operator into the bytes sent to the
 * controller. On failure it gives a translated operator text that includes the conversion message
 * of the first bad pair.
 */
#include "linkinput.h"

#include "common/translation.h"

bool HexByte(const QString& digits, uint8_t& value, QString& error)
{
    // Only one or two digits are accepted, so the value always fits a byte: "ff" gives 255, while
    // "" and "1ff" fail.
    bool ok = !digits.isEmpty() && digits.size() <= 2;
    for (const QChar c : digits)
        ok = ok && ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
                    (c >= QLatin1Char('A') && c <= QLatin1Char('F')));
    if (!ok) {
        error = QStringLiteral("'$%1' is not a valid integer value").arg(digits);
        return false;
    }
    value = uint8_t(digits.toUInt(nullptr, 16));
    return true;
}

bool NodeNumberToBytes(const QString& nodeNumber, TNodeNumberBytes& bytes, QString& error)
{
    QString conversion;
    // A number of another length is split the same way; "1" reads as 0x01 for both bytes.
    if (HexByte(nodeNumber.left(2), bytes.N1, conversion) && HexByte(nodeNumber.right(2), bytes.N2, conversion))
        return true;
    error = TrFormat("Node number \"%s\" is not a hexadecimal number (%s). Nothing was sent to the controller.",
                     {nodeNumber, conversion});
    return false;
}

bool CardNumberToBytes(const QString& cardNumber, std::array<uint8_t, 4>& bytes, QString& error)
{
    // The text is preset because a wrong length skips HexByte, and the message must still hold a
    // conversion text.
    QString conversion = QStringLiteral("'$' is not a valid integer value");
    bool ok = cardNumber.size() == 8;
    for (int i = 0; ok && i < 4; ++i)
        ok = HexByte(cardNumber.mid(i * 2, 2), bytes[size_t(i)], conversion);
    if (!ok)
        error = TrFormat("Card number \"%s\" is not an 8-digit hexadecimal number (%s). Nothing was sent to the controller.",
                         {cardNumber, conversion});
    return ok;
}
