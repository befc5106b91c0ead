/*
 * Builds the live mutation list and batches incoming rows into it. AddMutationRow queues each row
 * and starts a single-shot timer; Flush, run by that timer or called directly, hands the queued
 * rows to the model with the row cap and then scrolls to the newest row when auto-scroll is
 * checked. The popup menu and the manage button forward to callbacks that the owner assigns later,
 * and each callback is checked at the moment it is called. AttachTo must be given the sub-window
 * before SaveLayout can store its placement, and from then on the event filter turns closing that
 * window into minimising it.
 */
#include "frmmutations.h"
#include "ui_frmmutations.h"

#include "mutationlistmenu.h"

#include "common/texttables.h"
#include "common/translation.h"
#include "link/zepnode.h"
#include "ui/windowplacement.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProgressBar>

namespace {
const QString FormName = QStringLiteral("frmMutations");
const QString ListName = QStringLiteral("mutations");
} // namespace

TfrmMutations::TfrmMutations(TNodeList* nodes, const TTextTables* texts, int maxMutations, QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TfrmMutations>())
    , FModel(new TMutationListModel(this))
    , FNodes(nodes)
    , FTexts(texts)
    , FMaxMutations(maxMutations)
{
    ui->setupUi(this);
    QFont header = ui->lblHeader->font();
    header.setBold(true);
    header.setPointSize(header.pointSize() + 3);
    ui->lblHeader->setFont(header);
    ui->VSTMutations->setModel(FModel);
    ui->VSTMutations->header()->setSectionsMovable(true);
    // Defaults are set first and then replaced by any width stored for the column, so a column
    // with no saved width keeps its default.
    const int widths[] = {150, 180, 200, 140, 160};
    for (int c = 0; c < TMutationListModel::ColumnCount; ++c) {
        ui->VSTMutations->header()->resizeSection(c, widths[c]);
        RestoreColumnWidth(FormName, ListName, ui->VSTMutations->header(), c);
    }
    FMenu = new TMutationListMenu(ui->VSTMutations, FModel, ui->mnuMutProperties, ui->mnuNode);
    // The callbacks are tested when the menu fires, not here, because the frame assigns them only
    // after this constructor has run.
    FMenu->OpenCardHolder = [this](const QString& card) {
        if (OpenCardHolder)
            OpenCardHolder(card);
    };
    FMenu->OpenNode = [this](const QString& node) {
        if (OpenNode)
            OpenNode(node);
    };
    // AddMutationRow starts the timer only when it is idle, so a burst of rows is flushed once, at
    // most RefreshMs (50 ms) after the first row of the burst.
    FRefresh.setSingleShot(true);
    FRefresh.setInterval(RefreshMs);
    connect(&FRefresh, &QTimer::timeout, this, &TfrmMutations::Flush);
    // Switching auto-scroll on jumps to the newest row at once, without waiting for the next
    // flush.
    connect(ui->chkAutoScroll, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            ScrollToLast();
    });
    connect(ui->cmdManageMutations, &QPushButton::clicked, this, [this] {
        if (ManageMutations)
            ManageMutations();
    });
}

TfrmMutations::~TfrmMutations() = default;

void TfrmMutations::SaveLayout()
{
    for (int c = 0; c < TMutationListModel::ColumnCount; ++c)
        SaveColumnWidth(FormName, ListName, ui->VSTMutations->header(), c);
    if (FWindow)
        SaveWindowPlacement(FWindow, FormName);
}

void TfrmMutations::AttachTo(QMdiSubWindow* window)
{
    FWindow = window;
    // The sub-window is kept instead of deleted on close, so it and this view last for the whole
    // run; eventFilter turns each close request into minimising.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->installEventFilter(this);
    // The default size comes first so that a stored placement restored next can replace it.
    window->resize(860, 440);
    RestoreWindowPlacement(window, FormName);
}

bool TfrmMutations::eventFilter(QObject* watched, QEvent* event)
{
    // Ignoring the close event and returning true keeps the sub-window open; it is only minimised.
    if (watched == FWindow && event->type() == QEvent::Close) {
        event->ignore();
        FWindow->showMinimized();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QString TfrmMutations::NodeText(const QString& nodeNr) const
{
    // Without a node list, ::NodeText gets a null node along with the number.
    return ::NodeText(FNodes ? FindNode(*FNodes, nodeNr) : nullptr, nodeNr);
}

void TfrmMutations::ScrollToLast()
{
    const int last = FModel->rowCount() - 1;
    // On an empty list rowCount is 0, so last is -1 and nothing is scrolled.
    if (last >= 0)
        ui->VSTMutations->scrollTo(FModel->index(last, 0), QAbstractItemView::PositionAtCenter);
}

std::shared_ptr<const TMutationRow> TfrmMutations::AddMutationRow(const TMutationRow& row)
{
    // The row is copied into one shared const object, which is queued for the list and also
    // returned, so the caller holds the same row that the list shows.
    auto shown = std::make_shared<const TMutationRow>(row);
    FPending.push_back(shown);
    if (!FRefresh.isActive())
        FRefresh.start();
    return shown;
}

void TfrmMutations::Flush()
{
    // Stopping the timer here means a direct Flush also cancels the timed one, which would
    // otherwise find nothing left to add.
    FRefresh.stop();
    FModel->AppendRows(FPending, FMaxMutations);
    FPending.clear();
    if (ui->chkAutoScroll->isChecked())
        ScrollToLast();
}

void TfrmMutations::LoadInitial(const std::function<std::vector<TMutationRow>()>& read, QProgressBar* progress)
{
    // Lets the window paint before the read, which may take a while.
    QCoreApplication::processEvents();
    const std::vector<TMutationRow> rows = read();
    if (rows.empty())
        return;
    if (progress) {
        // The range 1..N pairs with i: for 3 rows the bar is set to 1, 2 and 3 as each row is
        // added.
        progress->setRange(1, int(rows.size()));
        progress->setValue(1);
    }
    int i = 1;
    // Each row is taken by value because its texts are filled into the copy.
    for (TMutationRow row : rows) {
        if (FTexts) {
            row.MutText = FTexts->MutationTypeText(row.MutType);
            row.AlertText = FTexts->MutationReasonText(row.MutReason);
        }
        row.NodeText = NodeText(row.NodeNr);
        AddMutationRow(row);
        // Each loaded row is flushed at once instead of waiting for the timer, and processEvents
        // then paints it together with the progress bar.
        Flush();
        if (progress)
            progress->setValue(i++);
        QCoreApplication::processEvents();
    }
}

void TfrmMutations::UpdatePopupMenu()
{
    FMenu->Update();
}
