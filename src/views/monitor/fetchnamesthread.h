#pragma once
#include "store/reportrows.h"

#include <QStringList>
#include <QThread>

#include <atomic>

// Fills card-holder names into a list in the background. It is given every card holder's name
// (read on the window thread through the report store), matches the list's card numbers (a
// copy taken at construction) on its own thread, and hands the names to the window thread with
// NamesFetched; it never touches a row itself. Stop() before the owner reloads or clears its
// list: a stopped worker reports nothing. The thread deletes itself when its run ends.
class TFetchNamesThread : public QThread {
    Q_OBJECT
public:
    TFetchNamesThread(TCardNameIndex names, const QStringList& cardNumbers, QObject* parent = nullptr);
    ~TFetchNamesThread() override;

    void Stop() { FStopped = true; }
    bool IsStopped() const { return FStopped; }

signals:
    // names[i] belongs to the i-th card number given; empty when not found. Window thread.
    void NamesFetched(const QStringList& names);

protected:
    void run() override;

private:
    QStringList FCards; // the list's card numbers
    const TCardNameIndex FNames;
    std::atomic<bool> FStopped{false};
};
