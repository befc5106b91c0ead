#pragma once
#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QStringList>

// Collects a child process's standard output as lines (without their ends) as they come, and
// its standard error as it is.
inline void CollectOutputLines(QProcess& process, QStringList& lines, QByteArray& pending, QByteArray& errors)
{
    QObject::connect(&process, &QProcess::readyReadStandardOutput, [&process, &lines, &pending] {
        pending += process.readAllStandardOutput();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            lines << QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
        }
    });
    QObject::connect(&process, &QProcess::readyReadStandardError, [&process, &errors] { errors += process.readAllStandardError(); });
}
