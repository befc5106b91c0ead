// The hexadecimal fields the workstation sends to the controller (node numbers, card numbers,
// time windows of the access profiles) fed any text, each line of the input as one field.
// Beyond the sanitizers, it checks that a field is accepted exactly when it is hexadecimal in
// the expected width, and that what is accepted travels as the bytes the text names.
#include "fuzzsupport.h"

#include "link/linkinput.h"
#include "link/policyrecords.h"

namespace {

bool IsHex(const QString& text)
{
    for (const QChar c : text)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
              (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return false;
    return !text.isEmpty();
}

template <size_t N>
QString Hex(const std::array<uint8_t, N>& bytes)
{
    QString out;
    for (const uint8_t b : bytes)
        out += QString::asprintf("%02x", b);
    return out;
}

void CheckField(const QString& field)
{
    QString error;
    uint8_t value = 0;
    const QString digits = field.left(3);
    const bool byteOk = HexByte(digits, value, error);
    FUZZ_CHECK(byteOk == (IsHex(digits) && digits.size() <= 2), digits);
    FUZZ_CHECK(!byteOk || value == digits.toUInt(nullptr, 16), digits);
    FUZZ_CHECK(byteOk || !error.isEmpty(), digits);

    std::array<uint8_t, 4> card{};
    error.clear();
    const bool cardOk = CardNumberToBytes(field, card, error);
    FUZZ_CHECK(cardOk == (field.size() == 8 && IsHex(field)), field);
    FUZZ_CHECK(!cardOk || Hex(card) == field.toLower(), field + QStringLiteral(" travels as ") + Hex(card));
    FUZZ_CHECK(cardOk || error.contains(field), error);

    TNodeNumberBytes node;
    error.clear();
    const bool nodeOk = NodeNumberToBytes(field, node, error);
    if (field.size() == 4 && IsHex(field)) {
        FUZZ_CHECK(nodeOk, field);
        FUZZ_CHECK(QString::asprintf("%02x%02x", node.N1, node.N2) == field.toLower(), field);
    }
    FUZZ_CHECK(nodeOk || error.contains(field), error);

    for (const QString& window : ProfileWindows(field, 7)) {
        FUZZ_CHECK(window.size() == TimeWindowLength, window);
        std::array<uint8_t, 5> bytes{};
        error.clear();
        const bool windowOk = TimeWindowBytes(window, bytes, error);
        FUZZ_CHECK(windowOk == IsHex(window), window);
        FUZZ_CHECK(!windowOk || Hex(bytes) == window.toLower(), window + QStringLiteral(" travels as ") + Hex(bytes));
        const TTimeWindow parts = ParseTimeWindow(window);
        DayMaskText(parts.Days);
        TimeWindowText(parts);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::StartQt();
    const QString text = QString::fromUtf8(fuzz::Bytes(data, size));
    for (const QString& line : text.split(QLatin1Char('\n')))
        CheckField(line);
    return 0;
}
