/*
 * Attaches a context menu and a double click to a mutation list view and routes them to the
 * OpenCardHolder and OpenNode callbacks for the single selected row. Update enables each action
 * from that row just before the menu pops up. Either callback may be left empty, and then its
 * action does nothing.
 */
#include "mutationlistmenu.h"

#include "mutationlistmodel.h"

#include "common/translation.h"

#include <QAction>
#include <QMenu>
#include <QTreeView>

// Parented to the view, so the helper is deleted with the view.
TMutationListMenu::TMutationListMenu(QTreeView* view, TMutationListModel* model, QAction* properties, QAction* node)
    : QObject(view)
    , FView(view)
    , FModel(model)
    , FProperties(properties)
    , FNode(node)
    , FPopup(new QMenu(view))
{
    FPopup->addAction(properties);
    FPopup->addAction(node);
    FPopup->setDefaultAction(properties);
    // The row under the cursor is made current before Update reads the selection.
    connect(view, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = FView->indexAt(at);
        if (index.isValid())
            FView->setCurrentIndex(index);
        Update();
        FPopup->popup(FView->viewport()->mapToGlobal(at));
    });
    connect(properties, &QAction::triggered, this, &TMutationListMenu::PropertiesClick);
    // A double click goes through the same checks as the Properties action.
    connect(view, &QAbstractItemView::doubleClicked, this, &TMutationListMenu::PropertiesClick);
    connect(node, &QAction::triggered, this, [this] {
        const TMutationRow* row = SelectedRow();
        if (row && OpenNode)
            OpenNode(row->NodeNr);
    });
}

const TMutationRow* TMutationListMenu::SelectedRow() const
{
    const QModelIndexList rows = FView->selectionModel()->selectedRows();
    if (rows.size() != 1)
        return nullptr;
    // The selected row's number indexes the model's flat row list.
    return FModel->Row(rows.first().row());
}

void TMutationListMenu::Update()
{
    FProperties->setText(QStringLiteral("--"));
    FProperties->setEnabled(false);
    FNode->setEnabled(false);
    const TMutationRow* row = SelectedRow();
    if (!row)
        return;
    // A card counts unless it is empty or all zeros. The caption shows the holder's name, else the
    // card number.
    if (!row->CardNumber.isEmpty() && row->CardNumber != QLatin1String("00000000")) {
        FProperties->setText(TrFormat("Properties of %s", {row->CardHolder.isEmpty() ? row->CardNumber : row->CardHolder}));
        FProperties->setEnabled(true);
    }
    // Node properties need a four-character node number.
    FNode->setEnabled(row->NodeNr.size() == 4);
}

void TMutationListMenu::PropertiesClick()
{
    const TMutationRow* row = SelectedRow();
    // Calls OpenCardHolder only for exactly eight characters that are not all zeros.
    if (!row || row->CardNumber.size() != 8 || row->CardNumber == QLatin1String("00000000"))
        return;
    if (OpenCardHolder)
        OpenCardHolder(row->CardNumber);
}
