/*
 * Reads a zip archive held in a byte array. Open finds the end-of-central-directory record, walks
 * the central directory once, and maps each member name to its sizes, checksum, flags and local
 * header offset. Read then looks up a member, skips its local header to the data, copies stored
 * data or inflates deflated data, and checks the CRC-32. Open must succeed before Read, because
 * Read works only on the data and members that Open kept.
 */
#include "zipreader.h"

#include <zlib.h>

namespace {

// Little-endian 16-bit value at offset at; the caller keeps at+1 inside the data.
quint16 Word(const QByteArray& d, qint64 at)
{
    return quint16(uint8_t(d[at]) | uint8_t(d[at + 1]) << 8);
}

quint32 Long(const QByteArray& d, qint64 at)
{
    return quint32(Word(d, at)) | quint32(Word(d, at + 2)) << 16;
}

} // namespace

bool TZipReader::Open(const QByteArray& data, QString& error)
{
    FData = data;
    FMembers.clear();
    // The end-of-central-directory record: 22 bytes plus a comment of at most 65 535.
    qint64 end = -1;
    // The record starts at least 22 bytes from the end. The search goes back at most another 65
    // 535 bytes, the longest comment, or stops at the start of the data.
    for (qint64 at = data.size() - 22; at >= 0 && at >= data.size() - 22 - 65535; --at)
        if (Long(data, at) == 0x06054b50) {
            end = at;
            break;
        }
    if (end < 0) {
        error = QStringLiteral("not a zip archive");
        return false;
    }
    const quint16 entries = Word(data, end + 10);
    const quint32 size = Long(data, end + 12);
    qint64 at = Long(data, end + 16);
    // A nonzero disk number means a multi-disk archive. The directory must also end before the
    // record itself.
    if (Word(data, end + 4) != 0 || at + size > end) {
        error = QStringLiteral("unsupported or damaged zip archive");
        return false;
    }
    for (int i = 0; i < entries; ++i) {
        if (at + 46 > end || Long(data, at) != 0x02014b50) {
            error = QStringLiteral("damaged zip directory");
            return false;
        }
        TMember member;
        member.Flags = Word(data, at + 8);
        member.Method = Word(data, at + 10);
        member.Crc = Long(data, at + 16);
        member.CompressedSize = Long(data, at + 20);
        member.Size = Long(data, at + 24);
        const quint16 nameLength = Word(data, at + 28);
        const quint16 extraLength = Word(data, at + 30);
        const quint16 commentLength = Word(data, at + 32);
        member.LocalHeader = Long(data, at + 42);
        if (at + 46 + nameLength > end) {
            error = QStringLiteral("damaged zip directory");
            return false;
        }
        FMembers.insert(QString::fromUtf8(data.constData() + at + 46, nameLength), member);
        // Each entry has 46 fixed bytes, then its name, extra field and comment. A later duplicate
        // name replaces the earlier one in the map.
        at += 46 + nameLength + extraLength + commentLength;
    }
    return true;
}

bool TZipReader::Read(const QString& name, QByteArray& content, QString& error, qint64 maxSize) const
{
    content.clear();
    const auto it = FMembers.constFind(name);
    if (it == FMembers.constEnd()) {
        error = QStringLiteral("%1 is missing").arg(name);
        return false;
    }
    const TMember& m = *it;
    const qint64 header = m.LocalHeader;
    if (header + 30 > FData.size() || Long(FData, header) != 0x04034b50) {
        error = QStringLiteral("%1 is damaged").arg(name);
        return false;
    }
    // The local header has its own name and extra lengths, which can differ from the directory's,
    // so the data start comes from them.
    const qint64 start = header + 30 + Word(FData, header + 26) + Word(FData, header + 28);
    if ((m.Flags & 0x0001) || (m.Method != 0 && m.Method != 8)) {
        error = QStringLiteral("%1 is encrypted or compressed in an unsupported way").arg(name);
        return false;
    }
    if (start + qint64(m.CompressedSize) > FData.size() || qint64(m.Size) > maxSize) {
        error = QStringLiteral("%1 is damaged or too large").arg(name);
        return false;
    }
    if (m.Method == 0) {
        content = FData.mid(start, m.CompressedSize);
    } else {
        content.resize(qsizetype(m.Size));
        z_stream z{};
        // Negative window bits select raw deflate with no zlib header, which is how zip members
        // store it.
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
            error = QStringLiteral("cannot inflate %1").arg(name);
            return false;
        }
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(FData.constData() + start));
        z.avail_in = m.CompressedSize;
        z.next_out = reinterpret_cast<Bytef*>(content.data());
        z.avail_out = m.Size;
        const int result = inflate(&z, Z_FINISH);
        // The buffer was sized from the directory's uncompressed size, and inflation must fill
        // exactly that many bytes.
        const bool complete = result == Z_STREAM_END && z.total_out == m.Size;
        inflateEnd(&z);
        if (!complete) {
            content.clear();
            error = QStringLiteral("%1 is damaged").arg(name);
            return false;
        }
    }
    // The CRC-32 covers the uncompressed bytes, so it is checked for stored and deflated members
    // alike.
    if (crc32(0, reinterpret_cast<const Bytef*>(content.constData()), uInt(content.size())) != m.Crc) {
        content.clear();
        error = QStringLiteral("%1 is damaged (checksum)").arg(name);
        return false;
    }
    return true;
}
