/*
 * Keeps an append-only file of events, one line each: tab-separated escaped fields followed by an
 * FNV-1a checksum in hex, written with pwrite at FEnd and flushed with fdatasync before the call
 * returns. Load reads the file once. It cuts the bytes at the first zero, which is where the room
 * set aside begins, and after the last newline. It then takes the last valid position line and
 * counts the events that decode from that offset on. Next and RemoveFirst read forward in chunks
 * up to FEnd. RemoveFirst then records the new start in a position line, or empties the file
 * through Reset. Prepare opens the descriptor and sets the room aside; WriteLine and RemoveFirst
 * call it before they write.
 */
#include "eventjournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Event lines: Z2 (Z1, without the packets, came from earlier releases); position lines: ZP.
const QByteArray Tag = QByteArrayLiteral("Z2");
const QByteArray EarlierTag = QByteArrayLiteral("Z1");
const QByteArray PositionTag = QByteArrayLiteral("ZP");
// How much of the file a replay reads at a time.
constexpr qint64 ChunkBytes = 64 * 1024;
const char* const DateFormat = "yyyy-MM-dd HH:mm:ss";

// Backslash, tab, newline, CR and NUL become two-character escapes, so a field never holds the tab
// separator, a line end or the zero that marks the room set aside; "a<TAB>b" becomes a, backslash,
// t, b.
QByteArray Escape(const QString& text)
{
    QByteArray out;
    for (const char c : text.toUtf8()) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\0': out += "\\0"; break;
        default: out += c;
        }
    }
    return out;
}

// Reverses Escape. A lone trailing backslash or an unknown escape letter makes the whole line
// count as damaged, and text is only assigned on success.
bool Unescape(const QByteArray& field, QString& text)
{
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            out += field[i];
            continue;
        }
        if (++i >= field.size())
            return false;
        switch (field[i]) {
        case '\\': out += '\\'; break;
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case '0': out += '\0'; break;
        default: return false;
        }
    }
    text = QString::fromUtf8(out);
    return true;
}

// FNV-1a: finds a line the disk did not keep whole.
quint32 Checksum(const QByteArray& bytes)
{
    // The standard 32-bit FNV offset basis, then XOR and multiply by the FNV prime for each byte.
    quint32 hash = 2166136261u;
    for (const char c : bytes) {
        hash ^= quint8(c);
        hash *= 16777619u;
    }
    return hash;
}

QString ErrnoText(const char* what)
{
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what), QString::fromLocal8Bit(std::strerror(errno)));
}

// A new or renamed file is only found after a crash once its folder is on the disk too.
void SyncFolder(const QString& path)
{
    // Opening the folder can fail; the sync is then passed over without an error.
    const int dir = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// Loops over partial writes and retries on EINTR; any other failure returns false and leaves errno
// for ErrnoText.
bool WriteAllAt(int file, const QByteArray& bytes, qint64 offset)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(file, bytes.constData() + done, size_t(bytes.size() - done), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += n;
    }
    return true;
}

QByteArray WithChecksum(const QByteArray& body)
{
    return body + '\t' + QByteArray::number(Checksum(body), 16);
}

// The body of a line whose checksum matches; false for a damaged line.
bool CheckedBody(const QByteArray& line, QByteArray& body)
{
    // The checksum follows the last tab; the body before it keeps its own tab-separated fields.
    const qsizetype last = line.lastIndexOf('\t');
    if (last < 0)
        return false;
    body = line.left(last);
    bool ok = false;
    // ok is also required, so an unparsable tail that toUInt turns into 0 does not match a body
    // whose hash happens to be 0.
    return line.mid(last + 1).toUInt(&ok, 16) == Checksum(body) && ok;
}

// "Every event before this offset is stored."
QByteArray PositionLine(qint64 offset)
{
    return WithChecksum(PositionTag + '\t' + QByteArray::number(offset));
}

bool DecodePosition(const QByteArray& line, qint64& offset)
{
    QByteArray body;
    if (!line.startsWith(PositionTag) || !CheckedBody(line, body))
        return false;
    const QByteArrayList f = body.split('\t');
    bool ok = false;
    // Exactly two fields, for example "ZP", tab, "4096" before the checksum gives offset 4096; any
    // other shape leaves ok false.
    offset = f.size() == 2 && f[0] == PositionTag ? f[1].toLongLong(&ok) : 0;
    return ok && offset >= 0;
}

} // namespace

TEventJournal::TEventJournal(const QString& path)
    : FPath(path)
{
}

TEventJournal::~TEventJournal()
{
    if (FFile >= 0)
        ::close(FFile);
}

QByteArray TEventJournal::Encode(const TStoredEvent& e)
{
    // Bit 1 is attendance, bit 2 time attendance, bit 4 a possible resend; attendance with
    // MaybeResent is written as 5.
    const int flags = (e.Attendance ? 1 : 0) | (e.TimeAttendance ? 2 : 0) | (e.MaybeResent ? 4 : 0);
    const QByteArrayList fields{Tag,
                                Escape(e.Key),
                                Escape(e.CardNumber),
                                e.MutDate.toString(QLatin1String(DateFormat)).toLatin1(),
                                QByteArray::number(e.MutType),
                                QByteArray::number(e.MutDirection),
                                QByteArray::number(e.MutReason),
                                Escape(e.NodeNr),
                                Escape(e.CardHolder),
                                QByteArray::number(e.DepID),
                                QByteArray::number(flags),
                                Escape(e.NodeName),
                                Escape(e.Refusal),
                                e.Packets.toHex()};
    return WithChecksum(fields.join('\t'));
}

bool TEventJournal::Decode(const QByteArray& line, TStoredEvent& e)
{
    QByteArray body;
    if (!CheckedBody(line, body))
        return false;
    const QByteArrayList f = body.split('\t');
    // Z1 lines have 13 fields and no packet column, so their Packets stay empty; position lines
    // fail here too and are passed over as events.
    if (!((f.size() == 14 && f[0] == Tag) || (f.size() == 13 && f[0] == EarlierTag)))
        return false;
    // Every one of the five numeric fields must parse; a single failure rejects the line.
    bool numbers[5] = {};
    TStoredEvent out;
    out.MutDate = QDateTime::fromString(QString::fromLatin1(f[3]), QLatin1String(DateFormat));
    out.MutType = f[4].toInt(&numbers[0]);
    out.MutDirection = f[5].toInt(&numbers[1]);
    out.MutReason = f[6].toInt(&numbers[2]);
    out.DepID = f[9].toInt(&numbers[3]);
    const int flags = f[10].toInt(&numbers[4]);
    for (const bool n : numbers)
        if (!n)
            return false;
    out.Attendance = flags & 1;
    out.TimeAttendance = flags & 2;
    out.MaybeResent = flags & 4;
    if (f.size() > 13)
        out.Packets = QByteArray::fromHex(f[13]);
    if (!out.MutDate.isValid() || !Unescape(f[1], out.Key) || !Unescape(f[2], out.CardNumber)
        || !Unescape(f[7], out.NodeNr) || !Unescape(f[8], out.CardHolder) || !Unescape(f[11], out.NodeName)
        || !Unescape(f[12], out.Refusal))
        return false;
    // e is untouched unless the whole line is valid.
    e = out;
    return true;
}

void TEventJournal::Load() const
{
    if (FLoaded)
        return;
    // Set before reading, so a missing or unreadable file counts as loaded, with FEnd 0 and
    // nothing waiting.
    FLoaded = true;
    QByteArray bytes;
    {
        QFile file(FPath);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
    }
    // The room set aside is zeros; a line cut short has no line end.
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    // With no newline at all, lastIndexOf gives -1 and the bytes become empty; after this cut,
    // every line ends in '\n', so the indexOf calls below always find one.
    bytes.truncate(bytes.lastIndexOf('\n') + 1);
    FEnd = bytes.size();
    // The last position that reached the disk, then the events after it.
    FFirst = 0;
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype end = bytes.indexOf('\n', at);
        qint64 position = 0;
        // A position line always lies after the lines it skips, so an offset beyond the line's own
        // start is ignored; a later valid line overrides an earlier one.
        if (DecodePosition(bytes.mid(at, end - at), position) && position <= at)
            FFirst = position;
        at = end + 1;
    }
    FCount = 0;
    FLastPackets.clear();
    for (qsizetype at = FFirst; at < bytes.size();) {
        const qsizetype end = bytes.indexOf('\n', at);
        TStoredEvent event;
        if (Decode(bytes.mid(at, end - at), event)) {
            ++FCount;
            FLastPackets = event.Packets;
        }
        at = end + 1;
    }
}

// With the descriptor open it uses pread, retrying on EINTR and stopping at end of file or on an
// error with what it has; before Prepare it reads through QFile by path.
QByteArray TEventJournal::ReadBytes(qint64 offset, qint64 size) const
{
    QByteArray bytes(size, Qt::Uninitialized);
    if (FFile >= 0) {
        qint64 done = 0;
        while (done < size) {
            const ssize_t n = ::pread(FFile, bytes.data() + done, size_t(size - done), off_t(offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += n;
        }
        bytes.truncate(done);
        return bytes;
    }
    QFile file(FPath);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
        return {};
    return file.read(size);
}

// maxEvents counts decoded events only; damaged lines are skipped, but end still moves past them,
// so RemoveFirst also steps over them.
QList<TStoredEvent> TEventJournal::ReadFrom(qint64 offset, int maxEvents, qint64& end) const
{
    QList<TStoredEvent> events;
    QByteArray buffer; // the file from offset on, as far as it was read
    qsizetype at = 0;
    end = offset;
    while (maxEvents < 0 || events.size() < maxEvents) {
        const qsizetype lineEnd = buffer.indexOf('\n', at);
        if (lineEnd < 0) {
            const qint64 readFrom = offset + buffer.size();
            // Reading stops at FEnd, so the zeros of the room set aside and any unsynced write
            // beyond FEnd are never read.
            const QByteArray more = readFrom < FEnd ? ReadBytes(readFrom, std::min(ChunkBytes, FEnd - readFrom)) : QByteArray();
            if (more.isEmpty())
                break;
            // Bytes already consumed are dropped, and offset moves with them, so buffer always
            // starts at file position offset.
            buffer.remove(0, at);
            offset += at;
            at = 0;
            buffer += more;
            continue;
        }
        TStoredEvent event;
        if (Decode(buffer.mid(at, lineEnd - at), event))
            events << event;
        at = lineEnd + 1;
        end = offset + at;
    }
    return events;
}

QList<TStoredEvent> TEventJournal::Next(int maxEvents) const
{
    Load();
    qint64 end = 0;
    return FCount > 0 ? ReadFrom(FFirst, maxEvents, end) : QList<TStoredEvent>();
}

int TEventJournal::Count() const
{
    Load();
    return FCount;
}

QByteArray TEventJournal::LastPackets() const
{
    Load();
    return FCount > 0 ? FLastPackets : QByteArray();
}

bool TEventJournal::Prepare(QString& error)
{
    if (FFile >= 0)
        return true;
    Load();
    // Load runs first so that FEnd and FCount describe the file before it is opened and possibly
    // emptied.
    const bool existed = QFileInfo::exists(FPath);
    QDir().mkpath(QFileInfo(FPath).absolutePath());
    FFile = ::open(QFile::encodeName(FPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (FFile < 0) {
        error = ErrnoText("Cannot open the event journal");
        return false;
    }
    // Events all stored before a crash emptied the file: it starts empty.
    if (FCount == 0 && FEnd > 0) {
        QString resetError;
        Reset(resetError);
    }
    // Room for a good number of events while the disk is still free; no room is no failure.
    if (::posix_fallocate(FFile, 0, off_t(FEnd + ReservedBytes)) == 0)
        ::fdatasync(FFile);
    // Only a newly created file needs its folder entry made durable.
    if (!existed)
        SyncFolder(FPath);
    return true;
}

bool TEventJournal::WriteLine(const QByteArray& line, QString& error)
{
    if (!Prepare(error))
        return false;
    // A line that did not reach the disk is written over by the next one: FEnd stays.
    if (!WriteAllAt(FFile, line + '\n', FEnd)) {
        error = ErrnoText("Cannot write the event journal");
        return false;
    }
    if (::fdatasync(FFile) != 0) {
        error = ErrnoText("Cannot sync the event journal");
        return false;
    }
    // FEnd moves only after the sync succeeds.
    FEnd += line.size() + 1;
    return true;
}

bool TEventJournal::Append(const TStoredEvent& event, QString& error)
{
    if (!WriteLine(Encode(event), error))
        return false;
    // Count and packets change only once the line is on the disk.
    ++FCount;
    FLastPackets = event.Packets;
    return true;
}

// Both callers run Prepare first, so FFile is open here.
bool TEventJournal::Reset(QString& error)
{
    if (::ftruncate(FFile, 0) != 0) {
        error = ErrnoText("Cannot empty the event journal");
        return false;
    }
    if (::posix_fallocate(FFile, 0, off_t(ReservedBytes)) != 0) {
        // no room set aside is no failure
    }
    if (::fdatasync(FFile) != 0) {
        error = ErrnoText("Cannot sync the event journal");
        return false;
    }
    FEnd = 0;
    FFirst = 0;
    FCount = 0;
    FLastPackets.clear();
    return true;
}

// With FFirst 0, three events of 100 bytes each, and count 2: end becomes 200, FCount becomes 1,
// and the line "ZP 200" goes at offset 300. A later Load finds 200 at or below 300 and starts
// there.
bool TEventJournal::RemoveFirst(int count, QString& error)
{
    Load();
    if (count <= 0 || FCount == 0)
        return true;
    qint64 end = FFirst;
    const QList<TStoredEvent> removed = ReadFrom(FFirst, count, end);
    // FFirst and FCount change in memory before anything is written, so after a failed write this
    // run no longer offers those events, while a new run would.
    FFirst = end;
    FCount = std::max(0, FCount - int(removed.size()));
    if (!Prepare(error))
        return false;
    // When emptying fails, a position line is written instead.
    if (FCount == 0 && Reset(error))
        return true;
    return WriteLine(PositionLine(FFirst), error);
}
