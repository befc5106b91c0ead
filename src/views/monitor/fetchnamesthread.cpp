#include "fetchnamesthread.h"

#include "db/mydbconnector.h"

#include <QHash>

TFetchNamesThread::TFetchNamesThread(TMyDBConnector* db, const QStringList& cardNumbers, QObject* parent)
    : QThread(parent)
{
    for (const QString& card : cardNumbers)
        FCards << card.toLower();
    std::unique_ptr<TMyQuery> query;
    if (db && db->IsConnected() && db->Query(QStringLiteral("SELECT CardNumber, CardHolder FROM CardHolders"), query)) {
        for (query->First(); !query->Eof(); query->Next()) {
            FNumbers << query->FieldAsString(QStringLiteral("CardNumber")).toLower();
            FNames << query->FieldAsString(QStringLiteral("CardHolder"));
        }
    }
    if (db)
        db->FreeQuery(query);
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

TFetchNamesThread::~TFetchNamesThread()
{
    FStopped = true;
    wait();
}

void TFetchNamesThread::run()
{
    // First match wins, as the list of card holders comes.
    QHash<QString, int> first;
    for (int i = 0; i < FNumbers.size() && !FStopped; ++i)
        first.insert(FNumbers.at(i), first.value(FNumbers.at(i), i));
    QStringList names;
    names.reserve(FCards.size());
    for (const QString& card : std::as_const(FCards)) {
        if (FStopped)
            return;
        const auto it = first.constFind(card);
        names << (it == first.constEnd() ? QString() : FNames.at(*it));
    }
    if (!FStopped)
        emit NamesFetched(names); // queued to the receivers on the window thread
}
