#pragma once
#include "common/publictypes.h"

#include <QVector>
#include <QWidget>

#include <memory>

namespace Ui {
class TfrmSecurity;
}
class QCheckBox;
class QMenu;
class TViewHost;
class TWorkstation;

// The operator accounts: title, login name, password (stored hashed, as the login checks it) and
// rights; add and delete. The operator store says no to what the site may not lose (the first
// account, the only one, the last with the Security right, one's own Security right) and the
// view shows why.
class TfrmSecurity : public QWidget {
    Q_OBJECT
public:
    TfrmSecurity(TWorkstation& workstation, TViewHost& host, QWidget* parent = nullptr);
    ~TfrmSecurity() override;

    // Reloads the accounts; the selection is lost and the detail panel hidden.
    void LoadUsers();
    const QVector<TSecurityUser>& Users() const { return FUsers; }
    void SelectRow(int row);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void VSTUsersSelectionChanged();
    void cmdSaveUserClick();
    void mnuAddClick();
    void mnuDeleteClick();
    int SelectedRow() const;
    // The rights value of the ticked boxes (the Mutations bit always set).
    unsigned TickedRights() const;

    std::unique_ptr<Ui::TfrmSecurity> ui;
    TWorkstation& FWorkstation;
    QVector<TSecurityUser> FUsers; // one per row, in row order
    QMenu* FPopup;
    struct TRightBox {
        QCheckBox* Box;
        unsigned Mask;
    };
    QVector<TRightBox> FRightBoxes;
};
