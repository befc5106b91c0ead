#pragma once
#include <QObject>

class QSocketNotifier;

// SIGTERM and SIGINT turned into a Qt signal on the thread that made this object: the handler
// only writes a byte to a socket pair, the event loop reads it and emits Requested.
class TTerminationSignal : public QObject {
    Q_OBJECT
public:
    explicit TTerminationSignal(QObject* parent = nullptr);
    ~TTerminationSignal() override; // the default handlers come back

signals:
    void Requested();

private:
    QSocketNotifier* FNotifier = nullptr;
};
