/*
 * Packs bytes into the fixed 8-byte controller packet and back out; short input leaves zero bytes
 * and extra input is dropped.
 */
#include "zeppacket.h"

TZEPPacket::TZEPPacket(std::initializer_list<uint8_t> bytes)
{
    size_t i = 0;
    for (const uint8_t b : bytes) {
        if (i >= Bytes.size())
            break;
        Bytes[i++] = b;
    }
}

QByteArray TZEPPacket::ToByteArray() const
{
    return QByteArray(reinterpret_cast<const char*>(Bytes.data()), int(Bytes.size()));
}

TZEPPacket TZEPPacket::FromBytes(const char* data, int size)
{
    TZEPPacket packet;
    // A 3-byte read fills bytes 0 to 2; bytes 3 to 7 stay zero.
    for (int i = 0; i < 8 && i < size; ++i)
        packet.Bytes[size_t(i)] = uint8_t(data[i]);
    return packet;
}

QString TZEPPacket::ToLogText() const
{
    QString text;
    text.reserve(32);
    for (const uint8_t b : Bytes)
        text += QString::asprintf("%.2x ", unsigned(b)) + QLatin1Char(' ');
    return text;
}
