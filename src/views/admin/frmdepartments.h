#pragma once
#include "store/departmentstore.h"

#include <QWidget>

#include <memory>

namespace Ui {
class TfrmDepartments;
}
class QMenu;
class TViewHost;
class TWorkstation;

// The departments card holders belong to: rename (kept until "Save departments"), add, delete
// an unused one, and move all card holders of one department to another.
class TfrmDepartments : public QWidget {
    Q_OBJECT
public:
    TfrmDepartments(TWorkstation& workstation, TViewHost& host, QWidget* parent = nullptr);
    ~TfrmDepartments() override;

    // Reloads the list and the "Transfer to:" list from the database; the selection is lost.
    void LoadDepartments();
    // The departments as listed, with the names as edited.
    const QVector<TDepartment>& Departments() const { return FDepartments; }
    // Selects a row (-1 selects none).
    void SelectRow(int row);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void VSTDepartmentsSelectionChanged();
    void txtDepartmentNameChanged(const QString& text);
    void cmdSaveDepartmentsClick();
    void mnuAddClick();
    void mnuDeleteClick();
    void cmdTransferToOtherDepartmentClick();
    int SelectedRow() const;
    // Takes the department out of the "Transfer to:" list.
    void RemoveTransferTarget(int depId);

    std::unique_ptr<Ui::TfrmDepartments> ui;
    TWorkstation& FWorkstation;
    QVector<TDepartment> FDepartments; // one per row, in row order
    QVector<TDepartment> FLoaded;      // as read, to save only what the operator changed
    QMenu* FPopup;
};
