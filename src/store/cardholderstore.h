#pragma once
#include "storeresult.h"

#include "common/publictypes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>
#include <vector>

class TCardHolderImport;
class TMyDBConnector;
class TStoreSession;

// Which card holders the list shows: what is not given does not filter. Texts are found
// anywhere in their field, exactly as typed (% and _ are no wildcards), whatever the letter case.
struct TCardHolderFilter {
    std::optional<int> DepID;
    std::optional<int> AGID;
    QString Name;
    QString Custom1;
    QString Custom2;
};

// A card number and the name of its holder.
struct TCardHolderName {
    QString CardNumber;
    QString Name;
};

// What becomes of a card holder's photograph when the card holder is saved.
enum class TPhotographChange { Keep, Replace, Remove };

// A node that can keep cards locally, as the editor offers it.
struct TLocalNodeChoice {
    QString NodeNumber;
    bool Loaded = false; // it kept the card when the card holder was loaded
    bool Keep = false;   // it is to keep the card now
};

// One save of the card holder editor: the card holder as the operator leaves it, and what the
// editor had loaded, so that only what the operator changed is written.
struct TCardHolderSave {
    TCardHolder Holder;           // its number is the card shown now (another card replaces the old one)
    QString OriginalNumber;       // the number loaded; empty for a new card holder
    QVector<TLocalNodeChoice> LocalNodes; // in the editor's order
    bool CardFree = false;        // the controller does not know the card: it is added in full, not only its properties
    TPhotographChange Photograph = TPhotographChange::Keep;
    QByteArray PhotographJpeg;    // the new photograph as a JPEG file (Replace)
};

// What the upload of all card holders tells the one who shows it. Total comes once the list is
// read; Sending before and Sent after each card holder's packets; either returns false to stop.
struct TCardHolderUpload {
    std::function<void(int total)> Total;
    std::function<bool(const TCardHolder& holder)> Sending;
    std::function<bool(int done)> Sent;
};

// The card holders of the site, with their photographs and the nodes that keep them locally.
// Every change is one unit of work with its audit rows; the controller is told afterwards, from
// here, exactly what was committed, and nothing when the commit failed.
class TCardHolderStore {
public:
    explicit TCardHolderStore(TStoreSession& session) : FSession(session) {}

    // The card holders (not deleted) that pass the filter, by name, with their first four free
    // fields; empty when the database cannot be read. statement: the statement as it ran, its
    // values in place.
    std::vector<TCardHolder> List(const TCardHolderFilter& filter = {}, QString* statement = nullptr) const;
    // The card holder of the card, all fields: false unless exactly one row that is not deleted
    // has the number (readable false when the database could not be asked).
    bool Find(const QString& card, TCardHolder& holder, bool* readable = nullptr) const;
    // The nodes that keep the card locally.
    QStringList LocalNodes(const QString& card) const;

    // Saves the editor's card holder: a new one (a row of the number left by a deleted card
    // holder is replaced), or a loaded one, possibly with another card that takes the place of
    // the old one (the nodes that kept the old card locally then keep the new one). The
    // controller gets the change and, after it, the photograph file is stored or removed.
    TStoreResult Save(const TCardHolderSave& save);
    // Marks the card holder deleted, then takes the card from the controller. Refused while the
    // controller is not connected: nothing is deleted anywhere then.
    TStoreResult Delete(const QString& card);
    // A card that is not in the database, added as a card holder named after its number in the
    // first access group (a deleted row of the number is replaced).
    TStoreResult AddCard(const QString& card);

    // Checks the rows of an import against the database.
    bool CheckImport(TCardHolderImport& import, QString& error) const;
    // Writes the accepted rows of the last check, all or none; file: where they came from.
    TStoreResult Import(TCardHolderImport& import, const QString& file);
    // Sends every card holder that is not deleted to the controller, one after the other; false
    // when the card holders cannot be read.
    bool Upload(const TCardHolderUpload& steps);

    // The card holder's photograph: data/<profile key>/userimages/<card>.jpg, the number in
    // capitals. Card numbers are the same whatever their letter case, so a photograph is found,
    // replaced and removed under any letter case of its file name.
    QString PhotographFile(const QString& card) const;
    // The stored photograph of the card, or empty when there is none.
    QString FindPhotograph(const QString& card) const;
    // Removes the card's photograph (every letter case of its name).
    void RemovePhotograph(const QString& card) const;

    // True for exactly eight hexadecimal digits.
    static bool IsCardNumber(const QString& text);
    // The names of the card holders that are not deleted, by name; empty when the database cannot
    // be read.
    QVector<TCardHolderName> ActiveNames() const;

private:
    TStoreResult SaveNew(const TCardHolderSave& save);
    TStoreResult SaveExisting(const TCardHolderSave& save);
    void StorePhotograph(const TCardHolderSave& save, bool replaced) const;
    QStringList PhotographFiles(const QString& card) const;

    TStoreSession& FSession;
};
