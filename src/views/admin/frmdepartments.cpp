/*
 * Edits the department list. FDepartments holds the rows as shown, matched by index to the tree
 * items, and FLoaded holds the state last read or saved, so saving writes only the entries that
 * differ. Renames change FDepartments in place and are mirrored into the tree and the transfer
 * combo. Adding reloads everything, while deleting removes the row from both vectors and the
 * widgets without a reload. The card-holder count of the selected department decides whether
 * delete goes ahead and whether transfer is enabled.
 */
#include "frmdepartments.h"
#include "ui_frmdepartments.h"

#include "views/cardholders/cardholderviews.h"
#include "workstation/workstation.h"
#include "common/translation.h"
#include "common/zepactionlog.h"
#include "store/sitestore.h"
#include "ui/dialogservice.h"
#include "ui/treelist.h"

#include <QCloseEvent>
#include <QMenu>
#include <QSignalBlocker>

namespace {
const QString FormName = QStringLiteral("frmDepartments");
}

TfrmDepartments::TfrmDepartments(TWorkstation& workstation, TViewHost& host, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TfrmDepartments>()), FWorkstation(workstation), FPopup(new QMenu(this))
{
    Q_UNUSED(host);
    FWorkstation.ActionLog().Log(QStringLiteral("Departments form loaded"));
    ui->setupUi(this);
    SetHeaderFont(ui->lblHeader);

    FPopup->addAction(ui->mnuDelete);
    FPopup->addAction(ui->mnuAdd);
    // Delete is enabled only while exactly one row is selected, checked again each time the menu
    // is about to open.
    connect(FPopup, &QMenu::aboutToShow, this, [this] { ui->mnuDelete->setEnabled(SelectedRow() >= 0); });
    AttachPopupMenu(ui->VSTDepartments, FPopup);
    connect(ui->VSTDepartments, &QTreeWidget::itemSelectionChanged, this, &TfrmDepartments::VSTDepartmentsSelectionChanged);
    connect(ui->txtDepartmentName, &QLineEdit::textEdited, this, &TfrmDepartments::txtDepartmentNameChanged);
    connect(ui->cmdSaveDepartments, &QPushButton::clicked, this, &TfrmDepartments::cmdSaveDepartmentsClick);
    connect(ui->mnuAdd, &QAction::triggered, this, &TfrmDepartments::mnuAddClick);
    connect(ui->mnuDelete, &QAction::triggered, this, &TfrmDepartments::mnuDeleteClick);
    connect(ui->cmdTransferToOtherDepartment, &QPushButton::clicked, this,
            &TfrmDepartments::cmdTransferToOtherDepartmentClick);

    LoadDepartments();
}

TfrmDepartments::~TfrmDepartments() = default;

void TfrmDepartments::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    RestoreViewPlacementOnce(this, FormName);
}

void TfrmDepartments::closeEvent(QCloseEvent* event)
{
    FWorkstation.ActionLog().Log(QStringLiteral("Departments form closing..."));
    SaveViewPlacement(this, FormName);
    event->accept();
}

void TfrmDepartments::LoadDepartments()
{
    ui->pnlDepartment->hide();
    {
        // The blocker keeps the clearing from reaching VSTDepartmentsSelectionChanged while
        // FDepartments still holds the old rows.
        const QSignalBlocker quiet(ui->VSTDepartments);
        ui->VSTDepartments->clear();
    }
    ui->cboNewDepartment->clear();
    // Both copies start equal, so nothing counts as changed until an edit. The tree is filled in
    // the same ById order, so tree row n is FDepartments[n].
    FDepartments = FLoaded = FWorkstation.Store().Departments().List(TDepartmentOrder::ById);
    for (const TDepartment& department : std::as_const(FDepartments)) {
        ui->VSTDepartments->addTopLevelItem(new QTreeWidgetItem(QStringList{department.DepName}));
        ui->cboNewDepartment->addItem(department.DepName, department.DepID);
    }
    // With no departments the combo keeps index -1, which the transfer click rejects.
    ui->cboNewDepartment->setCurrentIndex(0);
}

int TfrmDepartments::SelectedRow() const
{
    return ::SelectedRow(ui->VSTDepartments);
}

void TfrmDepartments::SelectRow(int row)
{
    ::SelectRow(ui->VSTDepartments, row);
}

void TfrmDepartments::VSTDepartmentsSelectionChanged()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    const TDepartment& department = FDepartments.at(row);
    ui->pnlDepartment->show();
    ui->lblDepartmentID->setText(TrFormat("Department ID: %d", {QString::number(department.DepID)}));
    ui->txtDepartmentName->setText(department.DepName);
    int count = 0;
    // When counting fails, the label is emptied and transfer stays disabled, just as for a count
    // of 0.
    const bool counted = FWorkstation.Store().Departments().CountCardHolders(department.DepID, count);
    ui->lblDepartmentUsedBy->setText(counted ? TrFormat("This department is being used by %d cardholders.", {QString::number(count)})
                                             : QString());
    const bool transfer = counted && count > 0;
    ui->cmdTransferToOtherDepartment->setEnabled(transfer);
    ui->cboNewDepartment->setEnabled(transfer);
}

void TfrmDepartments::txtDepartmentNameChanged(const QString& text)
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    TDepartment& department = FDepartments[row];
    // Names are cut to 50 characters, and the cut name is what the tree and the combo show. The
    // combo entry is found by id because its rows can drift from the tree's after
    // RemoveTransferTarget.
    department.DepName = text.left(50);
    ui->VSTDepartments->topLevelItem(row)->setText(0, department.DepName);
    const int item = ui->cboNewDepartment->findData(department.DepID);
    if (item >= 0)
        ui->cboNewDepartment->setItemText(item, department.DepName);
}

void TfrmDepartments::cmdSaveDepartmentsClick()
{
    // The button stays disabled during the store call, so a second click cannot start another
    // save.
    ui->cmdSaveDepartments->setEnabled(false);
    // Only the names changed here are written: a rename made meanwhile elsewhere survives.
    QVector<TDepartment> changed;
    for (const TDepartment& department : std::as_const(FDepartments))
        if (!FLoaded.contains(department))
            changed.push_back(department);
    const TStoreResult result = FWorkstation.Store().Departments().Rename(changed);
    if (result) {
        // On failure FLoaded keeps its old values, so the next save tries every pending change
        // again.
        FLoaded = FDepartments;
        ShowInformation(this, Tr("Saved all departments!"));
    } else {
        ShowError(this, TrFormat("The departments could not all be saved: %s", {result.Reason()}));
    }
    ui->cmdSaveDepartments->setEnabled(true);
}

void TfrmDepartments::mnuAddClick()
{
    const TStoreResult result = FWorkstation.Store().Departments().Add();
    if (!result) {
        ShowError(this, result.Reason());
        return;
    }
    LoadDepartments();
}

void TfrmDepartments::RemoveTransferTarget(int depId)
{
    const int item = ui->cboNewDepartment->findData(depId);
    if (item >= 0)
        ui->cboNewDepartment->removeItem(item);
}

void TfrmDepartments::mnuDeleteClick()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    const TDepartment department = FDepartments.at(row);
    int count = 0;
    // When the count cannot be read, the delete stops without a message.
    if (!FWorkstation.Store().Departments().CountCardHolders(department.DepID, count))
        return;
    if (count != 0) {
        ShowInformation(this, TrFormat("Cannot delete department \"%s\": the department is being used by %d cardholders.",
                                       {department.DepName, QString::number(count)}));
        return;
    }
    if (!AskYesNo(this, TrFormat("Are you sure you want to delete department \"%s\"? This action cannot be reversed!",
                                 {department.DepName})))
        return;
    const TStoreResult result = FWorkstation.Store().Departments().Remove(department.DepID);
    if (!result) {
        // A refusal is shown as information and any other failure as an error.
        if (result.IsRefusal())
            ShowInformation(this, result.Reason());
        else
            ShowError(this, result.Reason());
        return;
    }
    // The deleted department is no target of a transfer from now on.
    RemoveTransferTarget(department.DepID);
    {
        const QSignalBlocker quiet(ui->VSTDepartments);
        // The tree item is removed before FDepartments.removeAt, with selection signals blocked,
        // so no handler sees the two out of step.
        delete ui->VSTDepartments->takeTopLevelItem(row);
        ui->VSTDepartments->clearSelection();
    }
    FDepartments.removeAt(row);
    // FLoaded is matched by id, not by row, so its order does not matter.
    FLoaded.removeIf([&](const TDepartment& loaded) { return loaded.DepID == department.DepID; });
    ui->pnlDepartment->hide();
}

void TfrmDepartments::cmdTransferToOtherDepartmentClick()
{
    const int row = SelectedRow();
    if (row < 0 || ui->cboNewDepartment->currentIndex() < 0)
        return;
    const TDepartment from = FDepartments.at(row);
    const int toId = ui->cboNewDepartment->currentData().toInt();
    const QString toName = ui->cboNewDepartment->currentText();
    if (!AskYesNo(this, TrFormat("Are you sure you want to move all cardholders of this department to department \"%s\"?", {toName})))
        return;
    const TStoreResult result = FWorkstation.Store().Departments().MoveCardHolders(from, {toId, toName});
    if (result)
        return;
    if (result.IsRefusal()) {
        // After a refusal the chosen target is dropped from the combo, so it cannot be picked
        // again.
        RemoveTransferTarget(toId);
        ShowInformation(this, result.Reason());
    } else {
        ShowError(this, result.Reason());
    }
}
