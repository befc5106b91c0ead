/*
 * Appends timestamped lines to a log file, opening, writing and closing it on every call. Log
 * formats the entry; without a write-error handler it hands it straight to Append and lets
 * TLogError escape, with one it queues the entry in FBacklog, writes any dropped-lines note and
 * then the whole backlog, and reports the switch into and out of failure through the handler.
 * Append removes from its buffer whatever reached the file and passes that part to CountAndTrim,
 * whose running line count triggers TrimLogFile.
 */
#include "mylogger.h"

#include "functionlib.h"

#include <QFile>
#include <QLocale>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString SystemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Date and time formats of the user's conventions; the C locale (no conventions) gets
// an unambiguous day-month-year form.
struct TTimestampFormats {
    QString Date;
    QString Time;
};

const TTimestampFormats& Formats()
{
    // Worked out once per process; a later change of the system locale is not seen.
    static const TTimestampFormats formats = [] {
        TTimestampFormats f;
        const QLocale locale = QLocale::system();
        if (locale.language() == QLocale::C) {
            f.Date = QStringLiteral("dd-MM-yyyy");
            f.Time = QStringLiteral("HH:mm:ss");
            return f;
        }
        f.Date = locale.dateFormat(QLocale::ShortFormat);
        // "dd/MM/yy" becomes "dd/MM/yyyy" so logged years keep their century.
        if (!f.Date.contains(QLatin1String("yyyy")))
            f.Date.replace(QLatin1String("yy"), QLatin1String("yyyy"));
        f.Time = LongTimeFormat(locale);
        return f;
    }();
    return formats;
}

} // namespace

TMyLogger::TMyLogger(const QString& path)
    : FPath(path)
{
    // An existing file is never opened here, so its content is kept.
    if (QFile::exists(path))
        return;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw TLogError(QStringLiteral("Cannot create log file %1: %2").arg(path, file.errorString()));
}

QString TMyLogger::FormatTimestamp(const QDateTime& moment)
{
    // QLocale::c() writes the text, so any month or day names in the formats come out in English.
    return DateTimeText(moment, QLocale::c(), Formats().Date, Formats().Time);
}

void TMyLogger::Log(const QString& message)
{
    QByteArray line =
        (FormatTimestamp(QDateTime::currentDateTime()) + QStringLiteral(": ") + message).toLocal8Bit() + "\r\n";
    if (!FOnWriteError) {
        Append(line);
        return;
    }
    // Queued before the attempt so it is written in order behind any older entries still waiting.
    KeepForLater(line);
    try {
        if (FDropped > 0) {
            QByteArray note = (FormatTimestamp(QDateTime::currentDateTime())
                               + QStringLiteral(": %1 log entries lost while the log could not be written").arg(FDropped))
                                  .toLocal8Bit()
                + "\r\n";
            Append(note);
            FDropped = 0;
        }
        // Append removes what it wrote from FBacklog, so after a partial write only the unwritten
        // tail is tried again.
        Append(FBacklog);
    } catch (const TLogError& error) {
        // Only the first failure of a run reaches the handler; later ones return quietly with
        // their entries kept.
        if (!FFailing) {
            FFailing = true;
            FProblem = QString::fromStdString(error.what());
            FOnWriteError(FProblem);
        }
        return;
    }
    if (FFailing) {
        FFailing = false;
        FProblem.clear();
        FOnWriteError(QString());
    }
}

void TMyLogger::KeepForLater(const QByteArray& line)
{
    FBacklog += line;
    if (FBacklog.size() <= BacklogBytes)
        return;
    // The oldest whole lines go; how many is written once the log takes entries again.
    qsizetype cut = 0;
    // With the 1 MiB limit, a backlog 100 bytes over it whose first line is 150 bytes long loses
    // just that line and counts one dropped entry.
    while (FBacklog.size() - cut > BacklogBytes) {
        const qsizetype end = FBacklog.indexOf('\n', cut);
        if (end < 0)
            break;
        cut = end + 1;
        ++FDropped;
    }
    FBacklog.remove(0, cut);
}

void TMyLogger::Append(QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    const QByteArray path = QFile::encodeName(FPath);
    // O_APPEND puts every write at the file's current end, and O_CREAT recreates a log that was
    // deleted meanwhile.
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        throw TLogError(QStringLiteral("Cannot open log file %1: %2").arg(FPath, SystemError(errno)));
    qsizetype done = 0;
    int failure = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            failure = errno;
            break;
        }
        done += n;
    }
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    // What reached the file is not written twice, even when the rest failed.
    const QByteArray written = bytes.left(done);
    bytes.remove(0, done);
    // Bytes that reached the file are counted even when the write then failed.
    CountAndTrim(written);
    if (failure != 0)
        throw TLogError(QStringLiteral("Cannot write log file %1: %2").arg(FPath, SystemError(failure)));
}

int TMyLogger::SetLineLimit(int maxLines, std::function<void(int removed)> onTrimmed)
{
    FMaxLines = maxLines;
    FOnTrimmed = std::move(onTrimmed);
    const TLogTrim trim = TrimLogFile(FPath, maxLines);
    FLines = trim.Lines;
    return trim.Removed;
}

void TMyLogger::CountAndTrim(const QByteArray& written)
{
    // A limit of zero or less turns counting and trimming off.
    if (FMaxLines <= 0)
        return;
    FLines += written.count('\n');
    // With a limit of 1000 the file is cut back to 1000 lines each time it reaches 2000, so it
    // stays between the two.
    if (FLines < 2 * qint64(FMaxLines))
        return;
    const TLogTrim trim = TrimLogFile(FPath, FMaxLines);
    // A trim that failed is tried again after the next limit's worth of lines.
    FLines = trim.Lines >= 0 ? trim.Lines : FMaxLines;
    if (trim.Removed > 0 && FOnTrimmed)
        FOnTrimmed(trim.Removed);
}

void TMyLogger::SetWriteErrorHandler(std::function<void(const QString& problem)> handler)
{
    FOnWriteError = std::move(handler);
}
