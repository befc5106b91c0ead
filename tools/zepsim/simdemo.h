#pragma once
#include <QObject>
#include <QRandomGenerator>
#include <QStringList>
#include <QTimer>

class TSimController;

// Life in the demo installation: a card every few seconds at one of its doors, now and
// then an unknown card, a doorbell or a door contact alert.
class TSimDemo : public QObject {
    Q_OBJECT
public:
    explicit TSimDemo(TSimController& controller, QObject* parent = nullptr);
    // The controller's tables as the demo installation's workstation would have uploaded them.
    static QStringList InstallationLines();
    void Start();

private:
    void Tick();

    TSimController& FController;
    QTimer FTimer;
    QRandomGenerator FRandom;
    int FTicks = 0;
};
