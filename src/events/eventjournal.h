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
    // Both packets as the controller sent them (16 bytes; empty for an event of no controller):
    // what tells the controller's resend of this event from a new one.
    QByteArray Packets;
    // The first event of a new link at a moment the last durable event was not known (the
    // database out of reach): stored only when the database's last event is not this one.
    bool MaybeResent = false;
};

// Events the database could not take, in arrival order, in a file of their own: one line per
// event with a checksum, flushed to the disk (fdatasync) before Append returns, so an event the
// controller is told about is held somewhere. A line cut short by a crash, or one whose checksum
// does not match, is passed over when reading. The file keeps room set aside in advance, so a
// disk that fills up meanwhile still takes a number of events.
//
// The file only grows while events wait: removing the oldest ones appends a position line (the
// offset of the first event still waiting), so a replay costs in proportion to its events; the
// file is emptied once none waits. A crash offers again at most the events after the last
// position that reached the disk, and their keys find them stored.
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
    // The events waiting, oldest first: all of them, or the oldest maxEvents.
    QList<TStoredEvent> Events() const { return Next(-1); }
    QList<TStoredEvent> Next(int maxEvents) const;
    int Count() const;
    // The packets of the newest event waiting (empty when none waits).
    QByteArray LastPackets() const;
    // The oldest count events are stored elsewhere now: they no longer wait. False, with the
    // reason, when that is not on the disk yet (a crash would then offer them again).
    bool RemoveFirst(int count, QString& error);

    // One line of the file, and back (false for a damaged line or one that is no event).
    static QByteArray Encode(const TStoredEvent& event);
    static bool Decode(const QByteArray& line, TStoredEvent& event);

    // Room set aside at the end of the file.
    static constexpr qint64 ReservedBytes = 256 * 1024;

private:
    // Reads the file once: where it ends, the last position that reached the disk, the events
    // after it.
    void Load() const;
    // Up to maxEvents events (all with -1) from the byte offset on; end receives the offset
    // after the last line read.
    QList<TStoredEvent> ReadFrom(qint64 offset, int maxEvents, qint64& end) const;
    QByteArray ReadBytes(qint64 offset, qint64 size) const;
    bool WriteLine(const QByteArray& line, QString& error);
    // Empties the file (nothing waits), keeping the room set aside.
    bool Reset(QString& error);

    QString FPath;
    int FFile = -1;
    mutable bool FLoaded = false;
    mutable qint64 FEnd = 0;   // where the next line goes
    mutable qint64 FFirst = 0; // the first line that may hold a waiting event
    mutable int FCount = 0;
    mutable QByteArray FLastPackets;
};
