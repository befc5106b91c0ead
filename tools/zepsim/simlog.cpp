/*
 * Writes timestamped trace lines either to standard error or to a named file, with the destination
 * chosen once in the constructor. When the log is silent or could not be opened, every writer
 * returns without doing anything.
 */
#include "simlog.h"

#include <QDateTime>
#include <QFileInfo>

#include <cstdio>

TSimLog::TSimLog(const QString& path, bool silent)
{
    // A silent log never opens FFile, so IsOpen stays false and every writer below returns at
    // once.
    if (silent)
        return;
    if (path.isEmpty()) {
        // The stream is unbuffered so that trace lines reach standard error immediately.
        if (!FFile.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered))
            std::fprintf(stderr, "zepsim: cannot write the log to standard error\n");
    } else {
        FToFile = true;
        FFile.setFileName(path);
        // A log file grows from run to run; a device or pipe is written as it is.
        const bool plainFile = !QFileInfo::exists(path) || QFileInfo(path).isFile();
        if (!FFile.open(plainFile ? QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text : QIODevice::WriteOnly))
            std::fprintf(stderr, "zepsim: cannot open log file %s\n", qPrintable(path));
    }
}

void TSimLog::Line(const QString& text)
{
    if (!FFile.isOpen())
        return;
    // Each line starts with the time of day, as in "14:03:07.045 tcp: unplugged".
    const QByteArray line = (QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz ")) + text + QLatin1Char('\n')).toUtf8();
    FFile.write(line);
    FFile.flush();
}

void TSimLog::Received(const QString& front, const TZEPPacket& packet)
{
    // The check is repeated here so that a closed log does not even format the packet.
    if (FFile.isOpen())
        Line(front + QStringLiteral(" in:  ") + packet.ToLogText());
}

void TSimLog::Sent(const QString& front, const TZEPPacket& packet)
{
    if (FFile.isOpen())
        Line(front + QStringLiteral(" out: ") + packet.ToLogText());
}
