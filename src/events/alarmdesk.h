#pragma once
#include "eventinterfaces.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>
#include <vector>

class TEventStore;
class TMyDBConnector;
class TZEPDataLog;

// One row of table Alarms. AlarmID is 0 while the database has not taken the alarm yet.
struct TAlarm {
    qint64 AlarmID = 0;
    QDateTime Raised;
    TAlarmKind Kind = TAlarmKind::Fire;
    QString NodeNr;
    QString CardNumber;
    QString Text;
    QString AckBy;
    QDateTime AckAt;
    QString Note;
    bool IsOpen() const { return !AckAt.isValid(); }
};

// The kind as the operator reads it, in the language of the moment.
QString AlarmKindText(TAlarmKind kind);
constexpr TAlarmKind AlarmKinds[] = {TAlarmKind::Fire, TAlarmKind::DoorContact, TAlarmKind::RefusedCard,
                                     TAlarmKind::LinkLost, TAlarmKind::EventNotStored};

enum class TAlarmState { Open, Acknowledged, All };

struct TAlarmFilter {
    TAlarmState State = TAlarmState::All;
    int Kind = 0; // 0: every kind, else a TAlarmKind
};

// The alarm desk: alarms stay in table Alarms until an operator acknowledges them, and are kept
// afterwards. An alarm the database cannot take now (it may be the very reason for the alarm)
// waits in memory, counts as open and is written as soon as the database takes it again.
// Also watches the controller link: down for longer than the set delay raises one alarm.
class TAlarmDesk : public QObject, public TAlarmSink {
    Q_OBJECT
public:
    TAlarmDesk(TMyDBConnector* db, TZEPDataLog* dataLog, QObject* parent = nullptr);
    ~TAlarmDesk() override;

    // TAlarmSink
    void RaiseAlarm(TAlarmKind kind, const QString& nodeNr, const QString& card, const QString& text) override;
    bool AlarmOnRefusal(const QString& nodeNr) const override;

    // Open alarms: those in the table not yet acknowledged, and those waiting for the database.
    int OpenCount() const { return FStoredOpen + int(FPending.size()); }
    // Reads the open count and the marked nodes anew (another workstation may have changed
    // them); emits Changed when the count moved. Runs by itself every few seconds.
    void Refresh();

    // Acknowledges an open alarm in the operator's name; false with the reason when it is not
    // stored yet, was acknowledged meanwhile, or the database refused.
    bool Acknowledge(qint64 alarmId, const QString& operatorName, const QString& note, QString& error);
    // Open alarms first, newest on top within each; the waiting ones lead. False when the
    // database could not be read (the waiting ones are listed all the same).
    bool List(const TAlarmFilter& filter, std::vector<TAlarm>& alarms, QString& error) const;
    // Acknowledged alarms listed at most.
    static constexpr int MaxAcknowledgedListed = 1000;

    // The nodes at which a refused card raises an alarm.
    QStringList RefusalNodes() const;
    bool SetRefusalNodes(const QStringList& nodeNumbers, QString& error);

    // The controller link: LinkDown starts the watch, LinkUp ends it. Down for longer than the
    // delay raises "controller link lost" once per loss.
    void SetLinkLostDelay(int seconds);
    int LinkLostDelay() const { return FLinkLostSeconds; }
    void LinkDown();
    void LinkUp();

    // True from LinkDown until the link is back or the alarm is raised.
    bool LinkWatched() const { return FLinkTimer.isActive(); }

    // Events the store could not take raise alarms: each event set aside, and each time events
    // start to be held nowhere (not once per event the controller then sends again).
    void WatchEventStore(TEventStore& store);

    static constexpr int DefaultLinkLostSeconds = 30;
    static constexpr int RefreshMs = 5000;
    // The workstation's clock (tests set their own).
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

signals:
    // An alarm was raised or acknowledged, or the open count changed.
    void Changed();

private:
    bool Store(const TAlarm& alarm);
    void StorePending();
    bool Connected() const;
    int CountStoredOpen(bool& ok) const;
    void LoadRefusalNodes();
    void Log(const QString& line) const;

    TMyDBConnector* FDB;
    TZEPDataLog* FDataLog;
    std::vector<TAlarm> FPending;
    int FStoredOpen = 0;
    QSet<QString> FRefusalNodes;
    QTimer FLinkTimer;
    QTimer FRefreshTimer;
    int FLinkLostSeconds = DefaultLinkLostSeconds;
    bool FLinkDown = false;
    bool FStoreFailing = false;
};
