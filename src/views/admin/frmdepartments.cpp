#include "frmdepartments.h"
#include "ui_frmdepartments.h"

#include "app/workstation.h"
#include "common/translation.h"
#include "common/zepactionlog.h"
#include "db/audittrail.h"
#include "db/mydbconnector.h"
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
        const QSignalBlocker quiet(ui->VSTDepartments);
        ui->VSTDepartments->clear();
    }
    ui->cboNewDepartment->clear();
    FDepartments.clear();
    TMyDBConnector* db = FWorkstation.DBConnector();
    if (!db || !db->IsConnected())
        return;
    FDepartments = ::LoadDepartments(db, TDepartmentOrder::ById);
    for (const TDepartment& department : std::as_const(FDepartments)) {
        ui->VSTDepartments->addTopLevelItem(new QTreeWidgetItem(QStringList{department.DepName}));
        ui->cboNewDepartment->addItem(department.DepName, department.DepID);
    }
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

bool TfrmDepartments::CountUsers(int depId, int& count) const
{
    TMyDBConnector* db = FWorkstation.DBConnector();
    std::unique_ptr<TMyQuery> query;
    const bool ok = db
        && db->Query(QStringLiteral("SELECT COUNT(*) FROM CardHolders WHERE (DepID = %1) AND (NOT Deleted)").arg(depId), query)
        && query->RecordCount() == 1;
    if (ok)
        count = TMyQuery::ToInteger(query->Field(0));
    if (db)
        db->FreeQuery(query);
    return ok;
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
    const bool counted = CountUsers(department.DepID, count);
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
    department.DepName = text.left(50);
    ui->VSTDepartments->topLevelItem(row)->setText(0, department.DepName);
    const int item = ui->cboNewDepartment->findData(department.DepID);
    if (item >= 0)
        ui->cboNewDepartment->setItemText(item, department.DepName);
}

void TfrmDepartments::cmdSaveDepartmentsClick()
{
    ui->cmdSaveDepartments->setEnabled(false);
    TMyDBConnector* db = FWorkstation.DBConnector();
    // A name the database refused is reported, never covered by the success message.
    QString error;
    {
        TAuditTrail audit(db, AuditOperator(FWorkstation));
        audit.Watch(QStringLiteral("Department"), QStringLiteral("SELECT DepID, DepName FROM Department"));
        audit.Begin();
        for (const TDepartment& department : std::as_const(FDepartments)) {
            const QString sql = QStringLiteral("UPDATE Department SET DepName = %1 WHERE DepID = %2")
                                    .arg(db ? db->Quote(department.DepName) : QString())
                                    .arg(department.DepID);
            if ((!db || !db->ExecuteAny(sql)) && error.isEmpty())
                error = db ? db->GetLastError() : QStringLiteral("not connected");
        }
        if (!audit.Commit() && error.isEmpty())
            error = db->GetLastError();
    }
    if (error.isEmpty()) {
        FWorkstation.ActionLog().Log(QStringLiteral("Saved all departments"));
        ShowInformation(this, Tr("Saved all departments!"));
    } else {
        FWorkstation.ActionLog().Log(QStringLiteral("Saving departments failed: ") + error);
        ShowError(this, TrFormat("The departments could not all be saved: %s", {error}));
    }
    ui->cmdSaveDepartments->setEnabled(true);
}

void TfrmDepartments::mnuAddClick()
{
    TMyDBConnector* db = FWorkstation.DBConnector();
    if (!db)
        return;
    TAuditTrail audit(db, AuditOperator(FWorkstation));
    audit.Watch(QStringLiteral("Department"), QStringLiteral("SELECT DepID, DepName FROM Department"));
    audit.Begin();
    const bool added = db->Execute(QStringLiteral("INSERT INTO Department (DepName) VALUES (\"New department\")"));
    if (!audit.Commit() || !added)
        return;
    FWorkstation.ActionLog().Log(QStringLiteral("Added department"));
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
    if (!CountUsers(department.DepID, count))
        return;
    if (count != 0) {
        ShowInformation(this, TrFormat("Cannot delete department \"%s\": the department is being used by %d cardholders.",
                                       {department.DepName, QString::number(count)}));
        return;
    }
    if (!AskYesNo(this, TrFormat("Are you sure you want to delete department \"%s\"? This action cannot be reversed!",
                                 {department.DepName})))
        return;
    TMyDBConnector* db = FWorkstation.DBConnector();
    TAuditTrail audit(db, AuditOperator(FWorkstation));
    audit.Watch(QStringLiteral("Department"), QStringLiteral("SELECT DepID, DepName FROM Department WHERE DepID = %1").arg(department.DepID));
    audit.Begin();
    const bool deleted =
        db->Execute(DeleteFrom(db, QStringLiteral("Department")) + QStringLiteral(" WHERE DepID = %1").arg(department.DepID));
    if (!audit.Commit() || !deleted)
        return;
    FWorkstation.ActionLog().Log(QStringLiteral("Deleted department ") + department.DepName);
    // The deleted department is no target of a transfer from now on.
    RemoveTransferTarget(department.DepID);
    {
        const QSignalBlocker quiet(ui->VSTDepartments);
        delete ui->VSTDepartments->takeTopLevelItem(row);
        ui->VSTDepartments->clearSelection();
    }
    FDepartments.removeAt(row);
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
    TMyDBConnector* db = FWorkstation.DBConnector();
    if (!db)
        return;
    // Another workstation may have deleted the target meanwhile: it must exist when the card
    // holders move, so the check is part of the statement.
    std::unique_ptr<TMyQuery> query;
    const bool exists = db->Query(QStringLiteral("SELECT DepID FROM Department WHERE DepID = %1").arg(toId), query)
        && query->RecordCount() == 1;
    db->FreeQuery(query);
    if (!exists) {
        RemoveTransferTarget(toId);
        ShowInformation(this, TrFormat("Department \"%s\" no longer exists.", {toName}));
        return;
    }
    // Several card holders change at once: the transfer counts when the statement ran.
    TAuditTrail audit(db, AuditOperator(FWorkstation));
    audit.Watch(QStringLiteral("Card holder"),
                QStringLiteral("SELECT CardNumber, DepID FROM CardHolders WHERE DepID IN (%1, %2)").arg(from.DepID).arg(toId));
    audit.Begin();
    const bool moved = db->ExecuteAny(QStringLiteral("UPDATE CardHolders SET DepID = %1 WHERE (DepID = %2) AND EXISTS "
                                                     "(SELECT DepID FROM Department WHERE DepID = %1)")
                                          .arg(toId)
                                          .arg(from.DepID));
    if (audit.Commit() && moved)
        FWorkstation.ActionLog().Log(QStringLiteral("Transfered cardholders ") + from.DepName + QStringLiteral(" -> ") + toName);
}
