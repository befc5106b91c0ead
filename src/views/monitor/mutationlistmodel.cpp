/*
 * Holds mutation rows as shared const records in a deque and renders them for list views. The Live
 * or History kind chosen at construction changes only the card holder and mutation texts. Appends
 * drop the oldest rows to keep a row cap. Names fetched later replace rows with named copies
 * instead of editing shared records.
 */
#include "mutationlistmodel.h"

#include "common/functionlib.h"
#include "common/translation.h"

#include <QBrush>
#include <QColor>

TMutationListModel::TMutationListModel(QObject* parent, TKind kind)
    : QAbstractTableModel(parent)
    , FKind(kind)
{
}

int TMutationListModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the root has rows.
    return parent.isValid() ? 0 : int(FRows.size());
}

int TMutationListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString TMutationListModel::TimeText(const QDateTime& moment)
{
    // The operator's own conventions: the short date (two-digit year where the locale writes
    // one) and the long time.
    const QLocale locale;
    return DateTimeText(moment, locale, locale.dateFormat(QLocale::ShortFormat), LongTimeFormat(locale));
}

QString TMutationListModel::CardHolderText(const TMutationRow& row, TKind kind)
{
    // Fire rows never show a card; door-contact rows show one only in the history.
    if (row.MutType == MutFire || (kind == TKind::Live && row.MutType == MutDoorContact))
        return QString();
    return row.CardHolder.isEmpty() ? row.CardNumber : row.CardHolder;
}

QString TMutationListModel::DirectionSuffix(const TMutationRow& row)
{
    // Direction 1 reads In; every other value reads Out.
    return QStringLiteral(" (") + (row.MutDirection == 1 ? Tr("In") : Tr("Out")) + QLatin1Char(')');
}

QString TMutationListModel::MutationText(const TMutationRow& row, TKind kind)
{
    if (row.CardNumber.isEmpty())
        return row.MutText;
    // Live adds the suffix only to types from MutNoAccess to MutLocal, History to every type but
    // fire; a row without a card never gets one.
    const bool suffix = kind == TKind::Live ? row.MutType >= MutNoAccess && row.MutType <= MutLocal : row.MutType != MutFire;
    return suffix ? row.MutText + DirectionSuffix(row) : row.MutText;
}

QVariant TMutationListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(FRows.size()))
        return QVariant();
    const TMutationRow& row = *FRows[size_t(index.row())];
    const bool fire = row.MutType == MutFire;
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case ColTime: return TimeText(row.MutDate);
        case ColCardHolder: return CardHolderText(row, FKind);
        case ColMutation: return MutationText(row, FKind);
        case ColNode: return row.NodeText;
        case ColAlert: return row.AlertText;
        }
        break;
    case Qt::BackgroundRole:
        if (index.column() == ColTime)
            return QBrush(QColor(192, 192, 192));
        // The time column is checked first and stays silver. For fire rows, any nonzero direction
        // is red and 0 is green.
        if (fire)
            return QBrush(row.MutDirection != 0 ? QColor(255, 0, 0) : QColor(0, 128, 0));
        break;
    case Qt::ForegroundRole:
        if (fire && index.column() != ColTime)
            return QBrush(Qt::white);
        break;
    }
    return QVariant();
}

QVariant TMutationListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case ColTime: return Tr("Time");
    case ColCardHolder: return Tr("Cardholder");
    case ColMutation: return Tr("Mutation");
    case ColNode: return Tr("Node");
    case ColAlert: return Tr("Alert");
    }
    return QVariant();
}

std::shared_ptr<const TMutationRow> TMutationListModel::Append(const TMutationRow& row, int maxRows)
{
    auto shared = std::make_shared<const TMutationRow>(row);
    AppendRows({shared}, maxRows);
    return shared;
}

void TMutationListModel::AppendRows(const std::vector<std::shared_ptr<const TMutationRow>>& rows, int maxRows)
{
    if (rows.empty())
        return;
    size_t incoming = rows.size();
    auto first = rows.begin();
    // With maxRows 100, 30 rows held and 120 incoming, only the last 100 incoming are kept, then
    // all 30 old rows are dropped, leaving 100.
    if (maxRows > 0 && incoming > size_t(maxRows)) { // only the newest fit at all
        first += std::ptrdiff_t(incoming - size_t(maxRows));
        incoming = size_t(maxRows);
    }
    if (maxRows > 0 && FRows.size() + incoming > size_t(maxRows)) {
        const int drop = int(FRows.size() + incoming - size_t(maxRows));
        // The removal is announced before the insertion, so views see one of each.
        beginRemoveRows(QModelIndex(), 0, drop - 1);
        FRows.erase(FRows.begin(), FRows.begin() + drop);
        endRemoveRows();
    }
    const int at = int(FRows.size());
    beginInsertRows(QModelIndex(), at, at + int(incoming) - 1);
    // Inserts from first on, so the oldest incoming rows that did not fit are never inserted.
    FRows.insert(FRows.end(), first, rows.end());
    endInsertRows();
}

void TMutationListModel::Clear()
{
    beginResetModel();
    FRows.clear();
    endResetModel();
}

void TMutationListModel::SetRows(std::deque<std::shared_ptr<const TMutationRow>> rows)
{
    beginResetModel();
    FRows = std::move(rows);
    endResetModel();
}

void TMutationListModel::ApplyNames(const QStringList& names)
{
    // Covers only as many rows as both lists have; extra names are ignored.
    const int n = int(std::min<size_t>(FRows.size(), size_t(names.size())));
    for (int i = 0; i < n; ++i) {
        if (names.at(i).isEmpty())
            continue;
        // Rows are const and may be shared, because Append hands out its pointer, so a named copy
        // replaces the pointer instead of editing the row.
        auto named = std::make_shared<TMutationRow>(*FRows[size_t(i)]);
        named->CardHolder = names.at(i);
        FRows[size_t(i)] = std::move(named);
    }
    // One change signal covers the whole card holder range, including rows whose name was empty.
    if (n > 0)
        emit dataChanged(index(0, ColCardHolder), index(n - 1, ColCardHolder));
}

const TMutationRow* TMutationListModel::Row(int index) const
{
    // Null for any index out of range.
    return index >= 0 && index < int(FRows.size()) ? FRows[size_t(index)].get() : nullptr;
}
