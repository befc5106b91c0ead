/*
 * Imports card holders from a table file in three steps. SetTable guesses which column holds each
 * field and whether the first row carries titles; Check then sorts every data row into accepted or
 * refused against the mapping, the other rows and the database; Write or WriteRows finally store
 * the accepted rows. FAccepted, FRefused and FNewDepartments are the results of Check, and
 * WriteRows reads them, so Check must run after the last change to the mapping and before writing.
 * Card numbers and department names are compared in lower case throughout.
 */
#include "cardholderimport.h"

#include "mydbconnector.h"

#include "common/translation.h"

#include <QHash>
#include <QSet>

namespace {

// A longer name, department or free field refuses the row: 50 characters pass, 51 do not.
constexpr int TextLimit = 50;          // CardHolder, DepName and the free fields
// Caps both the multi-row INSERT and the IN list of the delete of deleted rows; at 12 markers per
// row, 400 rows bind 4800 values in one statement.
constexpr int RowsPerStatement = 400;  // rows per multi-row INSERT
constexpr int LockWaitMs = 10000;

// A column title reduced to what tells titles apart: "Card number" and "card_number" are alike.
QString TitleKey(const QString& title)
{
    // A title made only of punctuation gives an empty key, which SetTable drops from the known
    // titles so it never matches.
    QString key;
    for (const QChar c : title)
        if (c.isLetterOrNumber())
            key += c.toLower();
    return key;
}

// True only for exactly 8 characters that are each 0-9 or a-f in either case; the test above 127
// also turns away non-ASCII digits, which isDigit accepts.
bool IsHexCard(const QString& text)
{
    if (text.size() != 8)
        return false;
    for (const QChar c : text)
        if (!(c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'))) || c.unicode() > 127)
            return false;
    return true;
}

} // namespace

TCardHolderImport::TCardHolderImport(QStringList accessGroups, int capacity, QStringList customCaptions)
    : FAccessGroups(std::move(accessGroups)), FCapacity(capacity), FCustomCaptions(std::move(customCaptions))
{
    // No field is mapped until SetTable or SetColumn sets it.
    FColumns.fill(-1);
}

QString TCardHolderImport::FieldName(TField field) const
{
    switch (field) {
    case CardNumber: return Tr("Cardnumber");
    case Name: return Tr("Name");
    case Department: return Tr("Department");
    case AccessGroup: return Tr("Accessgroup");
    default: break;
    }
    // Custom3 gives n = 3 and caption index 2; "Custom 3" is used only when the caption list has
    // no entry at that index.
    const int n = field - Custom1 + 1;
    return FCustomCaptions.value(n - 1, QStringLiteral("Custom %1").arg(n));
}

QString TCardHolderImport::ColumnTitle(int column) const
{
    // The header cell is used only when titles are on and the cell is not blank; otherwise column
    // 0 is shown as "Column 1".
    if (FHeader && !FTable.Rows.isEmpty() && !FTable.Rows.first().value(column).trimmed().isEmpty())
        return FTable.Rows.first().value(column).trimmed();
    return TrFormat("Column %d", {QString::number(column + 1)});
}

void TCardHolderImport::SetTable(const TTableFile& table)
{
    FTable = table;
    // Clears the mapping and every result of an earlier Check, so accepted rows from another table
    // cannot be written.
    FColumns.fill(-1);
    FAccepted.clear();
    FRefused.clear();
    FNewDepartments.clear();
    // Titles each field is known by, in English, in the operator's language and as named by the
    // operator for the free fields.
    QHash<QString, int> titles;
    // QHash::insert replaces an existing key, so when two fields share a title the field
    // registered later wins; a free-field caption "Dept" takes that title from Department.
    const auto known = [&titles](int field, const QStringList& names) {
        for (const QString& name : names)
            titles.insert(TitleKey(name), field);
    };
    known(CardNumber, {QStringLiteral("Cardnumber"), QStringLiteral("Card"), QStringLiteral("Card no"), QStringLiteral("Card nr"),
                       Tr("Cardnumber")});
    known(Name, {QStringLiteral("Name"), QStringLiteral("Cardholder"), QStringLiteral("Full name"), Tr("Name"), Tr("Cardholder")});
    known(Department, {QStringLiteral("Department"), QStringLiteral("Dept"), Tr("Department")});
    known(AccessGroup, {QStringLiteral("Accessgroup"), QStringLiteral("Group"), Tr("Accessgroup")});
    for (int n = 0; n < 8; ++n)
        known(Custom1 + n, {QStringLiteral("Custom %1").arg(n + 1), FCustomCaptions.value(n)});
    // An empty caption or translation gives an empty key; removing it keeps blank header cells
    // from matching a field.
    titles.remove(QString());

    FHeader = false;
    if (!FTable.Rows.isEmpty()) {
        const QStringList& first = FTable.Rows.first();
        for (int c = 0; c < first.size(); ++c) {
            const auto it = titles.constFind(TitleKey(first.at(c)));
            // The first row counts as titles as soon as one cell matches; each field takes the
            // leftmost column with its title, and later columns with the same title are ignored.
            if (it != titles.constEnd() && FColumns[*it] < 0) {
                FColumns[*it] = c;
                FHeader = true;
            }
        }
    }
    // Without titles, at most the first four columns map in enum order; the free fields stay
    // unmapped.
    if (!FHeader) // a list without titles: card number, name, department, access group
        for (int c = 0; c < std::min(4, FTable.ColumnCount()); ++c)
            FColumns[c] = c;
}

void TCardHolderImport::Refuse(int row, const QString& card, const QString& reason)
{
    FRefused.push_back({row, card, reason});
}

// Each row gets only the first reason that applies, in this order: no card, not hex, repeated in
// the file, in the database, too long, unknown access group, unknown department, controller full.
bool TCardHolderImport::Check(TMyDBConnector& db, QString& error)
{
    // Cleared first, so a database error leaves the results empty.
    FAccepted.clear();
    FRefused.clear();
    FNewDepartments.clear();

    // What the database holds: the card numbers in use (letter case does not tell cards apart)
    // and the departments by name.
    std::unique_ptr<TMyQuery> query;
    QSet<QString> inUse;
    int active = 0;
    if (!db.Query(QStringLiteral("SELECT CardNumber, Deleted FROM CardHolders"), query)) {
        error = db.GetLastError();
        db.FreeQuery(query);
        return false;
    }
    for (query->First(); !query->Eof(); query->Next())
        if (!query->FieldAsBoolean(QStringLiteral("Deleted"))) {
            inUse.insert(query->FieldAsString(QStringLiteral("CardNumber")).toLower());
            ++active;
        }
    db.FreeQuery(query);
    QSet<QString> departments;
    if (!db.Query(QStringLiteral("SELECT DepName FROM Department"), query)) {
        error = db.GetLastError();
        db.FreeQuery(query);
        return false;
    }
    for (query->First(); !query->Eof(); query->Next())
        departments.insert(query->FieldAsString(QStringLiteral("DepName")).toLower());
    db.FreeQuery(query);

    QHash<QString, int> inFile; // card number -> row of its first appearance
    QSet<QString> newDepartments;
    // An unmapped field, or a mapped column past the end of a short row, gives an empty cell.
    const auto cell = [this](const QStringList& row, TField field) {
        return FColumns[field] < 0 ? QString() : row.value(FColumns[field]).trimmed();
    };
    for (int r = FHeader ? 1 : 0; r < FTable.Rows.size(); ++r) {
        const QStringList& row = FTable.Rows.at(r);
        // Row numbers start at 1 and include the title row, so the first data row under titles is
        // row 2.
        const int number = r + 1;
        if (std::all_of(row.begin(), row.end(), [](const QString& c) { return c.trimmed().isEmpty(); }))
            continue;
        const QString card = cell(row, CardNumber);
        if (card.isEmpty()) {
            Refuse(number, card, Tr("No card number"));
            continue;
        }
        if (!IsHexCard(card)) {
            Refuse(number, card, TrFormat("Card number \"%s\" is not 8 hexadecimal digits", {card}));
            continue;
        }
        const QString key = card.toLower();
        if (inFile.contains(key)) {
            Refuse(number, card, TrFormat("Card number %s is also in row %d", {card, QString::number(inFile.value(key))}));
            continue;
        }
        // Recorded before the later checks, so a later repeat of this card is refused as a
        // duplicate even when this row is refused itself.
        inFile.insert(key, number);
        if (inUse.contains(key)) {
            Refuse(number, card, TrFormat("Card number %s is already in the database", {card}));
            continue;
        }
        TAccepted accepted;
        accepted.Row = number;
        TCardHolder& holder = accepted.Holder;
        holder.CardNumber = card;
        holder.CardHolder = cell(row, Name);
        QString tooLong;
        // The first too-long field is named, in the order name, free fields 1 to 8, department.
        if (holder.CardHolder.size() > TextLimit)
            tooLong = FieldName(Name);
        for (int n = 0; n < 8; ++n) {
            holder.CardCustom[n] = cell(row, TField(Custom1 + n));
            if (tooLong.isEmpty() && holder.CardCustom[n].size() > TextLimit)
                tooLong = FieldName(TField(Custom1 + n));
        }
        const QString department = cell(row, Department);
        if (tooLong.isEmpty() && department.size() > TextLimit)
            tooLong = FieldName(Department);
        if (!tooLong.isEmpty()) {
            Refuse(number, card, TrFormat("%s is longer than %d characters", {tooLong, QString::number(TextLimit)}));
            continue;
        }
        const QString group = cell(row, AccessGroup);
        if (!group.isEmpty()) {
            int agid = 0;
            // Matched case-insensitively against the trimmed names; the first match gives its
            // index plus one, so the second name gives AGID 2. An empty cell leaves AGID as
            // TCardHolder sets it.
            for (int g = 0; g < FAccessGroups.size() && agid == 0; ++g)
                if (FAccessGroups.at(g).trimmed().compare(group, Qt::CaseInsensitive) == 0)
                    agid = g + 1;
            if (agid == 0) {
                Refuse(number, card, TrFormat("Unknown access group \"%s\"", {group}));
                continue;
            }
            holder.AGID = agid;
        }
        if (!department.isEmpty() && !departments.contains(department.toLower())) {
            if (!FCreateDepartments) {
                Refuse(number, card, TrFormat("Unknown department \"%s\"", {department}));
                continue;
            }
            // Each new department is listed once, with the spelling of its first row.
            if (!newDepartments.contains(department.toLower())) {
                newDepartments.insert(department.toLower());
                FNewDepartments << department;
            }
        }
        // Already active holders plus the rows accepted so far: with capacity 2048 and 2040
        // active, eight rows are accepted and the ninth is refused. Rows refused for other reasons
        // use no room.
        if (active + FAccepted.size() >= FCapacity) {
            Refuse(number, card, TrFormat("The controller holds at most %d card holders", {QString::number(FCapacity)}));
            continue;
        }
        accepted.DepartmentName = department;
        FAccepted.push_back(accepted);
    }
    return true;
}

TExportTable TCardHolderImport::RefusalReport() const
{
    // The lambda holds its own copy of the refusals, so the report is unaffected by a later Check.
    return {{Tr("Row"), Tr("Cardnumber"), Tr("Reason")}, int(FRefused.size()), [refused = FRefused](int r) {
                const TRefusal& refusal = refused.at(r);
                return QStringList{QString::number(refusal.Row), refusal.Card, refusal.Reason};
            }};
}

bool TCardHolderImport::Write(TMyDBConnector& db, QString& error)
{
    // Nothing to write opens no transaction.
    if (FAccepted.isEmpty())
        return true;
    return db.RunInTransaction(QStringLiteral("administration"), LockWaitMs,
                               [&](QString& reason) { return WriteRows(db, reason); }, error);
}

bool TCardHolderImport::WriteRows(TMyDBConnector& db, QString& reason)
{
    if (FAccepted.isEmpty())
        return true;
    // Another workstation may have added some of the cards since the check.
    std::unique_ptr<TMyQuery> query;
    // The check runs again against the current table, inside the transaction: a card that is now
    // active aborts the write, and a deleted row of an accepted card is collected for removal.
    QSet<QString> accepted;
    for (const TAccepted& a : FAccepted)
        accepted.insert(a.Holder.CardNumber.toLower());
    QVariantList deletedRows;
    if (!db.Query(QStringLiteral("SELECT CardNumber, Deleted FROM CardHolders"), {}, query))
        return false;
    for (query->First(); !query->Eof(); query->Next()) {
        const QString card = query->FieldAsString(QStringLiteral("CardNumber"));
        if (!accepted.contains(card.toLower()))
            continue;
        if (!query->FieldAsBoolean(QStringLiteral("Deleted"))) {
            reason = TrFormat("Card number %s was added meanwhile; check the file again", {card});
            return false;
        }
        deletedRows << card;
    }
    // A deleted row of a card number would otherwise stand beside the new one.
    for (qsizetype i = 0; i < deletedRows.size(); i += RowsPerStatement) {
        const QVariantList some = deletedRows.mid(i, RowsPerStatement);
        if (!db.ExecuteAny(QStringLiteral("DELETE * FROM CardHolders WHERE (Deleted) AND (CardNumber IN (%1))").arg(TMyDBConnector::Marks(some.size())),
                           some))
            return false;
    }

    // Inserted before the DepID lookup below so that the lookup finds them.
    for (const QString& name : FNewDepartments)
        if (!db.Execute(QStringLiteral("INSERT INTO Department (DepName) VALUES(?)"), {name}))
            return false;
    QHash<QString, int> depIds;
    // Ascending DepID with the first name kept: of two departments differing only in case, the
    // lower DepID is used.
    if (!db.Query(QStringLiteral("SELECT DepID, DepName FROM Department ORDER BY DepID ASC"), {}, query))
        return false;
    for (query->First(); !query->Eof(); query->Next()) {
        const QString name = query->FieldAsString(QStringLiteral("DepName")).toLower();
        if (!depIds.contains(name))
            depIds.insert(name, query->FieldAsInteger(QStringLiteral("DepID")));
    }

    const QString head = QStringLiteral("INSERT INTO CardHolders (CardNumber, CardHolder, DepID, AGID, CardCustom1, CardCustom2, "
                                        "CardCustom3, CardCustom4, CardCustom5, CardCustom6, CardCustom7, CardCustom8, "
                                        "CardAdded, CardLastEdit, Deleted) VALUES");
    // Twelve markers for CardNumber through CardCustom8; the dates are set by the server and
    // Deleted is 0.
    const QString row = QStringLiteral("(") + TMyDBConnector::Marks(12) + QStringLiteral(", NOW(), NOW(), 0)");
    QStringList rows;
    QVariantList values;
    for (int i = 0; i < FAccepted.size(); ++i) {
        const TAccepted& a = FAccepted.at(i);
        values << a.Holder.CardNumber << a.Holder.CardHolder
               << (a.DepartmentName.isEmpty() ? 0 : depIds.value(a.DepartmentName.toLower())) << a.Holder.AGID;
        for (const QString& custom : a.Holder.CardCustom)
            values << custom;
        rows << row;
        // Flushed at 400 rows and after the last row: 1000 accepted rows take statements of 400,
        // 400 and 200.
        if (rows.size() == RowsPerStatement || i + 1 == FAccepted.size()) {
            if (!db.ExecuteAny(head + rows.join(QStringLiteral(", ")), values))
                return false;
            rows.clear();
            values.clear();
        }
    }
    return true;
}
