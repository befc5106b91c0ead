#pragma once
#include <QDateTime>
#include <QString>
#include <stdexcept>

// Raised when a log entry cannot be written; the operation that logged ends there.
class TLogError : public std::runtime_error {
public:
    explicit TLogError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// Plain-text log: one entry per line "timestamp: message", CR LF line ends.
// The file is opened, appended and closed for every entry, so each entry is on
// disk (in the system's file cache) when Log returns and a crash loses nothing written.
class TMyLogger {
public:
    explicit TMyLogger(const QString& path); // creates a missing file empty; throws TLogError
    virtual ~TMyLogger() = default;

    void Log(const QString& message); // throws TLogError
    QString GetFileName() const { return FPath; }

    // The user's short date, a blank, the long time; the time part is left out at exactly midnight.
    static QString FormatTimestamp(const QDateTime& moment);

private:
    QString FPath;
};
