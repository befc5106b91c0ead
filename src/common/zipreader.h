#pragma once
#include <QByteArray>
#include <QMap>
#include <QString>

// Reads the members of a zip archive held in memory (as workbook files are): stored or deflated
// members, found through the central directory. Archives spanning disks and encrypted members
// are refused.
class TZipReader {
public:
    // False with the reason when the data is not a readable zip archive.
    bool Open(const QByteArray& data, QString& error);
    bool Contains(const QString& name) const { return FMembers.contains(name); }
    // The uncompressed content of a member; false with the reason when it is missing, damaged or
    // larger than maxSize.
    bool Read(const QString& name, QByteArray& content, QString& error, qint64 maxSize = 64 * 1024 * 1024) const;

private:
    struct TMember {
        quint16 Method = 0;
        quint16 Flags = 0;
        quint32 Crc = 0;
        quint32 CompressedSize = 0;
        quint32 Size = 0;
        quint32 LocalHeader = 0;
    };
    QByteArray FData;
    QMap<QString, TMember> FMembers;
};
