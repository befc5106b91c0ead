#pragma once
#include <QHash>
#include <QString>
#include <QStringList>

class TMyDBConnector;

// Every card holder's name by card number, read with one statement (deleted card holders
// included). Card numbers match whatever their letter case; where the table holds a number
// twice, the first row of the result wins.
class TCardHolderNames {
public:
    // Reads the names; stays empty when the database is not connected or the query fails.
    void Load(TMyDBConnector* db);
    bool IsEmpty() const { return FIndex.isEmpty(); }
    // The name of the card, empty when it is not known.
    QString Find(const QString& card) const;

private:
    QHash<QString, QString> FIndex; // lower-case card number -> name
};
