#include "cardholdernames.h"

#include "db/mydbconnector.h"

void TCardHolderNames::Load(TMyDBConnector* db)
{
    FIndex.clear();
    std::unique_ptr<TMyQuery> query;
    if (db && db->IsConnected() && db->Query(QStringLiteral("SELECT CardNumber, CardHolder FROM CardHolders"), query)) {
        FIndex.reserve(query->RecordCount());
        for (query->First(); !query->Eof(); query->Next()) {
            const QString card = TMyQuery::ToText(query->Field(0)).toLower();
            if (!FIndex.contains(card))
                FIndex.insert(card, TMyQuery::ToText(query->Field(1)));
        }
    }
    if (db)
        db->FreeQuery(query);
}

QString TCardHolderNames::Find(const QString& card) const
{
    return FIndex.value(card.toLower());
}
