#pragma once
#include "store/reportrows.h"

#include <QAbstractItemModel>

#include <memory>
#include <vector>

// The time-attendance tree: card holders with their stays below them.
// Columns: Cardholder, Department, Time, First, In node, Last, Out node.
class TTimeAttendanceModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum { ColCardHolder, ColDepartment, ColTime, ColFirst, ColInNode, ColLast, ColOutNode, ColumnCount };

    explicit TTimeAttendanceModel(const QVector<TDepartment>* departments, QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Orders the card holders (their stays keep their order): names and departments by the
    // user's locale ignoring case, totals to the whole second, first and last to the whole day;
    // the node columns keep the order.
    void sort(int column, Qt::SortOrder order) override;

    void SetRows(std::vector<std::unique_ptr<TTimeCardHolder>> rows);
    void Clear() { SetRows({}); }
    // names[i] is the name of the card cards[i] (whatever its letter case); empty names are
    // left alone. Matched by card, so a tree sorted meanwhile gets the right names.
    void ApplyNames(const QStringList& cards, const QStringList& names);
    // The card holder of a row or of a stay's row; null for an invalid index.
    const TTimeCardHolder* CardHolder(const QModelIndex& index) const;
    // The stay of a stay's row; null for a card holder's row.
    const TTimeStay* Stay(const QModelIndex& index) const;
    // Takes the stay out of the tree (totals stay as they are).
    void RemoveStay(const QModelIndex& index);
    int CardHolderCount() const { return int(FRows.size()); }
    const TTimeCardHolder& CardHolderAt(int row) const { return *FRows[size_t(row)]; }

    // Seconds as H:MM, the minutes rounded half to even ("7:30", "0:02" for 90 s).
    static QString DurationText(double seconds);
    // Seconds rounded half to even.
    static qint64 WholeSeconds(double seconds);

private:
    std::vector<std::unique_ptr<TTimeCardHolder>> FRows;
    const QVector<TDepartment>* FDepartments;
};
