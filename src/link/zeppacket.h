#pragma once
#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <initializer_list>

// One packet of the controller protocol: exactly 8 bytes, byte 0 the packet type.
// Payload bytes that a packet type does not use are 0.
struct TZEPPacket {
    std::array<uint8_t, 8> Bytes{};

    TZEPPacket() = default;
    // The given bytes from byte 0 on; the rest stay 0. More than 8 bytes are ignored.
    TZEPPacket(std::initializer_list<uint8_t> bytes);

    uint8_t& operator[](int index) { return Bytes[size_t(index)]; }
    uint8_t operator[](int index) const { return Bytes[size_t(index)]; }
    uint8_t Type() const { return Bytes[0]; }
    bool operator==(const TZEPPacket&) const = default;

    // The 8 bytes as they travel (bytes 0 to 7).
    QByteArray ToByteArray() const;
    // The first 8 bytes of data; missing bytes are 0.
    static TZEPPacket FromBytes(const char* data, int size);

    // Log form: every byte as two lowercase hexadecimal digits followed by two blanks
    // ("01  02  03  04  05  06  07  ab  ").
    QString ToLogText() const;
};
