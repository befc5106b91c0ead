#pragma once
#include <QString>

#include <array>
#include <cstdint>

// Where the controller link tells the operator about input it cannot send (a node number,
// card number or time window that is not hexadecimal). The widgets layer shows the text in
// an error message box; tests record it.
class TOperatorMessages {
public:
    virtual ~TOperatorMessages() = default;
    virtual void ShowError(const QString& text) = 0;
};

// Reads one or two hexadecimal digits ("0a" gives 10). On failure error holds the
// conversion message "'$0g' is not a valid integer value".
bool HexByte(const QString& digits, uint8_t& value, QString& error);

// The two bytes of a node number: its first two and its last two characters, each read as
// a hexadecimal number (node 0a1f gives 0x0A and 0x1F).
struct TNodeNumberBytes {
    uint8_t N1 = 0;
    uint8_t N2 = 0;
};
// False, with an operator text naming the bad value in error, when it cannot be read.
bool NodeNumberToBytes(const QString& nodeNumber, TNodeNumberBytes& bytes, QString& error);
// The four bytes of an 8-digit card number, first byte most significant.
bool CardNumberToBytes(const QString& cardNumber, std::array<uint8_t, 4>& bytes, QString& error);
