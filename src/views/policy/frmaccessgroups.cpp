/*
 * Edits the model's access groups, which are held by the ZEP server object, directly in its
 * records. Selecting a group fills the info panel and a rule list whose hidden columns hold each
 * rule's node group ID, profile ID and option bits. Every add, edit or remove rebuilds the group's
 * Rules from those rows through WriteRulesBack. Renaming writes back at once, and the name combo
 * box is kept in step with it. SavePolicy stores all groups, then ShowGroups shows the names the
 * model now holds. Moving card holders goes straight to the store, not through the model.
 */
#include "frmaccessgroups.h"
#include "ui_frmaccessgroups.h"

#include "views/cardholders/cardholderviews.h"
#include "policyviews.h"

#include "workstation/workstation.h"
#include "common/translation.h"
#include "common/zepactionlog.h"
#include "link/zepserver.h"
#include "store/sitestore.h"
#include "ui/dialogservice.h"

#include <QCloseEvent>
#include <QHeaderView>

namespace {
// The key under which this window's placement is restored on show and saved on close.
const QString FormName = QStringLiteral("frmAccessGroups");
} // namespace

TfrmAccessGroups::TfrmAccessGroups(TWorkstation& workstation, TViewHost& host, QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TfrmAccessGroups>())
    , FWorkstation(workstation)
    , FHost(host)
    , FServer(workstation.ZEPServer())
{
    FWorkstation.ActionLog().Log(QStringLiteral("Loaded Accessgroups form"));
    ui->setupUi(this);
    SetHeaderFont(ui->lblHeader);
    ui->pnlAGInfo->hide();
    // The NGID, ProfileID and OptionsCode columns hold the codes that WriteRulesBack and
    // lstAGRulesSelectionChanged read back, so they stay hidden but must stay filled.
    for (int c = ColNGID; c <= ColOptionsCode; ++c)
        ui->lstAGRules->setColumnHidden(c, true);
    ui->lstAGRules->header()->resizeSection(ColNumber, 36);
    ui->lstAGRules->header()->resizeSection(ColNodeGroup, 140);
    ui->lstAGRules->header()->resizeSection(ColProfile, 140);

    // Without a server the group list and the combo boxes stay empty, and SelectedGroup never
    // returns a record.
    if (FServer) {
        for (const TAccessGroup& group : std::as_const(FServer->AccessGroups)) {
            // Tree row i and transfer combo item i both stand for AccessGroups[i]; SelectedGroup,
            // the rename and the transfer all rely on that order.
            ui->VSTAccessgroups->addTopLevelItem(new QTreeWidgetItem({group.AGName}));
            ui->cboNewAccessGroup->addItem(group.AGName);
        }
        for (const TNodeGroup& group : std::as_const(FServer->NodeGroups))
            ui->cboNodeGroup->addItem(group.NGName);
    }
    // Combo index 0 is "Always" and index k is the k-th access profile, so the code uses the combo
    // index itself as the rule's ProfileID.
    ui->cboAccessProfile->addItem(Tr("Always"));
    if (FServer)
        for (const TTimeProfile& profile : std::as_const(FServer->AccessProfiles))
            ui->cboAccessProfile->addItem(profile.ProfileName);
    ui->cboNewAccessGroup->setCurrentIndex(0);
    ui->cboNodeGroup->setCurrentIndex(0);
    ui->cboAccessProfile->setCurrentIndex(0);

    connect(ui->VSTAccessgroups, &QTreeWidget::itemSelectionChanged, this, &TfrmAccessGroups::VSTAccessgroupsSelectionChanged);
    connect(ui->txtAccessGroupName, &QLineEdit::textChanged, this, &TfrmAccessGroups::txtAccessGroupNameChanged);
    connect(ui->chkAGAPB, &QCheckBox::toggled, this, &TfrmAccessGroups::chkAGAPBToggled);
    connect(ui->lstAGRules, &QTreeWidget::itemSelectionChanged, this, &TfrmAccessGroups::lstAGRulesSelectionChanged);
    connect(ui->cmdAGRuleAdd, &QPushButton::clicked, this, &TfrmAccessGroups::cmdAGRuleAddClick);
    connect(ui->cmdAGRuleRemove, &QPushButton::clicked, this, &TfrmAccessGroups::cmdAGRuleRemoveClick);
    connect(ui->cmdSaveAG, &QPushButton::clicked, this, &TfrmAccessGroups::cmdSaveAGClick);
    connect(ui->cmdTransferToOtherGroup, &QPushButton::clicked, this, &TfrmAccessGroups::cmdTransferToOtherGroupClick);
}

TfrmAccessGroups::~TfrmAccessGroups() = default;

void TfrmAccessGroups::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    RestoreViewPlacementOnce(this, FormName);
}

void TfrmAccessGroups::closeEvent(QCloseEvent* event)
{
    // Unsaved edits stay in the model's records and go with the next save.
    FWorkstation.ActionLog().Log(QStringLiteral("Accessgroups form closing..."));
    SaveViewPlacement(this, FormName);
    event->accept();
}

TAccessGroup* TfrmAccessGroups::SelectedGroup() const
{
    const QList<QTreeWidgetItem*> rows = ui->VSTAccessgroups->selectedItems();
    // Returns null when no group or several groups are selected, and also when there is no server.
    if (rows.size() != 1 || !FServer)
        return nullptr;
    const int row = ui->VSTAccessgroups->indexOfTopLevelItem(rows.first());
    // The model's arrays are replaced when the controller model changes; a row beyond them is no group.
    return row >= 0 && row < FServer->AccessGroups.size() ? &FServer->AccessGroups[row] : nullptr;
}

void TfrmAccessGroups::VSTAccessgroupsSelectionChanged()
{
    const TAccessGroup* group = SelectedGroup();
    if (!group)
        return;
    // The ID and the rules are copied before setText below, because setting the name runs
    // txtAccessGroupNameChanged on this same record.
    const int agid = group->AGID;
    const QVector<TAccessGroupRule> rules = group->Rules;
    ui->pnlAGInfo->show();
    ui->lblAccessGroupID->setText(TrFormat("Access group ID: %d", {QString::number(agid)}));
    // Filling the field writes the name back, cut to the field's 20 characters.
    ui->txtAccessGroupName->setText(group->AGName);

    ui->lstAGRules->clear();
    for (const TAccessGroupRule& rule : rules) {
        auto* row = new QTreeWidgetItem(ui->lstAGRules);
        // The row counts from 1: after the first row is added the count is 1, so that row reads
        // "1".
        row->setText(ColNumber, QString::number(ui->lstAGRules->topLevelItemCount()));
        FillRuleRow(row, rule.NGID, rule.ProfileID, rule.AGOptions1);
    }
    ui->cmdAGRuleAdd->setText(Tr("Add rule"));
    ShowUsedBy(agid);
}

// CountCardHolders reports through its result whether it could count. When it fails the label is
// emptied and the transfer controls are disabled.
void TfrmAccessGroups::ShowUsedBy(int agid)
{
    int count = 0;
    const bool counted = FWorkstation.Store().AccessGroups().CountCardHolders(agid, count);
    ui->lblAGUsedBy->setText(counted ? TrFormat("This group is being used by %d cardholders.", {QString::number(count)})
                                     : QString());
    // A transfer makes sense only when at least one card holder uses the group, so a count of 0
    // disables it as well.
    const bool transfer = counted && count > 0;
    ui->cmdTransferToOtherGroup->setEnabled(transfer);
    ui->cboNewAccessGroup->setEnabled(transfer);
}

void TfrmAccessGroups::txtAccessGroupNameChanged(const QString& text)
{
    TAccessGroup* group = SelectedGroup();
    if (!group)
        return;
    // Only the first 20 characters are kept, the same cut the name field makes.
    group->AGName = text.left(20);
    // The record's index in AccessGroups, worked out from its address, is also its row in the tree
    // and in the transfer combo.
    const int row = int(group - FServer->AccessGroups.data());
    if (QTreeWidgetItem* item = ui->VSTAccessgroups->topLevelItem(row))
        item->setText(0, group->AGName);
    // The combo is checked against its count, since the model can hold more groups than the combo
    // was filled with.
    if (row < ui->cboNewAccessGroup->count())
        ui->cboNewAccessGroup->setItemText(row, group->AGName);
}

void TfrmAccessGroups::chkAGAPBToggled(bool checked)
{
    // The anti-passback details mean something only with anti-passback on.
    if (!checked) {
        ui->chkAGAPBAbsolute->setChecked(false);
        ui->chkAGAPBOut->setChecked(false);
    }
    ui->chkAGAPBAbsolute->setEnabled(checked);
    ui->chkAGAPBOut->setEnabled(checked);
}

void TfrmAccessGroups::lstAGRulesSelectionChanged()
{
    const QList<QTreeWidgetItem*> rows = ui->lstAGRules->selectedItems();
    if (rows.size() != 1) {
        ui->cmdAGRuleAdd->setText(Tr("Add rule"));
        return;
    }
    const QTreeWidgetItem* row = rows.first();
    ui->cmdAGRuleAdd->setText(Tr("Edit rule"));
    // This is the reverse of the add mapping NGID = combo index + 1: NGID 3 selects combo item 2,
    // the third node group.
    ui->cboNodeGroup->setCurrentIndex(row->text(ColNGID).toInt() - 1);
    ui->cboAccessProfile->setCurrentIndex(row->text(ColProfileID).toInt());
    const int options = row->text(ColOptionsCode).toInt();
    const bool apb = options & AGOption::AntiPassback;
    // The anti-passback box is set first because its toggle handler clears and disables the two
    // detail boxes. With it off, they end up unchecked whatever bits are stored.
    ui->chkAGAPB->setChecked(apb);
    ui->chkAGAPBAbsolute->setChecked(apb && (options & AGOption::AntiPassbackAbsolute));
    ui->chkAGAPBOut->setChecked(apb && (options & AGOption::AntiPassbackNoOut));
    ui->chkAGNoOutRestriction->setChecked(options & AGOption::NoOutRestriction);
}

// Each checked box ORs its AGOption bit into the byte. The detail boxes can only be checked while
// anti-passback is on, so their bits only come with the AntiPassback bit.
uint8_t TfrmAccessGroups::OptionsFromBoxes() const
{
    uint8_t options = 0;
    if (ui->chkAGAPB->isChecked())
        options |= AGOption::AntiPassback;
    if (ui->chkAGAPBAbsolute->isChecked())
        options |= AGOption::AntiPassbackAbsolute;
    if (ui->chkAGAPBOut->isChecked())
        options |= AGOption::AntiPassbackNoOut;
    if (ui->chkAGNoOutRestriction->isChecked())
        options |= AGOption::NoOutRestriction;
    return options;
}

void TfrmAccessGroups::FillRuleRow(QTreeWidgetItem* row, int ngid, int profileId, uint8_t options) const
{
    // These empty lists stand in for the model's lists when there is no server, so the text
    // helpers still get a list to search.
    static const QVector<TNodeGroup> noGroups;
    static const QVector<TTimeProfile> noProfiles;
    row->setText(ColNodeGroup, RuleNodeGroupText(FServer ? FServer->NodeGroups : noGroups, ngid));
    row->setText(ColProfile, RuleProfileText(FServer ? FServer->AccessProfiles : noProfiles, profileId));
    row->setText(ColOptions, RuleOptionsText(options));
    row->setText(ColNGID, QString::number(ngid));
    row->setText(ColProfileID, QString::number(profileId));
    row->setText(ColOptionsCode, QString::number(options));
}

void TfrmAccessGroups::cmdAGRuleAddClick()
{
    const QList<QTreeWidgetItem*> selected = ui->lstAGRules->selectedItems();
    QTreeWidgetItem* row = nullptr;
    if (selected.size() == 1) {
        row = selected.first();
    } else {
        // The cap applies only to new rows, because editing a selected row does not add one.
        // Without a server the first entry of CapacityLimits gives the cap.
        const int limit = FServer ? FServer->Limits().RulesPerAccessGroup : CapacityLimits[0].RulesPerAccessGroup;
        if (ui->lstAGRules->topLevelItemCount() >= limit) {
            ShowInformation(this, Tr("The maximum number of rules for this group has been reached!"));
            return;
        }
        row = new QTreeWidgetItem(ui->lstAGRules);
        row->setText(ColNumber, QString::number(ui->lstAGRules->topLevelItemCount()));
    }
    // The node group combo maps to NGID by index + 1, and the profile combo maps to ProfileID by
    // its index. max(0, …) turns an empty profile selection (-1) into 0.
    FillRuleRow(row, ui->cboNodeGroup->currentIndex() + 1, std::max(0, ui->cboAccessProfile->currentIndex()), OptionsFromBoxes());
    // Clearing the selection puts the form back into add mode, so the next click adds a new rule
    // instead of overwriting this one.
    ui->lstAGRules->clearSelection();
    ui->cmdAGRuleAdd->setText(Tr("Add rule"));
    WriteRulesBack();
}

void TfrmAccessGroups::cmdAGRuleRemoveClick()
{
    // Deleting an item also takes it out of the tree. The remaining rows are then numbered again
    // from 1: removing row 2 of 3 leaves rows 1 and 2.
    qDeleteAll(ui->lstAGRules->selectedItems());
    for (int r = 0; r < ui->lstAGRules->topLevelItemCount(); ++r)
        ui->lstAGRules->topLevelItem(r)->setText(ColNumber, QString::number(r + 1));
    WriteRulesBack();
}

void TfrmAccessGroups::WriteRulesBack()
{
    // With no single group selected, the rows are not written anywhere. The rules are rebuilt from
    // nothing in row order, so the list order becomes the order of Rules.
    if (TAccessGroup* group = SelectedGroup()) {
        FWorkstation.ActionLog().Log(QStringLiteral("Changed accessgroup ") + group->AGName +
                                     QStringLiteral(" (%1)").arg(group->AGID));
        group->Rules.clear();
        for (int r = 0; r < ui->lstAGRules->topLevelItemCount(); ++r) {
            const QTreeWidgetItem* row = ui->lstAGRules->topLevelItem(r);
            TAccessGroupRule rule;
            rule.AGID = group->AGID;
            rule.NGID = row->text(ColNGID).toInt();
            rule.ProfileID = row->text(ColProfileID).toInt();
            rule.AGOptions1 = uint8_t(row->text(ColOptionsCode).toInt());
            group->Rules.append(rule);
        }
    }
    ui->cmdAGRuleAdd->setText(Tr("Add rule"));
}

void TfrmAccessGroups::cmdSaveAGClick()
{
    if (!FServer)
        return;
    // The button is disabled while the save runs, so it cannot be pressed again before the outcome
    // is known.
    ui->cmdSaveAG->setEnabled(false);
    SavePolicy(FWorkstation, this, TPolicyKind::AccessGroups);
    ShowGroups();
    ui->cmdSaveAG->setEnabled(true);
}

// Only rows that the tree and the combo already have are renamed. Groups the model gained after
// the form opened get no rows here.
void TfrmAccessGroups::ShowGroups()
{
    // A save takes into the model what another workstation changed meanwhile.
    for (int row = 0; row < FServer->AccessGroups.size(); ++row) {
        const QString& name = FServer->AccessGroups[row].AGName;
        if (QTreeWidgetItem* item = ui->VSTAccessgroups->topLevelItem(row))
            item->setText(0, name);
        if (row < ui->cboNewAccessGroup->count())
            ui->cboNewAccessGroup->setItemText(row, name);
    }
    // Showing the selected group again rebuilds its rules and its card holder count from the saved
    // model.
    VSTAccessgroupsSelectionChanged();
}

void TfrmAccessGroups::cmdTransferToOtherGroupClick()
{
    const TAccessGroup* group = SelectedGroup();
    // The transfer target's AGID is taken as combo index + 1: the third entry moves the card
    // holders to group 3.
    const int target = ui->cboNewAccessGroup->currentIndex();
    if (!group || target < 0)
        return;
    const QString targetName = ui->cboNewAccessGroup->currentText();
    if (!AskYesNo(this, TrFormat("Are you sure you want to move all cardholders of this group to accessgroup \"%s\"?", {targetName})))
        return;
    const int agid = group->AGID;
    // The move is asked of the store directly, giving both IDs and names; the model's records are
    // not touched.
    const TStoreResult result = FWorkstation.Store().AccessGroups().MoveCardHolders(agid, group->AGName, target + 1, targetName);
    if (!result)
        ShowError(this, TrFormat("The cardholders were not moved: %s", {result.Reason()}));
    // The count follows what the database now holds.
    ShowUsedBy(agid);
}
