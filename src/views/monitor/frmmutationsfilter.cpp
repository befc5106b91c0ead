/*
 * Fills the filter dialog's three checkable lists (mutation types, nodes, card holders) and moves
 * a TMutationFilter into and out of them. Each item stores the value it stands for under
 * ValueRole. CheckItems matches those stored values against the kept filter, and Filter() reads
 * the checked values back together with the time fields. The "no filter" button closes the dialog
 * with the NoFilter code, which is distinct from Accepted and Rejected.
 */
#include "frmmutationsfilter.h"
#include "ui_frmmutationsfilter.h"

#include "common/texttables.h"
#include "link/zepnode.h"
#include "store/cardholderstore.h"

namespace {
// The value an item stands for.
constexpr int ValueRole = Qt::UserRole;

// The item joins the list through its constructor and starts unchecked.
QListWidgetItem* AddItem(QListWidget* list, const QString& text, const QVariant& value)
{
    auto* item = new QListWidgetItem(text, list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    item->setData(ValueRole, value);
    return item;
}

// T must match what AddItem stored for that list: int for mutation types, QString for node and
// card numbers.
template <class T>
QList<T> Checked(const QListWidget* list)
{
    QList<T> values;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            values << list->item(i)->data(ValueRole).value<T>();
    return values;
}
} // namespace

TfrmMutationsFilter::TfrmMutationsFilter(const QVector<TCardHolderName>& cardHolders, TNodeList* nodes, const TTextTables* texts,
                                         QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfrmMutationsFilter>())
{
    ui->setupUi(this);
    // The dialog keeps the size its form gives it.
    setFixedSize(size());
    connect(ui->cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->cmdNoFilter, &QPushButton::clicked, this, [this] { done(NoFilter); });

    // Mutation types 1 to 6 are offered; without text tables the number itself is the label.
    for (int type = 1; type <= 6; ++type)
        AddItem(ui->lstMutations, texts ? texts->MutationTypeText(type) : QString::number(type), type);
    if (nodes)
        for (const TZEPNode& node : *nodes)
            AddItem(ui->lstNodes, node.NodeName, node.NodeNumber);
    for (const TCardHolderName& holder : cardHolders)
        AddItem(ui->lstCardHolders, holder.Name, holder.CardNumber);
}

TfrmMutationsFilter::~TfrmMutationsFilter() = default;

void TfrmMutationsFilter::SetFilter(const TMutationFilter& filter)
{
    // The filter is kept so that showEvent can check the items again. The time fields are only
    // written when the time filter is on; otherwise they keep their current text.
    FFilter = filter;
    ui->chkTimeFilter->setChecked(filter.TimeFilter);
    if (filter.TimeFilter) {
        ui->txtTimeFrom->setText(filter.TimeFrom);
        ui->txtTimeTo->setText(filter.TimeTo);
    }
    CheckItems();
}

void TfrmMutationsFilter::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Each time the dialog is shown, the checks are reapplied from the kept filter.
    CheckItems();
}

void TfrmMutationsFilter::CheckItems()
{
    const auto check = [](QListWidget* list, const auto& contains) {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(contains(list->item(i)->data(ValueRole)) ? Qt::Checked : Qt::Unchecked);
    };
    check(ui->lstMutations, [this](const QVariant& v) { return FFilter.Types.contains(v.toInt()); });
    // Node and card values match without regard to case, so "a1" in the filter checks the item
    // "A1"; types are compared as integers.
    check(ui->lstNodes, [this](const QVariant& v) { return FFilter.Nodes.contains(v.toString(), Qt::CaseInsensitive); });
    check(ui->lstCardHolders, [this](const QVariant& v) { return FFilter.Cards.contains(v.toString(), Qt::CaseInsensitive); });
}

TMutationFilter TfrmMutationsFilter::Filter() const
{
    TMutationFilter filter;
    for (const int type : Checked<int>(ui->lstMutations))
        filter.Types << type;
    filter.Nodes = Checked<QString>(ui->lstNodes);
    filter.Cards = Checked<QString>(ui->lstCardHolders);
    // The time texts are read even when the time filter box is unchecked.
    filter.TimeFilter = ui->chkTimeFilter->isChecked();
    filter.TimeFrom = ui->txtTimeFrom->text();
    filter.TimeTo = ui->txtTimeTo->text();
    return filter;
}
