#pragma once
#include "eventcontext.h"
#include "eventjournal.h"

#include <QObject>
#include <QTimer>

#include <memory>

class TMyDBConnector;

// Makes each event of the controller durable before it is acknowledged: its writes (mutation,
// attendance, time attendance) go to the database as one transaction, and when the database
// cannot take them (not connected, disk full, read-only, server gone, locked past a short wait)
// the event goes to the journal, which is offered to the database again until it is empty.
// While the journal holds events, new ones join it, so the database receives them in order.
//
// Presence comes out the same whatever the order in which a card's events arrive (from one
// workstation or several, live or from the journal): an event that is not the card's latest by
// event time leaves the attendance list alone and has the card's stays rebuilt from its stored
// events, from the stay it falls in onwards.
//
// A controller sends an event again when it did not see its acknowledgement: on the same link
// (the dispatcher remembers the last messages) and, after a crash or a link that broke, as the
// first event of the new link. So the store keeps what identifies the last event it made durable
// (both packets, pairing byte included) with the event itself: in the same transaction (table
// LastEvents, one row per workstation) or in the same journal line. The first event completed on
// a new link that is that event byte for byte is acknowledged and not stored again.
class TEventStore : public QObject {
    Q_OBJECT
public:
    explicit TEventStore(const TEventContext& context, QObject* parent = nullptr);
    ~TEventStore() override;

    // The journal file; empty: no journal (an event the database cannot take is then not
    // acknowledged). Events left in it by an earlier run are offered to the database.
    void SetJournalFile(const QString& path);
    QString JournalFile() const;
    // Where events the database refuses whatever the try are set aside: beside the journal.
    QString RefusedFile() const;

    // True when the event is durable (stored, or held in the journal); false when it is held
    // nowhere and must not be acknowledged.
    bool Store(TStoredEvent event);

    // For the first event completed on a new link: true when its packets are those of the last
    // event made durable (the controller sends it again; acknowledge it, store nothing). When
    // the last one cannot be known now (the database out of reach), false, and the event with
    // these packets is stored only if the database's last event turns out not to be this one.
    bool IsLastDurable(const QByteArray& packets);
    // Who this workstation is in table LastEvents: host and journal file.
    QString Station() const { return FStation; }

    // Events waiting in the journal.
    int Waiting() const;
    // Why events wait or cannot be stored (the database's or the file system's words); empty
    // when all is well.
    QString Problem() const { return FProblem; }
    // True while an event could be held nowhere (the journal cannot be written either).
    bool Failing() const { return FFailing; }

    // Offers at most maxEvents of the journal to the database, oldest first; returns how many
    // were stored (or found stored already). An event the database refuses as it is (not for
    // want of space, lock or connection) is set aside in the refused file beside the journal.
    int Replay(int maxEvents = ReplaySlice);

    // Events a replay takes in one go before the window gets its turn again.
    static constexpr int ReplaySlice = 100;
    // How long an event waits for another workstation's lock before it goes to the journal.
    static constexpr int LockWaitMs = 300;
    // How often the journal is offered to a database that did not take it.
    static constexpr int RetryMs = 2000;

signals:
    // Waiting, Problem or Failing changed.
    void StateChanged();
    // An event the database refuses whatever the try was set aside in the refused file.
    void EventSetAside(const QString& reason);

private:
    // The event's writes as one transaction; false with the reason (and whether it may pass by
    // itself) when anything failed, and nothing was written then. checkKey: an event that was
    // offered before is stored only when its key is not in the database yet.
    bool Write(const TStoredEvent& event, bool checkKey, QString& error, bool& transient);
    // The event's packets as the last durable one, in the event's transaction.
    bool KeepLast(TMyDBConnector& db, const TStoredEvent& event);
    // The database's last durable event of this workstation: false when it cannot be read.
    bool ReadLast(TMyDBConnector& db, QByteArray& packets);
    void LogResend(const QByteArray& packets) const;
    bool KeepPresence(TMyDBConnector& db, const TStoredEvent& event);
    bool RebuildStays(TMyDBConnector& db, const TStoredEvent& event);
    bool Journal(const TStoredEvent& event, const QString& why);
    bool SetAside(const TStoredEvent& event, const QString& reason);
    void PruneKeys();
    void ScheduleReplay(int delayMs);
    void SetState(const QString& problem, bool failing);
    void Log(const QString& line) const;

    const TEventContext& FContext;
    std::unique_ptr<TEventJournal> FJournal;
    QTimer FReplayTimer;
    QString FProblem;
    bool FFailing = false;
    QString FStation;
    // The packets of the last event made durable, once known.
    QByteArray FLastPackets;
    bool FLastKnown = false;
    // The first event of a link whose packets could not be compared: checked when written.
    QByteArray FUnverified;
};
