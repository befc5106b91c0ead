/*
 * Presents card holders and their stays as a two-level Qt tree. A top-level index carries a null
 * internal pointer, while a stay's index carries a pointer to its owning TTimeCardHolder. The
 * holder's Row field holds its current place in FRows, which lets parent() be answered without a
 * search, so Row is renumbered whenever FRows is replaced or reordered, as SetRows and sort do.
 * data picks holder or stay fields by the same column enum, and names can be filled in later by
 * ApplyNames.
 */
#include "timeattendancemodel.h"

#include "mutationlistmodel.h"

#include "common/translation.h"

#include <QCollator>
#include <QHash>

#include <algorithm>
#include <cmath>

TTimeAttendanceModel::TTimeAttendanceModel(const QVector<TDepartment>* departments, QObject* parent)
    : QAbstractItemModel(parent), FDepartments(departments)
{
}

qint64 TTimeAttendanceModel::WholeSeconds(double seconds)
{
    return qint64(std::nearbyint(seconds)); // the default rounding: half to even
}

QString TTimeAttendanceModel::DurationText(double seconds)
{
    // Rounds to whole minutes before splitting into hours and minutes: 89 s gives 1 minute,
    // "0:01", and 5399 s gives 89.98, which rounds to 90 minutes, "1:30".
    const qint64 minutes = qint64(std::nearbyint(seconds / 60.0));
    return QStringLiteral("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QModelIndex TTimeAttendanceModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column < 0 || column >= ColumnCount || row < 0)
        return {};
    // Top-level rows carry no pointer, and that null pointer is how the other methods tell a card
    // holder's row from a stay's.
    if (!parent.isValid())
        return row < int(FRows.size()) ? createIndex(row, column, nullptr) : QModelIndex();
    // A stay has no children: as a parent its index carries a pointer, so it gets no rows.
    if (parent.internalPointer() || parent.row() >= int(FRows.size()))
        return {};
    TTimeCardHolder* holder = FRows[size_t(parent.row())].get();
    return row < int(holder->Stays.size()) ? createIndex(row, column, holder) : QModelIndex();
}

QModelIndex TTimeAttendanceModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || !child.internalPointer())
        return {};
    // The owner's Row gives the parent's row, which is correct only while Row matches the holder's
    // place in FRows.
    return createIndex(static_cast<const TTimeCardHolder*>(child.internalPointer())->Row, 0, nullptr);
}

int TTimeAttendanceModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(FRows.size());
    // Only a card holder's column-0 index reports children, the same column that parent() returns.
    if (parent.internalPointer() || parent.column() != 0 || parent.row() >= int(FRows.size()))
        return 0;
    return int(FRows[size_t(parent.row())]->Stays.size());
}

int TTimeAttendanceModel::columnCount(const QModelIndex&) const
{
    return ColumnCount;
}

const TTimeCardHolder* TTimeAttendanceModel::CardHolder(const QModelIndex& index) const
{
    if (!index.isValid())
        return nullptr;
    // For a stay's index the pointer is the owner itself, so it is returned directly.
    if (index.internalPointer())
        return static_cast<const TTimeCardHolder*>(index.internalPointer());
    return index.row() < int(FRows.size()) ? FRows[size_t(index.row())].get() : nullptr;
}

const TTimeStay* TTimeAttendanceModel::Stay(const QModelIndex& index) const
{
    if (!index.isValid() || !index.internalPointer())
        return nullptr;
    const auto* holder = static_cast<const TTimeCardHolder*>(index.internalPointer());
    return index.row() < int(holder->Stays.size()) ? &holder->Stays[size_t(index.row())] : nullptr;
}

QVariant TTimeAttendanceModel::data(const QModelIndex& index, int role) const
{
    const TTimeCardHolder* holder = CardHolder(index);
    if (!holder || role != Qt::DisplayRole)
        return {};
    // A holder without a name shows its card number instead, both in its own row and in its stays.
    const QString name = holder->Name.isEmpty() ? holder->CardNumber : holder->Name;
    // An invalid time shows as empty text.
    const auto moment = [](const QDateTime& when) { return when.isValid() ? TMutationListModel::TimeText(when) : QString(); };
    if (const TTimeStay* stay = Stay(index)) {
        switch (index.column()) {
        case ColCardHolder: return name;
        // A stay's department is looked up by DepID in the department list, while the holder's row
        // shows the DepName read with it, so FDepartments is dereferenced here and has to stay
        // valid while the model is used.
        case ColDepartment: return TDepartmentStore::Name(*FDepartments, holder->DepID);
        case ColTime: return DurationText(stay->Seconds);
        case ColFirst: return moment(stay->InDate);
        case ColInNode: return stay->InNodeName;
        case ColLast: return moment(stay->OutDate);
        case ColOutNode: return stay->OutNodeName;
        }
        return {};
    }
    switch (index.column()) {
    case ColCardHolder: return name;
    case ColDepartment: return holder->DepName;
    case ColTime: return DurationText(holder->Total);
    case ColFirst: return moment(holder->FirstIn);
    case ColInNode: return holder->FirstInNodeName;
    case ColLast: return moment(holder->LastOut);
    case ColOutNode: return holder->LastOutNodeName;
    }
    return {};
}

QVariant TTimeAttendanceModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case ColCardHolder: return Tr("Cardholder");
    case ColDepartment: return Tr("Department");
    case ColTime: return Tr("Time");
    case ColFirst: return Tr("First");
    case ColInNode: return Tr("In node");
    case ColLast: return Tr("Last");
    case ColOutNode: return Tr("Out node");
    }
    return {};
}

void TTimeAttendanceModel::sort(int column, Qt::SortOrder order)
{
    if (column == ColInNode || column == ColOutNode || column < 0 || column >= ColumnCount)
        return; // these columns compare every two rows as equal
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Differences below half a unit compare as equal.
    const auto compareRounded = [](double difference) { return std::llround(difference) < 0 ? -1 : std::llround(difference) > 0; };
    // An invalid time counts as the epoch, so a holder without one sorts first in ascending order.
    // The difference is measured in days, so only a gap of at least half a day reorders two
    // holders.
    const auto days = [](const QDateTime& a, const QDateTime& b) {
        const qint64 ma = a.isValid() ? a.toMSecsSinceEpoch() : 0, mb = b.isValid() ? b.toMSecsSinceEpoch() : 0;
        return double(ma - mb) / 86400000.0;
    };
    const auto compare = [&](const TTimeCardHolder& a, const TTimeCardHolder& b) -> int {
        switch (column) {
        case ColCardHolder: return collator.compare(a.Name, b.Name);
        case ColDepartment: return collator.compare(a.DepName, b.DepName);
        case ColTime: return compareRounded(a.Total - b.Total);
        case ColFirst: return compareRounded(days(a.FirstIn, b.FirstIn));
        case ColLast: return compareRounded(days(a.LastOut, b.LastOut));
        }
        return 0;
    };
    emit layoutAboutToBeChanged();
    // The owner of each persistent index is recorded before sorting, because a top-level row
    // number changes with the sort. A stay's index keeps its row and pointer, since stays are not
    // reordered.
    const QModelIndexList before = persistentIndexList();
    std::vector<const TTimeCardHolder*> owners;
    for (const QModelIndex& index : before)
        owners.push_back(CardHolder(index));
    // A merge sort: it stays within the list whatever the comparison says.
    std::stable_sort(FRows.begin(), FRows.end(), [&](const auto& a, const auto& b) {
        const int c = compare(*a, *b);
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    // Row is renumbered before the persistent indexes are rebuilt, because the top-level mapping
    // below and parent() for stay indexes both read it.
    for (size_t i = 0; i < FRows.size(); ++i)
        FRows[i]->Row = int(i);
    QModelIndexList after;
    for (int i = 0; i < before.size(); ++i) {
        const QModelIndex& old = before.at(i);
        after << (old.internalPointer() ? createIndex(old.row(), old.column(), old.internalPointer())
                                        : createIndex(owners[size_t(i)]->Row, old.column(), nullptr));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

void TTimeAttendanceModel::SetRows(std::vector<std::unique_ptr<TTimeCardHolder>> rows)
{
    // A reset rather than a row insertion, since every earlier index, stays included, becomes
    // meaningless once the holders are replaced.
    beginResetModel();
    FRows = std::move(rows);
    for (size_t i = 0; i < FRows.size(); ++i)
        FRows[i]->Row = int(i);
    endResetModel();
}

void TTimeAttendanceModel::ApplyNames(const QStringList& cards, const QStringList& names)
{
    QHash<QString, QString> byCard;
    // Only the common length of the two lists is used. Keys are lower-cased on both sides, so
    // letter case never blocks a match, and for a card listed twice the later non-empty name wins.
    for (int i = 0; i < std::min(cards.size(), names.size()); ++i)
        if (!names.at(i).isEmpty())
            byCard.insert(cards.at(i).toLower(), names.at(i));
    for (auto& holder : FRows) {
        const auto name = byCard.constFind(holder->CardNumber.toLower());
        if (name != byCard.constEnd())
            holder->Name = *name;
    }
    // One signal covers the name column of every top-level row; an empty tree emits nothing, since
    // index would be invalid.
    if (!FRows.empty())
        emit dataChanged(index(0, ColCardHolder), index(int(FRows.size()) - 1, ColCardHolder));
    // The stays show their card holder's name too.
    for (size_t i = 0; i < FRows.size(); ++i) {
        const int stays = int(FRows[i]->Stays.size());
        if (stays > 0) {
            const QModelIndex parent = index(int(i), 0);
            emit dataChanged(index(0, ColCardHolder, parent), index(stays - 1, ColCardHolder, parent));
        }
    }
}

void TTimeAttendanceModel::RemoveStay(const QModelIndex& index)
{
    // Only a stay's row can be removed; a card holder's row or an invalid index does nothing.
    if (!Stay(index))
        return;
    auto* holder = static_cast<TTimeCardHolder*>(index.internalPointer());
    // The parent index is built from holder->Row, so Row must be current.
    beginRemoveRows(this->index(holder->Row, 0), index.row(), index.row());
    holder->Stays.erase(holder->Stays.begin() + index.row());
    endRemoveRows();
}
