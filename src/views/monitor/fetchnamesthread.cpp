/*
 * Runs the name lookups on a worker thread and emits the names in card order unless it is stopped
 * first.
 */
#include "fetchnamesthread.h"

TFetchNamesThread::TFetchNamesThread(TCardNameIndex names, const QStringList& cardNumbers, QObject* parent)
    : QThread(parent)
    , FCards(cardNumbers)
    , FNames(std::move(names))
{
    // A finished thread deletes itself.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

TFetchNamesThread::~TFetchNamesThread()
{
    // The destructor stops the loop and waits for run() to return, so FCards and FNames are not
    // freed while run() still reads them.
    FStopped = true;
    wait();
}

void TFetchNamesThread::run()
{
    QStringList names;
    names.reserve(FCards.size());
    for (const QString& card : std::as_const(FCards)) {
        if (FStopped)
            return;
        names << FNames.Find(card);
    }
    if (!FStopped)
        emit NamesFetched(names); // queued to the receivers on the window thread
}
