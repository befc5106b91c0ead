// Reading node and card numbers into packet bytes: what is accepted, and the operator text
// that names a value that is not hexadecimal.
#include "link/linkinput.h"

#include <gtest/gtest.h>

namespace {

// Each accepted node number is four hex digits: the first two give N1 and the last two give N2, so
// "0a1f" gives 0x0A and 0x1F.
TEST(LinkInputTest, NodeAndCardNumbers)
{
    struct TNodeCase {
        const char* Number;
        bool Ok;
        uint8_t N1, N2;
        const char* Conversion;
    };
    const TNodeCase nodes[] = {
        {"0a1f", true, 0x0A, 0x1F, ""},  {"FFFF", true, 0xFF, 0xFF, ""},
        {"0g1f", false, 0, 0, "'$0g'"}, {"0a1 ", false, 0, 0, "'$1 '"},
        {"", false, 0, 0, "'$'"},       {"+1ab", false, 0, 0, "'$+1'"},
    };
    for (const TNodeCase& c : nodes) {
        SCOPED_TRACE(c.Number);
        TNodeNumberBytes bytes;
        QString error;
        EXPECT_EQ(NodeNumberToBytes(c.Number, bytes, error), c.Ok);
        if (c.Ok) {
            EXPECT_EQ(bytes.N1, c.N1);
            EXPECT_EQ(bytes.N2, c.N2);
        } else {
            EXPECT_TRUE(error.contains(QString("\"%1\"").arg(c.Number)));
            EXPECT_TRUE(error.contains(QString(c.Conversion) + " is not a valid integer value")) << error.toStdString();
        }
    }

    std::array<uint8_t, 4> card{};
    QString error;
    ASSERT_TRUE(CardNumberToBytes("00c0ffEE", card, error));
    EXPECT_EQ(card, (std::array<uint8_t, 4>{0x00, 0xC0, 0xFF, 0xEE}));
    // A card number must be exactly eight hex digits in either case, read as four bytes in order;
    // seven digits, nine digits or a non-hex digit all fail.
    for (const char* bad : {"00c0ffe", "00c0ffee1", "00c0ffXe"}) {
        EXPECT_FALSE(CardNumberToBytes(bad, card, error)) << bad;
        EXPECT_TRUE(error.contains(QString("\"%1\"").arg(bad)));
    }
}

} // namespace
