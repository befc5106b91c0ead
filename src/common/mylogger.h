#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <stdexcept>

// Raised when a log entry cannot be written; the operation that logged ends there.
class TLogError : public std::runtime_error {
public:
    explicit TLogError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// Plain-text log: one entry per line "timestamp: message", CR LF line ends.
// The file is opened, appended and closed for every entry, so each entry is on
// disk (in the system's file cache) when Log returns and a crash loses nothing written.
//
// Two things a long-running program needs, both off until asked for:
// - a line limit: the file is trimmed to its newest MaxLines lines whenever it reaches twice
//   that, so it stays bounded between restarts;
// - a write-error handler: Log then never throws. An entry that cannot be written is kept
//   (up to BacklogBytes; the oldest go first and their number is written later), the handler
//   hears of the problem once, every later entry retries, and the handler hears an empty text
//   when the log is written again.
class TMyLogger {
public:
    explicit TMyLogger(const QString& path); // creates a missing file empty; throws TLogError
    virtual ~TMyLogger() = default;

    void Log(const QString& message); // throws TLogError unless a write-error handler is set
    QString GetFileName() const { return FPath; }

    // Trim to the newest maxLines lines now and, from now on, whenever the file reaches twice
    // that. onTrimmed hears of every trim made while running (not of this first one).
    // Returns the number of lines removed now.
    int SetLineLimit(int maxLines, std::function<void(int removed)> onTrimmed = {});
    void SetWriteErrorHandler(std::function<void(const QString& problem)> handler);
    bool Failing() const { return FFailing; }
    QString Problem() const { return FProblem; }

    static constexpr qsizetype BacklogBytes = 1 << 20;

    // The user's short date, a blank, the long time; the time part is left out at exactly midnight.
    static QString FormatTimestamp(const QDateTime& moment);

private:
    void Append(QByteArray& bytes); // writes from the front, removing what was written; throws
    void CountAndTrim(const QByteArray& written);
    void KeepForLater(const QByteArray& line);

    QString FPath;
    int FMaxLines = 0;
    qint64 FLines = 0;
    std::function<void(int)> FOnTrimmed;
    std::function<void(const QString&)> FOnWriteError;
    QByteArray FBacklog;
    qint64 FDropped = 0;
    bool FFailing = false;
    QString FProblem;
};
