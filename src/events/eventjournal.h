#pragma once
#include <QDateTime>
#include <QList>
#include <QString>

// Everything the database receives of one event: the mutation, and what attendance and time
// attendance need. The key tells a stored event from a new one when it is offered again.
struct TStoredEvent {
    QString Key;
    QString CardNumber;
    QDateTime MutDate;
    int MutType = 0;
    int MutDirection = 0;
    int MutReason = 0;
    QString NodeNr;
    QString CardHolder;
    int DepID = 0;
    bool Attendance = false;     // the node keeps attendance (granted events change it)
    bool TimeAttendance = false; // the node keeps time attendance (events without a reason)
    QString NodeName;            // where the card was last seen
    QString Refusal;             // the database's reason when it refused this very event
};

// Events the database could not take, in arrival order, in a file of their own: one line per
// event with a checksum, flushed to the disk (fdatasync) before Append returns, so an event the
// controller is told about is held somewhere. A line cut short by a crash, or one whose checksum
// does not match, is passed over when reading. The file keeps room set aside in advance, so a
// disk that fills up meanwhile still takes a number of events.
class TEventJournal {
public:
    explicit TEventJournal(const QString& path);
    ~TEventJournal();
    TEventJournal(const TEventJournal&) = delete;
    TEventJournal& operator=(const TEventJournal&) = delete;

    QString Path() const { return FPath; }
    // Opens (creating it when missing) and sets room aside; false, with the reason, when the file
    // cannot be opened. Append does it when needed.
    bool Prepare(QString& error);
    // Appends and syncs one event; false, with the reason, when it is not on the disk.
    bool Append(const TStoredEvent& event, QString& error);
    // The events held, oldest first.
    QList<TStoredEvent> Events() const;
    int Count() const;
    // Removes the oldest count events (they are stored elsewhere now); false, with the reason,
    // when the file cannot be rewritten (the events then stay and are offered again).
    bool RemoveFirst(int count, QString& error);

    // One line of the file, and back (false for a damaged line).
    static QByteArray Encode(const TStoredEvent& event);
    static bool Decode(const QByteArray& line, TStoredEvent& event);

    // Room set aside at the end of the file.
    static constexpr qint64 ReservedBytes = 256 * 1024;

private:
    bool WriteFile(const QList<TStoredEvent>& events, QString& error);
    QByteArray ReadAll() const;

    QString FPath;
    int FFile = -1;
    qint64 FEnd = 0; // where the next line goes
    mutable int FCount = -1;
};
