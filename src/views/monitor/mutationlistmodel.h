#pragma once
#include "events/mutationrow.h"

#include <QAbstractTableModel>

#include <deque>
#include <memory>

// Rows of a mutation list behind a tree view: Time, Cardholder, Mutation, Node, Alert.
// Fire rows are red (in) or green (out) with white text; the time column is silver.
class TMutationListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn { ColTime, ColCardHolder, ColMutation, ColNode, ColAlert, ColumnCount };
    // The live list hides the card of door contact alerts and gives the direction only to card
    // events; the history shows the card of every row but fire messages, and the direction of
    // every row with a card but fire messages.
    enum class TKind { Live, History };

    explicit TMutationListModel(QObject* parent = nullptr, TKind kind = TKind::Live);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Appends a row, first dropping the oldest ones beyond maxRows - 1 (maxRows <= 0: no limit).
    std::shared_ptr<const TMutationRow> Append(const TMutationRow& row, int maxRows);
    // The same for a run of rows at once: one removal and one insertion for the views.
    void AppendRows(const std::vector<std::shared_ptr<const TMutationRow>>& rows, int maxRows);
    void Clear();
    // Replaces every row at once.
    void SetRows(std::deque<std::shared_ptr<const TMutationRow>> rows);
    // Names found by the name fetch worker: names[i] fills row i when not empty.
    void ApplyNames(const QStringList& names);
    const TMutationRow* Row(int index) const;

    // The texts of the columns, shared by every mutation list. The time is shown in the
    // operator's locale (short date, long time); the stored value is not touched.
    static QString TimeText(const QDateTime& moment);
    static QString CardHolderText(const TMutationRow& row, TKind kind = TKind::Live);
    static QString MutationText(const TMutationRow& row, TKind kind = TKind::Live);
    // " (In)" or " (Out)".
    static QString DirectionSuffix(const TMutationRow& row);

private:
    TKind FKind;
    std::deque<std::shared_ptr<const TMutationRow>> FRows;
};
