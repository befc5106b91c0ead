/*
 * Gives one test a temporary program folder and points ZEPCENTRAL_HOME at it while the object
 * lives, then puts back the earlier value or unsets it. Lines and LogMessages read CRLF-terminated
 * text files from that folder, and WriteText writes raw bytes into it.
 */
#include "programhome.h"

#include <QFile>

#include <cstdlib>

TProgramHome::TProgramHome()
    : FPrevious(qgetenv("ZEPCENTRAL_HOME"))
    , FHadPrevious(qEnvironmentVariableIsSet("ZEPCENTRAL_HOME"))
{
    setenv("ZEPCENTRAL_HOME", FDir.path().toUtf8().constData(), 1);
}

TProgramHome::~TProgramHome()
{
    // The value is restored only when the variable was set before, so a variable that was unset
    // stays unset rather than becoming empty.
    if (FHadPrevious)
        setenv("ZEPCENTRAL_HOME", FPrevious.constData(), 1);
    else
        unsetenv("ZEPCENTRAL_HOME");
}

QStringList TProgramHome::Lines(const QString& name) const
{
    QFile file(File(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A file ending in "\r\n" leaves an empty last piece, which is dropped below. A file that
    // cannot be opened gives an empty list.
    QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QStringList TProgramHome::LogMessages(const QString& name) const
{
    QStringList messages;
    for (const QString& line : Lines(name)) {
        const int at = line.indexOf(QStringLiteral(": "));
        // Only the first ": " counts, so "a: b: c" gives "b: c". A line without ": " is kept
        // whole.
        messages << (at < 0 ? line : line.mid(at + 2));
    }
    return messages;
}

void TProgramHome::WriteText(const QString& name, const QByteArray& content) const
{
    QFile file(File(name));
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
}
