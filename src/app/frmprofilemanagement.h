#pragma once
#include <QDialog>

#include <vector>

class QCheckBox;
class QLineEdit;
class QMenu;
class QRadioButton;
class QSpinBox;
class QTreeWidget;
class QWidget;
class TWorkstation;
class TZEPProfile;

// Lists the loaded connection profiles and edits one at a time in place (name, database file,
// list length, broadcast flags), saving it to its own file. Adds profiles through the wizard and
// deletes profile files (never their databases, never the profile in use).
class TfrmProfileManagement : public QDialog {
    Q_OBJECT
public:
    explicit TfrmProfileManagement(TWorkstation& workstation, QWidget* parent = nullptr);
    ~TfrmProfileManagement() override;

private:
    void FillList();
    void RowSelected();
    TZEPProfile* SelectedProfile() const;
    void cmdSaveProfileClick();
    void mnuDeleteClick();
    void mnuAddClick();

    TWorkstation& FWorkstation;
    std::vector<TZEPProfile*> FRows; // the profile of each row; a deleted profile's row goes
    QTreeWidget* VSTProfiles;
    QMenu* PopupMenu;
    QAction* mnuDelete;
    QWidget* pnlProfile;
    QLineEdit* txtProfileName;
    QLineEdit* txtDBFileName;
    QRadioButton* dbTypeAccess;
    QRadioButton* dbTypeMySQL;
    QRadioButton* zepconUSB;
    QRadioButton* zepconTCP;
    QRadioButton* zeptype500;
    QRadioButton* zeptype600;
    QSpinBox* updMaxMutations;
    QCheckBox* chkBroadcastNoAccess;
    QCheckBox* chkBroadcastNodeState;
    QCheckBox* chkBroadcastContact;
    QCheckBox* chkBroadcastNodeDoorBell;
    QCheckBox* chkBroadcastAccess;
};
