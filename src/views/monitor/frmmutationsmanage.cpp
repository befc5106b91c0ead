/*
 * Lists stored mutations for a date range and the current filter. LoadMutations first stops any
 * running name fetch and clears the model, then queries History with the dates, filter and text
 * tables and hands the rows to the model. It then starts a TFetchNamesThread on the rows' card
 * numbers, and the thread's NamesFetched signal writes the names into the model. FNames is a
 * QPointer, and StopNames cuts the signal before stopping the thread; this happens before each
 * load, on close and in the destructor. The filter dialog changes FFilter and then triggers a
 * reload, and the export reads rows from the model on demand.
 */
#include "frmmutationsmanage.h"
#include "ui_frmmutationsmanage.h"

#include "fetchnamesthread.h"
#include "monitorviews.h"
#include "frmmutationsfilter.h"
#include "mutationlistmenu.h"

#include "store/sitestore.h"
#include "workstation/workstation.h"
#include "common/functionlib.h"
#include "common/texttables.h"
#include "common/translation.h"
#include "ui/dialogservice.h"
#include "ui/exportfile.h"
#include "ui/viewhost.h"
#include "ui/windowplacement.h"
#include "views/cardholders/cardholderviews.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>

namespace {
const QString FormName = QStringLiteral("frmMutationsManage");
const QString ListName = QStringLiteral("mutations");
} // namespace

TfrmMutationsManage::TfrmMutationsManage(TWorkstation& workstation, TViewHost& host, QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TfrmMutationsManage>())
    , FWorkstation(workstation)
    , FHost(host)
    , FModel(new TMutationListModel(this, TMutationListModel::TKind::History))
{
    ui->setupUi(this);
    SetHeaderFont(ui->lblHeader);
    AddStatusPanels(ui->StatusBar, FStatus);
    ui->VSTMutations->setModel(FModel);
    QHeaderView* columns = ui->VSTMutations->header();
    columns->setSectionsMovable(true);
    // Defaults are set first and then replaced by any stored width for the column.
    const int widths[] = {150, 180, 200, 140, 160};
    for (int c = 0; c < TMutationListModel::ColumnCount; ++c) {
        columns->resizeSection(c, widths[c]);
        RestoreColumnWidth(FormName, ListName, columns, c);
    }
    FMenu = new TMutationListMenu(ui->VSTMutations, FModel, ui->mnuMutProperties, ui->mnuNode);
    // Card holders open directly through the workstation and host. The node callback is tested
    // when it is called, because it is assigned after construction.
    FMenu->OpenCardHolder = [this](const QString& card) { OpenCardHolder(FWorkstation, FHost, card); };
    FMenu->OpenNode = [this](const QString& node) {
        if (OpenNode)
            OpenNode(node);
    };
    // Both ends of the range start at today's date.
    ui->dtpFrom->setDate(QDate::currentDate());
    ui->dtpTo->setDate(QDate::currentDate());
    connect(ui->cmdFilterApply, &QPushButton::clicked, this, &TfrmMutationsManage::cmdFilterApplyClick);
    connect(ui->cmdFilterMore, &QPushButton::clicked, this, &TfrmMutationsManage::cmdFilterMoreClick);
    connect(ui->cmdExport, &QToolButton::clicked, this, &TfrmMutationsManage::cmdExportClick);
}

TfrmMutationsManage::~TfrmMutationsManage()
{
    StopNames();
}

void TfrmMutationsManage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    RestoreViewPlacementOnce(this, FormName);
}

void TfrmMutationsManage::closeEvent(QCloseEvent* event)
{
    // The name thread is stopped before closing, so it no longer delivers names to this view.
    StopNames();
    SaveViewPlacement(this, FormName);
    for (int c = 0; c < TMutationListModel::ColumnCount; ++c)
        SaveColumnWidth(FormName, ListName, ui->VSTMutations->header(), c);
    event->accept();
}

QString TfrmMutationsManage::StatusText(int panel) const
{
    // Panel numbers outside 0..1 give an empty string.
    return panel >= 0 && panel < 2 ? FStatus[panel]->text() : QString();
}

void TfrmMutationsManage::UpdatePopupMenu()
{
    FMenu->Update();
}

void TfrmMutationsManage::StopNames()
{
    if (FNames) {
        // Disconnecting before Stop means that a NamesFetched emitted afterwards no longer reaches
        // the model. Clearing the pointer makes a second StopNames do nothing; the QPointer also
        // turns null by itself if the thread object is deleted.
        FNames->disconnect(this);
        FNames->Stop();
    }
    FNames = nullptr;
}

void TfrmMutationsManage::cmdFilterApplyClick()
{
    // LoadMutations runs synchronously, so the button is disabled only while the load itself runs.
    ui->cmdFilterApply->setEnabled(false);
    LoadMutations();
    ui->cmdFilterApply->setEnabled(true);
}

void TfrmMutationsManage::LoadMutations()
{
    StopNames();
    FModel->Clear();
    // Without a database connection the list stays empty and no status text or name fetch follows.
    if (!FWorkstation.Store().Connected())
        return;
    TReportStore& reports = FWorkstation.Store().Reports();
    std::deque<std::shared_ptr<const TMutationRow>> rows;
    // If History fails, the model stays cleared and panel 0 keeps its previous text, but the name
    // fetch below still starts, with an empty card list.
    if (reports.History(ui->dtpFrom->date(), ui->dtpTo->date(), FFilter, FWorkstation.TextTables(), rows)) {
        // The count is read before rows is moved into the model.
        const int count = int(rows.size());
        FModel->SetRows(std::move(rows));
        FStatus[0]->setText(TrFormat("Loaded %d mutations", {QString::number(count)}));
    }

    FStatus[1]->setText(Tr("Fetching names..."));
    // The flag stays false until the thread reports; the handler sets it and updates panel 1.
    FNamesFetched = false;
    QStringList cards;
    cards.reserve(FModel->rowCount());
    // One card number per model row, in row order, even when it is empty.
    for (int r = 0; r < FModel->rowCount(); ++r)
        cards << FModel->Row(r)->CardNumber;
    FNames = new TFetchNamesThread(reports.CardHolderNames(), cards);
    // The connection is bound to this view, which is what lets StopNames cut it with
    // disconnect(this).
    connect(FNames, &TFetchNamesThread::NamesFetched, this, [this](const QStringList& names) {
        FModel->ApplyNames(names);
        FNamesFetched = true;
        FStatus[1]->setText(Tr("Fetched all names: ready"));
    });
    FNames->start();
}

void TfrmMutationsManage::cmdFilterMoreClick()
{
    TfrmMutationsFilter dialog(FWorkstation.Store().CardHolders().ActiveNames(), &FWorkstation.NodeList(), &FWorkstation.TextTables(), this);
    dialog.SetFilter(FFilter);
    const int result = Dialogs().Exec(dialog);
    // Accepted takes the dialog's filter. NoFilter clears the lists and the time flag but leaves
    // the TimeFrom and TimeTo texts; Cancel returns without reloading.
    if (result == QDialog::Accepted) {
        FFilter = dialog.Filter();
    } else if (result == TfrmMutationsFilter::NoFilter) {
        FFilter.Types.clear();
        FFilter.Nodes.clear();
        FFilter.Cards.clear();
        FFilter.TimeFilter = false;
    } else {
        return;
    }
    LoadMutations();
}

void TfrmMutationsManage::cmdExportClick()
{
    RunExport(this, ui->cmdExport, Tr("Export"), [this] { return ExportTable(); });
}

bool TfrmMutationsManage::ExportMutations(const QString& fileName, QString& error) const
{
    return WriteExportFile(fileName, ExportTable(), error);
}

TExportTable TfrmMutationsManage::ExportTable() const
{
    // Each export row is built on demand from model row r. The Cardholder column falls back to the
    // card number when no name is known yet, and the direction suffix is only added for rows that
    // have a card number.
    return {{Tr("Time"), Tr("Cardnumber"), Tr("Cardholder"), Tr("Mutation"), Tr("Node"), Tr("Alert")}, FModel->rowCount(), [this](int r) {
        const TMutationRow& row = *FModel->Row(r);
        return QStringList{
            TMutationListModel::TimeText(row.MutDate),
            row.CardNumber,
            row.CardHolder.isEmpty() ? row.CardNumber : row.CardHolder,
            row.CardNumber.isEmpty() ? row.MutText : row.MutText + TMutationListModel::DirectionSuffix(row),
            row.NodeText,
            row.AlertText,
        };
    }};
}
