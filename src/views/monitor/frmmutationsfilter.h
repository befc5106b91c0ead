#pragma once
#include "store/reportstatements.h"

#include <QDialog>

#include "store/cardholderstore.h"

#include <memory>

namespace Ui {
class TfrmMutationsFilter;
}
class TNodeList;
struct TTextTables;

// The history's filter: mutation types, nodes and card holders to include, and a time of day
// range. Closes with Accepted ("Apply filter"), Rejected ("Cancel") or NoFilter.
class TfrmMutationsFilter : public QDialog {
    Q_OBJECT
public:
    enum { NoFilter = 2 };

    // cardHolders: the card holders to offer, by name.
    TfrmMutationsFilter(const QVector<TCardHolderName>& cardHolders, TNodeList* nodes, const TTextTables* texts,
                        QWidget* parent = nullptr);
    ~TfrmMutationsFilter() override;

    // Checks the items of the filter and fills the time fields.
    void SetFilter(const TMutationFilter& filter);
    // What is checked and typed now.
    TMutationFilter Filter() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CheckItems();

    std::unique_ptr<Ui::TfrmMutationsFilter> ui;
    TMutationFilter FFilter;
};
