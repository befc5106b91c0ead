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
    static const TTimestampFormats formats = [] {
        TTimestampFormats f;
        const QLocale locale = QLocale::system();
        if (locale.language() == QLocale::C) {
            f.Date = QStringLiteral("dd-MM-yyyy");
            f.Time = QStringLiteral("HH:mm:ss");
            return f;
        }
        f.Date = locale.dateFormat(QLocale::ShortFormat);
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
    if (QFile::exists(path))
        return;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw TLogError(QStringLiteral("Cannot create log file %1: %2").arg(path, file.errorString()));
}

QString TMyLogger::FormatTimestamp(const QDateTime& moment)
{
    return DateTimeText(moment, QLocale::c(), Formats().Date, Formats().Time);
}

void TMyLogger::Log(const QString& message)
{
    const QByteArray line =
        (FormatTimestamp(QDateTime::currentDateTime()) + QStringLiteral(": ") + message).toLocal8Bit() + "\r\n";
    const QByteArray path = QFile::encodeName(FPath);
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        throw TLogError(QStringLiteral("Cannot open log file %1: %2").arg(FPath, SystemError(errno)));
    qsizetype done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd, line.constData() + done, size_t(line.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int code = errno;
            ::close(fd);
            throw TLogError(QStringLiteral("Cannot write log file %1: %2").arg(FPath, SystemError(code)));
        }
        done += n;
    }
    if (::close(fd) != 0)
        throw TLogError(QStringLiteral("Cannot write log file %1: %2").arg(FPath, SystemError(errno)));
}
