#pragma once
#include <QWidget>

#include <cstdint>
#include <memory>

namespace Ui {
class TfrmAccessGroups;
}
class QTreeWidgetItem;
class TViewHost;
class TWorkstation;
class TZEPServer;
struct TAccessGroup;

// The access groups of the controller model: their names, their rules (node group, access
// profile, anti-passback options), moving all card holders of one group to another, and saving
// all groups to the database and the controller. The view edits the model's records in place;
// its rule list is rebuilt from the selected group and written back after every change.
class TfrmAccessGroups : public QWidget {
    Q_OBJECT
public:
    // Columns of the rule list; the last three hold the codes and are not shown.
    enum { ColNumber, ColNodeGroup, ColProfile, ColOptions, ColNGID, ColProfileID, ColOptionsCode, RuleColumnCount };

    TfrmAccessGroups(TWorkstation& workstation, TViewHost& host, QWidget* parent = nullptr);
    ~TfrmAccessGroups() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void VSTAccessgroupsSelectionChanged();
    void txtAccessGroupNameChanged(const QString& text);
    void chkAGAPBToggled(bool checked);
    void lstAGRulesSelectionChanged();
    void cmdAGRuleAddClick();
    void cmdAGRuleRemoveClick();
    void cmdSaveAGClick();
    void cmdTransferToOtherGroupClick();

    // The group of the one selected list row, else null.
    TAccessGroup* SelectedGroup() const;
    void FillRuleRow(QTreeWidgetItem* row, int ngid, int profileId, uint8_t options) const;
    // Replaces the selected group's rules by the rows of the rule list.
    void WriteRulesBack();
    // The group names and the selected group as the model now holds them.
    void ShowGroups();
    // The used-by text and the transfer controls for the group's card holders.
    void ShowUsedBy(int agid);
    uint8_t OptionsFromBoxes() const;

    std::unique_ptr<Ui::TfrmAccessGroups> ui;
    TWorkstation& FWorkstation;
    TViewHost& FHost;
    TZEPServer* FServer;
};
