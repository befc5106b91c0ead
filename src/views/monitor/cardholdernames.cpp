/*
 * Builds a case-insensitive card-number-to-name index from one store read, keeping the first name
 * seen for each number.
 */
#include "cardholdernames.h"

#include "store/cardholderstore.h"

void TCardHolderNames::Load(TMyDBConnector* db)
{
    FIndex.clear();
    if (!db)
        return;
    const QVector<TCardHolderName> names = TCardHolderStore::ReadAllNames(*db);
    FIndex.reserve(names.size());
    for (const TCardHolderName& name : names) {
        // Keys are stored in lower case, and Find lowers its argument to match. A repeated number
        // keeps its first name.
        const QString card = name.CardNumber.toLower();
        if (!FIndex.contains(card))
            FIndex.insert(card, name.Name);
    }
}

QString TCardHolderNames::Find(const QString& card) const
{
    return FIndex.value(card.toLower());
}
