/*
 * Runs the time-attendance report view. The constructor wires the filter controls, the tree, its
 * context menu and the export menu. Apply calls BuildTree, which asks the report store for the
 * card holders and stays of Period() and the chosen department and hands them to the model. Card
 * holder names then come from a TFetchNamesThread started once per build. StopNames disconnects
 * and stops the previous worker before a rebuild, on close and in the destructor, so names from an
 * earlier build are not applied to a newer one. Deleting a stay goes to the mutation store first,
 * and both exports walk the model's card holders and their stays in tree order.
 */
#include "frmtimeattendance.h"
#include "ui_frmtimeattendance.h"

#include "fetchnamesthread.h"
#include "monitorviews.h"
#include "mutationlistmodel.h"

#include "store/sitestore.h"
#include "workstation/workstation.h"
#include "common/functionlib.h"
#include "common/translation.h"
#include "common/zepactionlog.h"
#include "ui/dialogservice.h"
#include "ui/exportfile.h"
#include "ui/windowplacement.h"
#include "views/cardholders/cardholderviews.h"

#include <QCloseEvent>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>

#include <algorithm>

namespace {
// Key under which the view placement and the column widths are saved and restored.
const QString FormName = QStringLiteral("frmTimeAttendance");
// Second key part naming this tree's column widths within the form.
const QString ListName = QStringLiteral("timeattendance");
} // namespace

TfrmTimeAttendance::TfrmTimeAttendance(TWorkstation& workstation, TViewHost& host, QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TfrmTimeAttendance>())
    , FWorkstation(workstation)
    , FHost(host)
    , FModel(new TTimeAttendanceModel(&FDepartments, this))
    , FPopup(new QMenu(this))
    , FPopupExport(new QMenu(this))
{
    FWorkstation.ActionLog().Log(QStringLiteral("Timeattendance form loaded"));
    ui->setupUi(this);
    SetHeaderFont(ui->lblHeader);
    AddStatusPanels(ui->StatusBar, FStatus);
    ui->VSTTimeAttendance->setModel(FModel);
    QHeaderView* columns = ui->VSTTimeAttendance->header();
    columns->setSectionsMovable(true);
    columns->setSectionsClickable(true);
    // Seven default widths, indexed from 0 to ColumnCount - 1, so the array needs one entry for
    // each model column.
    const int widths[] = {180, 130, 70, 150, 120, 150, 120};
    for (int c = 0; c < TTimeAttendanceModel::ColumnCount; ++c) {
        columns->resizeSection(c, widths[c]);
        RestoreColumnWidth(FormName, ListName, columns, c);
    }
    // Header clicks go to SortByColumn, which keeps its own sort column and order.
    connect(columns, &QHeaderView::sectionClicked, this, &TfrmTimeAttendance::SortByColumn);

    const QDate today = QDate::currentDate();
    // The default range runs from the first of the current month through today; on the 17th, that
    // is the 1st to the 17th.
    ui->dtpFrom->setDate(QDate(today.year(), today.month(), 1));
    ui->dtpTo->setDate(today);
    // Index 0 is an empty entry meaning every department; BuildTree reads a department id only for
    // index > 0.
    ui->cboFilterDepartment->addItem(QString());
    // Only weeks 1 to 52 are listed, so a week's item index is week - 1.
    for (int week = 1; week <= 52; ++week)
        ui->cboWeek->addItem(QString::number(week));
    const int week = IsoWeek(today).Week;
    // ISO week 53 matches no item, so the combo gets no selection and Period() then reports week
    // 0.
    ui->cboWeek->setCurrentIndex(week <= 52 ? week - 1 : -1);
    // The model was built with a pointer to this vector, so it sees the list loaded here; each
    // combo item carries its DepID as data.
    FDepartments = FWorkstation.Store().Departments().List();
    for (const TDepartment& department : FDepartments)
        ui->cboFilterDepartment->addItem(department.DepName, department.DepID);

    // Week mode and date mode exclude each other: the checkbox enables one input and disables the
    // other.
    connect(ui->chkWeek, &QCheckBox::toggled, this, [this](bool week) {
        ui->dtpFrom->setEnabled(!week);
        ui->dtpTo->setEnabled(!week);
        ui->cboWeek->setEnabled(week);
    });
    // Picking a week or changing a date switches the mode to match. The dates were set above,
    // before these connections, so setting them does not untick the week box.
    connect(ui->cboWeek, &QComboBox::activated, this, [this] { ui->chkWeek->setChecked(true); });
    for (QDateEdit* picker : {ui->dtpFrom, ui->dtpTo})
        connect(picker, &QDateEdit::dateChanged, this, [this] { ui->chkWeek->setChecked(false); });
    connect(ui->cmdFilterApply, &QPushButton::clicked, this, &TfrmTimeAttendance::cmdFilterApplyClick);

    FPopup->addAction(ui->mnuDeleteRow);
    FPopup->addSeparator();
    FPopup->addAction(ui->mnuExpandAll);
    FPopup->addAction(ui->mnuCollapseAll);
    // A right click first makes the row under the cursor current, so the menu state and the delete
    // refer to that row.
    connect(ui->VSTTimeAttendance, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = ui->VSTTimeAttendance->indexAt(at);
        if (index.isValid())
            ui->VSTTimeAttendance->setCurrentIndex(index);
        UpdatePopupMenu();
        FPopup->popup(ui->VSTTimeAttendance->viewport()->mapToGlobal(at));
    });
    connect(ui->mnuDeleteRow, &QAction::triggered, this, &TfrmTimeAttendance::DeleteSelectedStay);
    connect(ui->mnuExpandAll, &QAction::triggered, ui->VSTTimeAttendance, &QTreeView::expandAll);
    connect(ui->mnuCollapseAll, &QAction::triggered, ui->VSTTimeAttendance, &QTreeView::collapseAll);

    FPopupExport->setObjectName(QStringLiteral("PopupExport"));
    FPopupExport->addAction(ui->mnuExportToExcel);
    FPopupExport->addAction(ui->mnuExportToFile);
    // The export button opens a menu with both formats; the entries call Export with true for the
    // worksheet and false for text.
    ui->cmdExport->setMenu(FPopupExport);
    connect(ui->mnuExportToExcel, &QAction::triggered, this, [this] { Export(true); });
    connect(ui->mnuExportToFile, &QAction::triggered, this, [this] { Export(false); });
}

TfrmTimeAttendance::~TfrmTimeAttendance()
{
    // Stops the name fetch so its result handler is no longer connected to this view.
    StopNames();
}

void TfrmTimeAttendance::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    RestoreViewPlacementOnce(this, FormName);
}

void TfrmTimeAttendance::closeEvent(QCloseEvent* event)
{
    FWorkstation.ActionLog().Log(QStringLiteral("Timeattendance form closing..."));
    // The worker is stopped before the layout is saved; the event is always accepted.
    StopNames();
    SaveViewPlacement(this, FormName);
    for (int c = 0; c < TTimeAttendanceModel::ColumnCount; ++c)
        SaveColumnWidth(FormName, ListName, ui->VSTTimeAttendance->header(), c);
    event->accept();
}

QString TfrmTimeAttendance::StatusText(int panel) const
{
    // Only panels 0 and 1 exist; any other index gives an empty string.
    return panel >= 0 && panel < 2 ? FStatus[panel]->text() : QString();
}

void TfrmTimeAttendance::StopNames()
{
    // FNames is a QPointer and is null once the worker object is gone; the disconnect cuts the
    // result handler before Stop.
    if (FNames) {
        FNames->disconnect(this);
        FNames->Stop();
    }
    FNames = nullptr;
}

TReportPeriod TfrmTimeAttendance::Period() const
{
    TReportPeriod period;
    period.WeekMode = ui->chkWeek->isChecked();
    // Week 0 when the combo has no selection.
    period.Week = ui->cboWeek->currentIndex() >= 0 ? ui->cboWeek->currentText().toInt() : 0;
    // Both dates and the week are filled in either mode; WeekMode tells the report which of them
    // to use.
    period.From = ui->dtpFrom->date();
    period.To = ui->dtpTo->date();
    return period;
}

void TfrmTimeAttendance::cmdFilterApplyClick()
{
    // BuildTree runs within this call, and the button stays disabled until it returns.
    ui->cmdFilterApply->setEnabled(false);
    BuildTree();
    ui->cmdFilterApply->setEnabled(true);
}

void TfrmTimeAttendance::BuildTree()
{
    // The previous fetch is stopped and the tree emptied first; when the store is not connected,
    // the view stays empty.
    StopNames();
    FModel->Clear();
    if (!FWorkstation.Store().Connected())
        return;
    TReportStore& reports = FWorkstation.Store().Reports();
    // 0 stands for every department, chosen through the empty first combo item.
    const int depId = ui->cboFilterDepartment->currentIndex() > 0 ? ui->cboFilterDepartment->currentData().toInt() : 0;
    std::vector<std::unique_ptr<TTimeCardHolder>> rows;
    reports.TimeAttendance(Period(), depId, FDepartments, rows);
    // New rows arrive unsorted, so the sort indicator is hidden and FSortColumn reset; the next
    // header click then sorts ascending on any column.
    FModel->SetRows(std::move(rows));
    if (FSortColumn >= 0)
        ui->VSTTimeAttendance->header()->setSortIndicatorShown(false);
    FSortColumn = -1;

    FStatus[1]->setText(Tr("Fetching names..."));
    FNamesFetched = false;
    // Card numbers are collected in card holder order. The handler captures the same list, so
    // ApplyNames pairs each name with the card it was fetched for.
    QStringList cards;
    for (int r = 0; r < FModel->CardHolderCount(); ++r)
        cards << FModel->CardHolderAt(r).CardNumber;
    FNames = new TFetchNamesThread(reports.CardHolderNames(), cards);
    connect(FNames, &TFetchNamesThread::NamesFetched, this, [this, cards](const QStringList& names) {
        FModel->ApplyNames(cards, names);
        FNamesFetched = true;
        FStatus[1]->setText(Tr("Fetched all names: ready"));
    });
    FNames->start();
}

void TfrmTimeAttendance::SortByColumn(int column)
{
    // Clicking column 2 twice sorts it ascending, then descending; clicking another column
    // restarts at ascending.
    if (column == FSortColumn)
        FSortOrder = FSortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    else {
        FSortColumn = column;
        FSortOrder = Qt::AscendingOrder;
    }
    ui->VSTTimeAttendance->header()->setSortIndicatorShown(true);
    ui->VSTTimeAttendance->header()->setSortIndicator(FSortColumn, FSortOrder);
    FModel->sort(FSortColumn, FSortOrder);
}

QModelIndex TfrmTimeAttendance::SelectedIndex() const
{
    const QModelIndexList rows = ui->VSTTimeAttendance->selectionModel()->selectedRows();
    // Returns an invalid index unless exactly one row is selected, so a multiple selection
    // disables delete.
    return rows.size() == 1 ? rows.first() : QModelIndex();
}

void TfrmTimeAttendance::UpdatePopupMenu()
{
    // Delete is offered only when the model resolves the selection to a stay.
    ui->mnuDeleteRow->setEnabled(FModel->Stay(SelectedIndex()) != nullptr);
}

void TfrmTimeAttendance::DeleteSelectedStay()
{
    const QModelIndex index = SelectedIndex();
    const TTimeStay* stay = FModel->Stay(index);
    // Nothing happens without a stay or without a store connection.
    if (!stay || !FWorkstation.Store().Connected())
        return;
    // The database delete comes first, and the tree row is removed only on success. A refusal
    // shows as information, any other failure as an error.
    const TStoreResult result = FWorkstation.Store().Mutations().DeleteStay(FModel->CardHolder(index)->CardNumber, *stay);
    if (result)
        FModel->RemoveStay(index);
    else if (result.IsRefusal())
        ShowInformation(this, result.Reason());
    else
        ShowError(this, result.Reason());
}

// The worksheet path passes RunExport the table builder; the text path passes the file filter, the
// default suffix and ExportToText.
void TfrmTimeAttendance::Export(bool worksheet)
{
    if (worksheet)
        RunExport(this, ui->cmdExport, Tr("Export to Excel..."), [this] { return ExportTable(); });
    else
        RunExport(this, ui->cmdExport, Tr("Export to file..."), Tr("Text Files (*.txt)"), QStringLiteral("txt"),
                  [this](const QString& file, QString& error) { return ExportToText(file, error); });
}

bool TfrmTimeAttendance::ExportToWorksheet(const QString& fileName, QString& error) const
{
    // The same table as the Excel export, written to the named file.
    return WriteExportFile(fileName, ExportTable(), error);
}

TExportTable TfrmTimeAttendance::ExportTable() const
{
    // One worksheet row per stay, in tree order; card holders without stays write none.
    std::vector<std::pair<const TTimeCardHolder*, const TTimeStay*>> stays;
    // The row callback reads through pointers into the model's rows, so the table is valid only
    // while the model keeps those rows.
    for (int r = 0; r < FModel->CardHolderCount(); ++r)
        for (const TTimeStay& stay : FModel->CardHolderAt(r).Stays)
            stays.emplace_back(&FModel->CardHolderAt(r), &stay);
    // The locale formats are read once and copied into the callback, so every row uses the same
    // short date and long time.
    const QLocale locale;
    const QString date = locale.dateFormat(QLocale::ShortFormat);
    const QString time = LongTimeFormat(locale);
    const int count = int(stays.size());
    return {{Tr("Cardnumber"), Tr("Name"), Tr("In date"), Tr("In time"), Tr("Out date"), Tr("Out time"), Tr("Duration"),
             Tr("Seconds"), Tr("In node"), Tr("In node name"), Tr("Out node"), Tr("Out node name")},
            count, [stays = std::move(stays), locale, date, time](int r) {
        const TTimeCardHolder& holder = *stays[size_t(r)].first;
        const TTimeStay& stay = *stays[size_t(r)].second;
        return QStringList{holder.CardNumber, holder.Name,
                           locale.toString(stay.InDate.date(), date), locale.toString(stay.InDate.time(), time),
                           locale.toString(stay.OutDate.date(), date), locale.toString(stay.OutDate.time(), time),
                           TTimeAttendanceModel::DurationText(stay.Seconds),
                           QString::number(TTimeAttendanceModel::WholeSeconds(stay.Seconds)),
                           stay.InNodeNr, stay.InNodeName, stay.OutNodeNr, stay.OutNodeName};
    }};
}

// Writes one UTF-8 line per stay with ten tab-separated fields and CRLF endings, without a header
// line. Each date and time stays together as TimeText.
bool TfrmTimeAttendance::ExportToText(const QString& fileName, QString& error) const
{
    QFile file(fileName);
    // Truncate replaces any existing file; if opening fails, the device's error text is returned.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = file.errorString();
        return false;
    }
    for (int r = 0; r < FModel->CardHolderCount(); ++r) {
        const TTimeCardHolder& holder = FModel->CardHolderAt(r);
        for (const TTimeStay& stay : holder.Stays) {
            const QStringList fields{holder.CardNumber, holder.Name, TMutationListModel::TimeText(stay.InDate),
                                     TMutationListModel::TimeText(stay.OutDate), TTimeAttendanceModel::DurationText(stay.Seconds),
                                     QString::number(TTimeAttendanceModel::WholeSeconds(stay.Seconds)),
                                     stay.InNodeNr, stay.InNodeName, stay.OutNodeNr, stay.OutNodeName};
            file.write((fields.join(QLatin1Char('\t')) + QStringLiteral("\r\n")).toUtf8());
        }
    }
    // A failed flush also reports the device's error text; the file closes when QFile goes out of
    // scope.
    if (!file.flush()) {
        error = file.errorString();
        return false;
    }
    return true;
}
