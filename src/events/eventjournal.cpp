#include "eventjournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QByteArray Tag = QByteArrayLiteral("Z1");
const char* const DateFormat = "yyyy-MM-dd HH:mm:ss";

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
    const int dir = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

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
    QByteArrayList fields{Tag,
                          Escape(e.Key),
                          Escape(e.CardNumber),
                          e.MutDate.toString(QLatin1String(DateFormat)).toLatin1(),
                          QByteArray::number(e.MutType),
                          QByteArray::number(e.MutDirection),
                          QByteArray::number(e.MutReason),
                          Escape(e.NodeNr),
                          Escape(e.CardHolder),
                          QByteArray::number(e.DepID),
                          QByteArray::number((e.Attendance ? 1 : 0) | (e.TimeAttendance ? 2 : 0)),
                          Escape(e.NodeName),
                          Escape(e.Refusal)};
    const QByteArray body = fields.join('\t');
    return body + '\t' + QByteArray::number(Checksum(body), 16);
}

bool TEventJournal::Decode(const QByteArray& line, TStoredEvent& e)
{
    const qsizetype last = line.lastIndexOf('\t');
    if (last < 0)
        return false;
    const QByteArray body = line.left(last);
    bool ok = false;
    if (line.mid(last + 1).toUInt(&ok, 16) != Checksum(body) || !ok)
        return false;
    const QByteArrayList f = body.split('\t');
    if (f.size() != 13 || f[0] != Tag)
        return false;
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
    if (!out.MutDate.isValid() || !Unescape(f[1], out.Key) || !Unescape(f[2], out.CardNumber)
        || !Unescape(f[7], out.NodeNr) || !Unescape(f[8], out.CardHolder) || !Unescape(f[11], out.NodeName)
        || !Unescape(f[12], out.Refusal))
        return false;
    e = out;
    return true;
}

QByteArray TEventJournal::ReadAll() const
{
    QFile file(FPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    // The room set aside is zeros; a line cut short has no line end.
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    bytes.truncate(bytes.lastIndexOf('\n') + 1);
    return bytes;
}

QList<TStoredEvent> TEventJournal::Events() const
{
    QList<TStoredEvent> events;
    for (const QByteArray& line : ReadAll().split('\n')) {
        TStoredEvent event;
        if (!line.isEmpty() && Decode(line, event))
            events << event;
    }
    FCount = int(events.size());
    return events;
}

int TEventJournal::Count() const
{
    if (FCount < 0)
        Events();
    return FCount;
}

bool TEventJournal::Prepare(QString& error)
{
    if (FFile >= 0)
        return true;
    const bool existed = QFileInfo::exists(FPath);
    QDir().mkpath(QFileInfo(FPath).absolutePath());
    FFile = ::open(QFile::encodeName(FPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (FFile < 0) {
        error = ErrnoText("Cannot open the event journal");
        return false;
    }
    FEnd = ReadAll().size();
    // Room for a good number of events while the disk is still free; no room is no failure.
    if (::posix_fallocate(FFile, 0, off_t(FEnd + ReservedBytes)) == 0)
        ::fdatasync(FFile);
    if (!existed)
        SyncFolder(FPath);
    return true;
}

bool TEventJournal::Append(const TStoredEvent& event, QString& error)
{
    if (!Prepare(error))
        return false;
    const QByteArray line = Encode(event) + '\n';
    // A line that did not reach the disk is written over by the next one: FEnd stays.
    if (!WriteAllAt(FFile, line, FEnd)) {
        error = ErrnoText("Cannot write the event journal");
        return false;
    }
    if (::fdatasync(FFile) != 0) {
        error = ErrnoText("Cannot sync the event journal");
        return false;
    }
    FEnd += line.size();
    if (FCount >= 0)
        ++FCount;
    return true;
}

bool TEventJournal::WriteFile(const QList<TStoredEvent>& events, QString& error)
{
    QByteArray bytes;
    for (const TStoredEvent& event : events)
        bytes += Encode(event) + '\n';
    const QString next = FPath + QStringLiteral(".new");
    const int file = ::open(QFile::encodeName(next).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0) {
        error = ErrnoText("Cannot write the event journal");
        return false;
    }
    const bool ok = WriteAllAt(file, bytes, 0) && ::fdatasync(file) == 0;
    if (!ok)
        error = ErrnoText("Cannot write the event journal");
    ::close(file);
    if (!ok || ::rename(QFile::encodeName(next).constData(), QFile::encodeName(FPath).constData()) != 0) {
        if (ok)
            error = ErrnoText("Cannot replace the event journal");
        ::unlink(QFile::encodeName(next).constData());
        return false;
    }
    SyncFolder(FPath);
    if (FFile >= 0)
        ::close(FFile);
    FFile = -1;
    FCount = int(events.size());
    return Prepare(error);
}

bool TEventJournal::RemoveFirst(int count, QString& error)
{
    const QList<TStoredEvent> events = Events();
    if (count <= 0)
        return true;
    return WriteFile(events.mid(count), error);
}
