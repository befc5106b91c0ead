/*
 * Keeps card holders in CardHolders and the nodes that keep each card locally in LocalCardHolders.
 * Each change runs as one TUnitOfWork: Watch registers the rows the audit trail compares, the Run
 * lambda writes, and the queued TSends are played to the card holder sync only after Run succeeds,
 * so the controller hears nothing of a failed change. Removal is soft: the row gets Deleted set,
 * reads filter on NOT Deleted, and TakeCard clears such a row before its number is reused.
 * Photograph files named after the card are handled after the database part of a save.
 */
#include "cardholderstore.h"

#include "storesession.h"
#include "unitofwork.h"

#include "common/translation.h"
#include "db/cardholderimport.h"
#include "db/mydbconnector.h"
#include "events/cardholdersync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

namespace {
// The kind under which the audit trail records card holder rows, shared by every Watch in this
// file.
const QString Kind = QStringLiteral("Card holder");
constexpr int TextLimit = 50; // the name and the free fields

using TSends = QVector<std::function<void(TCardHolderSync&)>>;

// The audit trail watches the card holders of these numbers: their rows and the nodes that keep
// their cards locally, as one field of the row.
void Watch(TUnitOfWork& work, const QStringList& cards)
{
    // Duplicates are dropped without regard to letter case. For example, {"ab12cd34", "AB12CD34"}
    // binds one value, so IN gets one mark per distinct card.
    QVariantList numbers;
    QStringList seen;
    for (const QString& card : cards)
        if (!seen.contains(card, Qt::CaseInsensitive)) {
            seen << card;
            numbers << card;
        }
    // One mark per distinct number; the same text and values bind both statements inside the
    // lambda.
    const QString in = TMyDBConnector::Marks(int(numbers.size()));
    // Captures the marks and numbers by value, so the lambda does not depend on locals of Watch.
    work.Watch(Kind, [in, numbers](TMyDBConnector& db) {
        TAuditRows rows = TAuditTrail::ReadRows(
            db, QStringLiteral("SELECT CardNumber, CardHolder, DepID, AGID, CardCustom1, CardCustom2, CardCustom3, CardCustom4, "
                               "CardCustom5, CardCustom6, CardCustom7, CardCustom8, CardInactive, Deleted FROM CardHolders "
                               "WHERE CardNumber IN (%1)")
                    .arg(in),
            numbers);
        // Node numbers are keyed by the lowercased card number, so they join to the audit row keys
        // whatever letter case either table stores. ORDER BY NodeNumber keeps the joined text
        // stable.
        QMap<QString, QStringList> nodes;
        std::unique_ptr<TMyQuery> query;
        if (db.Query(QStringLiteral("SELECT CardNumber, NodeNumber FROM LocalCardHolders WHERE CardNumber IN (%1) "
                                    "ORDER BY NodeNumber")
                         .arg(in),
                     numbers, query))
            for (query->First(); !query->Eof(); query->Next())
                nodes[query->FieldAsString(QStringLiteral("CardNumber")).toLower()] << query->FieldAsString(QStringLiteral("NodeNumber"));
        // Each audited row gets an extra field LocalNodes. For example, nodes 3 and 7 become "3,
        // 7". A card with no local node, or a failed node query, gives an empty string.
        for (auto it = rows.begin(); it != rows.end(); ++it)
            it.value().push_back({QStringLiteral("LocalNodes"), nodes.value(it.key().toLower()).join(QStringLiteral(", "))});
        return rows;
    });
}

// The name of the card holder (not deleted) of the card; false when the database cannot be read.
bool LiveHolder(TMyDBConnector& db, const QString& card, bool& found, QString& name)
{
    std::unique_ptr<TMyQuery> query;
    // Only rows not marked Deleted count. On a failed query, found and name are left as the caller
    // set them, and false tells the caller not to trust them.
    if (!db.Query(QStringLiteral("SELECT CardHolder FROM CardHolders WHERE (CardNumber = ?) AND (NOT Deleted)"), {card}, query))
        return false;
    found = query->RecordCount() > 0;
    name = found ? query->FieldAsString(QStringLiteral("CardHolder")) : QString();
    return true;
}

// A card about to get a card holder: refused while another card holder has it; a row of the
// number left by a deleted card holder would otherwise stand beside the new one.
bool TakeCard(TMyDBConnector& db, const QString& card, QString& refusal)
{
    bool found = false;
    QString name;
    // False with an empty refusal means the read itself failed. False with a refusal means another
    // live holder has the card.
    if (!LiveHolder(db, card, found, name))
        return false;
    if (found) {
        refusal = TrFormat("Card %s already belongs to card holder \"%s\".", {card, name});
        return false;
    }
    // Removes a soft-deleted row of the same number, so the INSERT or renumbering UPDATE that
    // follows does not meet it. Often there is no such row, hence ExecuteAny rather than Execute.
    return db.ExecuteAny(QStringLiteral("DELETE * FROM CardHolders WHERE CardNumber = ?"), {card});
}

// After a statement on the card holder's row changed nothing: the refusal when another
// workstation has removed the card holder meanwhile.
void RefuseWhenGone(TMyDBConnector& db, const QString& card, QString& refusal)
{
    // found starts true, so a failed read sets no refusal. Only a read that finds no live row says
    // the holder is gone.
    bool found = true;
    QString name;
    if (LiveHolder(db, card, found, name) && !found)
        refusal = TrFormat("Card holder %s no longer exists.", {card});
}

// The node keeps the card locally, or no longer: never two rows of one node, whatever another
// workstation did meanwhile.
bool SetLocalNode(TMyDBConnector& db, const QString& card, const QString& node, bool keep)
{
    // Delete first, then insert when keep is set. Setting a node twice, or after another
    // workstation already added it, still leaves one row. With keep false only the delete runs.
    if (!db.ExecuteAny(QStringLiteral("DELETE * FROM LocalCardHolders WHERE (CardNumber = ?) AND (NodeNumber = ?)"), {card, node}))
        return false;
    return !keep || db.Execute(QStringLiteral("INSERT INTO LocalCardHolders (CardNumber, NodeNumber) VALUES (?, ?)"), {card, node});
}

// The values of the card holder's fields in the order CardHolder, DepID, AGID, CardCustom1..8,
// CardInactive (a date, or NULL when the card is not limited).
QVariantList FieldValues(const TCardHolder& holder)
{
    // The values match the twelve marks of Marks(12) in SaveNew and the SET list of SaveExisting.
    // The name and the custom texts are cut to TextLimit characters.
    QVariantList values{holder.CardHolder.left(TextLimit), holder.DepID, holder.AGID};
    for (const QString& custom : holder.CardCustom)
        values << custom.left(TextLimit);
    // The inactive date is stored at midnight of its day, dropping any time part. An invalid date
    // is written as NULL.
    values << (holder.CardInactive.isValid() ? QVariant(QDateTime(holder.CardInactive.date(), QTime(0, 0))) : QVariant());
    return values;
}

const QString CustomColumns = QStringLiteral(
    "CardCustom1, CardCustom2, CardCustom3, CardCustom4, CardCustom5, CardCustom6, CardCustom7, CardCustom8");

// A row of CardHolders into a card holder: the fields the statement read.
TCardHolder HolderOf(const TMyQuery& query, int customs)
{
    TCardHolder holder;
    // Card numbers are cut to 8 characters and texts to 50. customs tells how many custom columns
    // the statement selected (4 for lists, 8 for Find); the others keep their defaults.
    holder.CardNumber = query.FieldAsString(QStringLiteral("CardNumber")).left(8);
    holder.CardHolder = query.FieldAsString(QStringLiteral("CardHolder")).left(TextLimit);
    holder.DepID = query.FieldAsInteger(QStringLiteral("DepID"));
    holder.AGID = query.FieldAsInteger(QStringLiteral("AGID"));
    for (int n = 0; n < customs; ++n)
        holder.CardCustom[n] = query.FieldAsString(QStringLiteral("CardCustom%1").arg(n + 1)).left(TextLimit);
    holder.CardInactive = query.FieldAsDateTime(QStringLiteral("CardInactive"));
    return holder;
}

bool ReadList(TMyDBConnector& db, const TCardHolderFilter& filter, std::vector<TCardHolder>& rows, QString* statement)
{
    QString sql = QStringLiteral("SELECT CardNumber, DepID, AGID, CardHolder, CardCustom1, CardCustom2, CardCustom3, "
                                 "CardCustom4, CardInactive, CardAdded, CardLastEdit FROM CardHolders WHERE (NOT Deleted) ");
    QVariantList values;
    // Each given filter appends one condition and one bound value in the same order, keeping marks
    // and values aligned.
    if (filter.DepID) {
        sql += QStringLiteral(" AND (DepID = ?)");
        values << *filter.DepID;
    }
    if (filter.AGID) {
        sql += QStringLiteral(" AND (AGID = ?)");
        values << *filter.AGID;
    }
    // Empty texts add no condition. Each non-empty one binds the pattern LikeContainsPattern makes
    // of it under ESCAPE "!".
    const struct {
        const char* Column;
        const QString& Text;
    } texts[] = {{"CardHolder", filter.Name}, {"CardCustom1", filter.Custom1}, {"CardCustom2", filter.Custom2}};
    for (const auto& t : texts)
        if (!t.Text.isEmpty()) {
            sql += QStringLiteral(" AND (%1 LIKE ? ESCAPE \"!\")").arg(QLatin1String(t.Column));
            values << TMyDBConnector::LikeContainsPattern(t.Text);
        }
    sql += QStringLiteral(" ORDER BY CardHolder ASC");
    // The statement with its values inlined is produced before the query runs, so the caller gets
    // it even when the query fails.
    if (statement)
        *statement = db.WithValues(sql, values);
    std::unique_ptr<TMyQuery> query;
    if (!db.Query(sql, values, query))
        return false;
    rows.reserve(size_t(query->RecordCount()));
    for (query->First(); !query->Eof(); query->Next())
        rows.push_back(HolderOf(*query, 4));
    return true;
}

QVector<TCardHolderName> ReadNames(TMyDBConnector& db, const QString& sql, int limit)
{
    QVector<TCardHolderName> names;
    std::unique_ptr<TMyQuery> query;
    // Columns are read by position: the first is the card number, the second the name cut to
    // limit. Any failure yields an empty list.
    if (db.IsConnected() && db.Query(sql, {}, query)) {
        names.reserve(query->RecordCount());
        for (query->First(); !query->Eof(); query->Next())
            names.push_back({TMyQuery::ToText(query->Field(0)), TMyQuery::ToText(query->Field(1)).left(limit)});
    }
    return names;
}
} // namespace

bool TCardHolderStore::IsCardNumber(const QString& text)
{
    if (text.size() != 8)
        return false;
    for (const QChar c : text)
        if (!isxdigit(c.unicode() < 128 ? c.toLatin1() : 'g'))
            return false;
    return true;
}

std::vector<TCardHolder> TCardHolderStore::List(const TCardHolderFilter& filter, QString* statement) const
{
    std::vector<TCardHolder> rows;
    TMyDBConnector* db = FSession.Database();
    // Any failure, including a missing session database, gives an empty list, the same as no
    // match.
    if (!db || !db->IsConnected() || !ReadList(*db, filter, rows, statement))
        rows.clear();
    return rows;
}

bool TCardHolderStore::Find(const QString& card, TCardHolder& holder, bool* readable) const
{
    TMyDBConnector* db = FSession.Database();
    std::unique_ptr<TMyQuery> query;
    // readable reports only whether the query ran. A card that is missing, deleted or present in
    // two live rows gives false with readable true.
    const bool read = db && db->IsConnected()
        && db->Query(QStringLiteral("SELECT CardNumber, DepID, AGID, CardHolder, ") + CustomColumns
                         + QStringLiteral(", CardInactive FROM CardHolders WHERE (CardNumber = ?) AND (NOT Deleted)"),
                     {card}, query);
    if (readable)
        *readable = read;
    // A failed query is checked first, so query is dereferenced only once it exists.
    if (!read || query->RecordCount() != 1)
        return false;
    holder = HolderOf(*query, 8);
    return true;
}

QStringList TCardHolderStore::LocalNodes(const QString& card) const
{
    QStringList nodes;
    TMyDBConnector* db = FSession.Database();
    std::unique_ptr<TMyQuery> query;
    if (db && db->IsConnected()
        && db->Query(QStringLiteral("SELECT NodeNumber FROM LocalCardHolders WHERE CardNumber = ?"), {card}, query))
        for (query->First(); !query->Eof(); query->Next())
            nodes << query->FieldAsString(QStringLiteral("NodeNumber"));
    return nodes;
}

QVector<TCardHolderName> TCardHolderStore::ActiveNames() const
{
    TMyDBConnector* db = FSession.Database();
    return db ? ReadNames(*db, QStringLiteral("SELECT CardNumber, CardHolder FROM CardHolders WHERE (NOT Deleted) ORDER BY CardHolder ASC"),
                          TextLimit)
              : QVector<TCardHolderName>();
}

TStoreResult TCardHolderStore::Save(const TCardHolderSave& save)
{
    // An empty OriginalNumber marks a new card holder; any other value is an edit of the loaded
    // one.
    return save.OriginalNumber.isEmpty() ? SaveNew(save) : SaveExisting(save);
}

TStoreResult TCardHolderStore::SaveNew(const TCardHolderSave& save)
{
    const TCardHolder& holder = save.Holder;
    const QString& card = holder.CardNumber;
    TSends sends;
    TUnitOfWork work(FSession);
    Watch(work, {card});
    // sends is cleared when the lambda starts, so only the sends queued by the run that returns
    // true remain.
    const TStoreResult result = work.Run([&](TMyDBConnector& db, QString& refusal) {
        sends.clear();
        // Local node rows of the number go too, so a reused number inherits none from the deleted
        // holder. Only nodes with Keep set are then added.
        if (!TakeCard(db, card, refusal)
            || !db.ExecuteAny(QStringLiteral("DELETE * FROM LocalCardHolders WHERE CardNumber = ?"), {card}))
            return false;
        // VALUES binds the card, then the twelve values of FieldValues, and sets NOW() for both
        // CardAdded and CardLastEdit.
        if (!db.Execute(QStringLiteral("INSERT INTO CardHolders (CardNumber, CardHolder, DepID, AGID, ") + CustomColumns
                            + QStringLiteral(", CardInactive, CardAdded, CardLastEdit) VALUES(?, ") + TMyDBConnector::Marks(12)
                            + QStringLiteral(", NOW(), NOW())"),
                        QVariantList{card} + FieldValues(holder)))
            return false;
        for (const TLocalNodeChoice& local : save.LocalNodes) {
            if (!local.Keep)
                continue;
            if (!SetLocalNode(db, card, local.NodeNumber, true))
                return false;
            sends << [card, node = local.NodeNumber](TCardHolderSync& sync) { sync.SendLocalCard(card, node, true); };
        }
        return true;
    });
    // On failure nothing is sent and no photograph is stored; only the failure is logged.
    if (!result) {
        FSession.LogAction(QStringLiteral("Adding ") + card + QStringLiteral(" failed: ") + result.Reason());
        return result;
    }
    // Local node sends go out before SendCardHolder. Without a sync, every controller update is
    // skipped, yet the save still succeeds.
    TCardHolderSync* sync = FSession.CardHolderSync();
    if (sync)
        for (const auto& send : std::as_const(sends))
            send(*sync);
    FSession.LogAction(QStringLiteral("Added ") + card + QStringLiteral(" to DB"));
    if (sync)
        sync->SendCardHolder(holder, false);
    // replaced false makes StorePhotograph use the new card's number.
    StorePhotograph(save, false);
    return result;
}

TStoreResult TCardHolderStore::SaveExisting(const TCardHolderSave& save)
{
    const TCardHolder& holder = save.Holder;
    const QString& card = holder.CardNumber;
    const QString& original = save.OriginalNumber;
    // Letter case alone does not make another card. "ab12cd34" against "AB12CD34" is no
    // replacement, so TakeCard and the node moves are skipped.
    const bool replaced = card.compare(original, Qt::CaseInsensitive) != 0;
    TSends sends;
    TUnitOfWork work(FSession);
    // Both numbers are watched, so the audit rows cover the card holder under either number.
    Watch(work, {original, card});
    const TStoreResult result = work.Run([&](TMyDBConnector& db, QString& refusal) {
        sends.clear();
        if (replaced) {
            if (!TakeCard(db, card, refusal))
                return false;
            // The controller is to drop the old card. Like every send, it is queued and goes out
            // only after Run succeeds.
            sends << [original](TCardHolderSync& sync) { sync.DeleteCardHolder(original, false); };
        }
        // The WHERE matches the original number, so a replacement renumbers the same row. The
        // values are the card, the twelve fields, then the original number.
        if (!db.Execute(QStringLiteral("UPDATE CardHolders SET CardNumber = ?, CardHolder = ?, DepID = ?, AGID = ?, "
                                       "CardCustom1 = ?, CardCustom2 = ?, CardCustom3 = ?, CardCustom4 = ?, CardCustom5 = ?, "
                                       "CardCustom6 = ?, CardCustom7 = ?, CardCustom8 = ?, CardInactive = ?, "
                                       "CardLastEdit = NOW() WHERE (CardNumber = ?) AND (NOT Deleted)"),
                        QVariantList{card} + FieldValues(holder) + QVariantList{original})) {
            // An update that changed nothing may mean another workstation deleted the holder.
            // RefuseWhenGone then gives the reason; otherwise the failure stays without one.
            RefuseWhenGone(db, original, refusal);
            return false;
        }
        // The nodes that kept the old card locally keep the new one instead.
        if (replaced)
            for (const TLocalNodeChoice& local : save.LocalNodes) {
                // Every node that had the old card loses it, even one the operator keeps. The loop
                // below then adds the new card there.
                if (!local.Loaded)
                    continue;
                if (!SetLocalNode(db, original, local.NodeNumber, false))
                    return false;
                sends << [original, node = local.NodeNumber](TCardHolderSync& sync) { sync.SendLocalCard(original, node, false); };
            }
        for (const TLocalNodeChoice& local : save.LocalNodes) {
            // had tells whether the node keeps the card under its final number right now. After a
            // replacement that is never true, so every Keep node gets the new card. Without one,
            // only toggled nodes are written: Loaded true and Keep false deletes the row; Loaded
            // true and Keep true is skipped.
            const bool had = local.Loaded && !replaced;
            if (local.Keep == had)
                continue;
            if (!SetLocalNode(db, card, local.NodeNumber, local.Keep))
                return false;
            sends << [card, node = local.NodeNumber, keep = local.Keep](TCardHolderSync& sync) { sync.SendLocalCard(card, node, keep); };
        }
        return true;
    });
    if (!result) {
        FSession.LogAction(QStringLiteral("Updating cardholder ") + original + QStringLiteral(" failed: ") + result.Reason());
        return result;
    }
    if (replaced)
        FSession.LogAction(QStringLiteral("Replacing card ") + original + QStringLiteral(" -> ") + card);
    TCardHolderSync* sync = FSession.CardHolderSync();
    if (sync)
        for (const auto& send : std::as_const(sends))
            send(*sync);
    FSession.LogAction(QStringLiteral("Updated cardholder ") + original);
    // The flag is false, as in SaveNew, when the controller does not know the card or the card was
    // replaced; only an unchanged, known card gets true.
    if (sync)
        sync->SendCardHolder(holder, !(save.CardFree || replaced));
    StorePhotograph(save, replaced);
    return result;
}

TStoreResult TCardHolderStore::Delete(const QString& card)
{
    TCardHolderSync* sync = FSession.CardHolderSync();
    // Refused before any database work when there is no sync or no controller link, so the
    // database and the controller stay in step.
    if (!sync || !FSession.ControllerLinkUp())
        return TStoreResult::Refused(Tr("The card holder was not deleted: the controller is not connected."));
    TUnitOfWork work(FSession);
    Watch(work, {card});
    const TStoreResult result = work.Run([&](TMyDBConnector& db, QString& refusal) {
        // A soft delete: the row stays, and reads that filter on NOT Deleted skip it. A failed
        // update is explained by RefuseWhenGone when it can be.
        if (db.Execute(QStringLiteral("UPDATE CardHolders SET Deleted = 1 WHERE CardNumber = ?"), {card}))
            return true;
        RefuseWhenGone(db, card, refusal);
        return false;
    });
    if (!result) {
        FSession.LogAction(QStringLiteral("Deleting ") + card + QStringLiteral(" failed: ") + result.Reason());
        return result;
    }
    // Only now that the deletion is durable: a change the database did not keep leaves the
    // controller as it was.
    sync->SendDeletion(card, true);
    return result;
}

TStoreResult TCardHolderStore::AddCard(const QString& card)
{
    // Checked before any database work, so a malformed number never reaches TakeCard.
    if (!IsCardNumber(card))
        return TStoreResult::Refused(Tr("A card number consists of 8 hexadecimal digits (0-9, A-F)"));
    TUnitOfWork work(FSession);
    Watch(work, {card});
    return work.Run([&](TMyDBConnector& db, QString& refusal) {
        // The new holder is named after the card number, in access group 1; every column not
        // listed keeps its table default.
        return TakeCard(db, card, refusal)
            && db.Execute(QStringLiteral("INSERT INTO CardHolders (CardNumber, CardHolder, AGID) VALUES(?, ?, 1)"), {card, card});
    });
}

bool TCardHolderStore::CheckImport(TCardHolderImport& import, QString& error) const
{
    TMyDBConnector* db = FSession.Database();
    if (!db || !db->IsConnected()) {
        error = Tr("The database is not connected.");
        return false;
    }
    return import.Check(*db, error);
}

TStoreResult TCardHolderStore::Import(TCardHolderImport& import, const QString& file)
{
    // One unit of work with its record in the audit trail: every imported card holder, and the
    // departments the import made.
    QStringList cards;
    // Only rows accepted by the last check are written. With none, the database is not touched and
    // nothing is logged.
    for (const TCardHolderImport::TAccepted& accepted : import.Accepted())
        cards << accepted.Holder.CardNumber;
    if (cards.isEmpty())
        return TStoreResult::Done();
    TUnitOfWork work(FSession);
    Watch(work, cards);
    // This watch has no WHERE, so every department row is compared, including ones the import
    // adds.
    work.Watch(QStringLiteral("Department"), QStringLiteral("SELECT DepID, DepName FROM Department"));
    const TStoreResult result =
        work.Run([&](TMyDBConnector& db, QString& refusal) { return import.WriteRows(db, refusal); });
    if (!result)
        return result;
    FSession.LogAction(QStringLiteral("Imported %1 cardholders from ").arg(import.Accepted().size()) + QFileInfo(file).fileName());
    return TStoreResult::Done();
}

bool TCardHolderStore::Upload(const TCardHolderUpload& steps)
{
    std::vector<TCardHolder> holders;
    TMyDBConnector* db = FSession.Database();
    // An empty filter reads every live holder, but ReadList selects only four custom fields, so
    // only those reach the controller.
    if (!db || !db->IsConnected() || !ReadList(*db, {}, holders, nullptr))
        return false;
    FSession.LogAction(QStringLiteral("Uploading all cardholders (%1...").arg(holders.size()));
    // Total fires once with the count before any send. Sending may stop the upload before a
    // holder; Sent gets a running count such as 1, 2, 3 and may stop it after one.
    if (steps.Total)
        steps.Total(int(holders.size()));
    int done = 0;
    for (const TCardHolder& holder : holders) {
        if (steps.Sending && !steps.Sending(holder))
            break;
        // The sync is fetched anew for each holder. If there is none, the holder is not sent but
        // still counts as done.
        if (TCardHolderSync* sync = FSession.CardHolderSync())
            sync->SendCardHolder(holder, false);
        if (steps.Sent && !steps.Sent(++done))
            break;
    }
    // An early stop still logs the finish and returns true; false only means the list could not be
    // read.
    FSession.LogAction(QStringLiteral("Finished uploading"));
    return true;
}

QString TCardHolderStore::PhotographFile(const QString& card) const
{
    // The number is uppercased, so the canonical name is one per card. For example, "ab12cd34"
    // gives .../userimages/AB12CD34.jpg.
    return FSession.ProfileDataFolder() + QStringLiteral("/userimages/") + card.toUpper() + QStringLiteral(".jpg");
}

QStringList TCardHolderStore::PhotographFiles(const QString& card) const
{
    const QFileInfo canonical(PhotographFile(card));
    QStringList files;
    const QDir folder = canonical.absoluteDir();
    // Scans the folder for every letter case of the canonical name, such as ab12cd34.JPG.
    for (const QString& name : folder.entryList(QDir::Files))
        if (name.compare(canonical.fileName(), Qt::CaseInsensitive) == 0)
            files << folder.filePath(name);
    return files;
}

QString TCardHolderStore::FindPhotograph(const QString& card) const
{
    const QString canonical = PhotographFile(card);
    if (QFile::exists(canonical))
        return canonical;
    // value(0) gives an empty string when no variant exists.
    return PhotographFiles(card).value(0);
}

void TCardHolderStore::RemovePhotograph(const QString& card) const
{
    for (const QString& file : PhotographFiles(card))
        QFile::remove(file);
}

void TCardHolderStore::StorePhotograph(const TCardHolderSave& save, bool replaced) const
{
    const QString& original = save.OriginalNumber;
    const bool editing = !original.isEmpty();
    // The photograph follows the number the row ends up with: the original when editing without
    // replacement, otherwise the holder's current number.
    const QString number = editing && !replaced ? original : save.Holder.CardNumber;
    if (!IsCardNumber(number))
        return; // never a path from anything but a card number
    // oldCard holds only for a replaced card whose old number is valid, so that its files may be
    // moved or removed.
    const bool oldCard = replaced && IsCardNumber(original);
    switch (save.Photograph) {
    case TPhotographChange::Keep:
        // The photograph stays with its card holder on the new card.
        if (oldCard) {
            const QString photograph = FindPhotograph(original);
            if (!photograph.isEmpty()) {
                // Any photograph under the new number is removed first, then the old one is
                // renamed to the canonical name. The last removal clears copies of the old number
                // in other letter cases.
                RemovePhotograph(number);
                QFile::rename(photograph, PhotographFile(number));
                RemovePhotograph(original);
            }
        }
        return;
    case TPhotographChange::Remove:
        // A new card holder has no photograph of its own to remove.
        if (editing) {
            if (oldCard)
                RemovePhotograph(original);
            RemovePhotograph(number);
        }
        return;
    case TPhotographChange::Replace: {
        if (oldCard)
            RemovePhotograph(original);
        RemovePhotograph(number); // the new picture under the number's one name
        const QString target = PhotographFile(number);
        // The folder is created when needed. If the file cannot be opened, the new photograph is
        // not written, and the old files are already gone.
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile out(target);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(save.PhotographJpeg);
        return;
    }
    }
}
