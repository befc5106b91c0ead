/*
 * Edits the model's access profiles and timed-open profiles on two tabs that behave the same way.
 * Each tab's controls and record list are bundled in a TTab, and every handler works on the TTab
 * it is given. A profile's ProfileData is a run of ten-character windows: four digits for the
 * start time, four for the end time and two for the day mask. Selecting a profile splits its
 * ProfileData into list rows. Each add, edit or remove joins the rows back into ProfileData, and
 * saving hands the tab's kind to SavePolicy.
 */
#include "frmtimeprofiles.h"
#include "ui_frmtimeprofiles.h"

#include "views/cardholders/cardholderviews.h"

#include "workstation/workstation.h"
#include "common/translation.h"
#include "common/zepactionlog.h"
#include "link/zepserver.h"
#include "ui/dialogservice.h"

#include <QCloseEvent>
#include <QHeaderView>

namespace {
const QString FormName = QStringLiteral("frmTimeProfiles");
// The start and end times are stored as four digits with no separator: 08:30 is "0830".
const QString TimeText = QStringLiteral("HHmm");
} // namespace

TfrmTimeProfiles::TfrmTimeProfiles(TWorkstation& workstation, TViewHost& host, QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TfrmTimeProfiles>())
    , FWorkstation(workstation)
    , FHost(host)
    , FServer(workstation.ZEPServer())
{
    ui->setupUi(this);
    SetHeaderFont(ui->lblHeader);
    FWorkstation.ActionLog().Log(QStringLiteral("Timeprofiles form loaded"));

    // Without a server, both tabs use this one empty list, so SelectedProfile never finds a
    // record.
    static QVector<TTimeProfile> none;
    // The handlers connected below capture a reference to each FTabs element. That works because
    // the array is a member and its elements never move.
    FTabs[0] = {ui->VSTAccessProfiles, ui->pnlAccessProfile, ui->lblAccessProfileID, ui->txtAccessProfileName,
                ui->txtAccessTimeFrom, ui->txtAccessTimeTo, ui->lstAccessProfilesDays, ui->lstAccessProfileRules,
                ui->cmdAccessAddRule, ui->cmdSaveAccessProfiles, FServer ? &FServer->AccessProfiles : &none,
                "Changed access profile ", false, TPolicyKind::AccessProfiles};
    FTabs[1] = {ui->VSTTimedOpenProfiles, ui->pnlTimedOpenProfile, ui->lblTimedOpenProfileID, ui->txtTimedOpenProfileName,
                ui->txtTimedOpenTimeFrom, ui->txtTimedOpenTimeTo, ui->lstTimedOpenProfilesDays, ui->lstTimedOpenProfileRules,
                ui->cmdTimedOpenAddRule, ui->cmdSaveTimedOpenProfiles, FServer ? &FServer->OpenProfiles : &none,
                "Changed timedopen profile ", true, TPolicyKind::OpenProfiles};
    const QPushButton* remove[2] = {ui->cmdAccessRemoveRule, ui->cmdTimedOpenRemoveRule};

    const QStringList& days = FWorkstation.TextTables().DayTexts;
    for (int t = 0; t < 2; ++t) {
        TTab& tab = FTabs[size_t(t)];
        tab.Panel->hide();
        // List item d stands for bit 1 << d of the day mask, so Monday is bit 0 and Sunday is bit
        // 6.
        tab.Days->addItems(days.mid(0, 7)); // Monday first
        tab.Windows->setColumnHidden(ColDayMask, true);
        tab.Windows->header()->resizeSection(ColNumber, 36);
        connect(tab.Profiles, &QTreeWidget::itemSelectionChanged, this, [this, &tab] { ProfileSelectionChanged(tab); });
        connect(tab.Name, &QLineEdit::textChanged, this, [this, &tab](const QString& text) { NameChanged(tab, text); });
        connect(tab.Windows, &QTreeWidget::itemSelectionChanged, this, [this, &tab] { WindowSelectionChanged(tab); });
        connect(tab.Add, &QPushButton::clicked, this, [this, &tab] { AddRuleClick(tab); });
        connect(remove[t], &QPushButton::clicked, this, [this, &tab] { RemoveRuleClick(tab); });
        connect(tab.Save, &QPushButton::clicked, this, [this, &tab] { SaveClick(tab); });
    }
    connect(ui->PageControl, &QTabWidget::currentChanged, this, &TfrmTimeProfiles::TabChanged);
    // The current tab is filled here at once, because currentChanged fires only when the tab
    // changes.
    TabChanged(ui->PageControl->currentIndex());
}

TfrmTimeProfiles::~TfrmTimeProfiles() = default;

void TfrmTimeProfiles::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    RestoreViewPlacementOnce(this, FormName);
}

void TfrmTimeProfiles::closeEvent(QCloseEvent* event)
{
    // Unsaved edits stay in the model's records and go with the next save.
    FWorkstation.ActionLog().Log(QStringLiteral("Timeprofiles form closing..."));
    SaveViewPlacement(this, FormName);
    event->accept();
}

void TfrmTimeProfiles::TabChanged(int index)
{
    // Index -1, which means there is no current tab, is ignored.
    if (index < 0 || index >= int(FTabs.size()))
        return;
    TTab& tab = FTabs[size_t(index)];
    // The profile list is rebuilt from the records on each tab change. That drops the selection,
    // so the panel is hidden to match.
    tab.Panel->hide();
    FillProfileList(tab);
}

void TfrmTimeProfiles::FillProfileList(TTab& tab)
{
    tab.Profiles->clear();
    for (const TTimeProfile& profile : std::as_const(*tab.Records))
        tab.Profiles->addTopLevelItem(new QTreeWidgetItem({profile.ProfileName}));
}

TTimeProfile* TfrmTimeProfiles::SelectedProfile(const TTab& tab) const
{
    const QList<QTreeWidgetItem*> rows = tab.Profiles->selectedItems();
    if (rows.size() != 1)
        return nullptr;
    const int row = tab.Profiles->indexOfTopLevelItem(rows.first());
    // The model's arrays are replaced when the controller model changes; a row beyond them is no profile.
    return row >= 0 && row < tab.Records->size() ? &(*tab.Records)[row] : nullptr;
}

void TfrmTimeProfiles::ProfileSelectionChanged(TTab& tab)
{
    const TTimeProfile* profile = SelectedProfile(tab);
    if (!profile)
        return;
    const int id = profile->ProfileID;
    // The ID and the data are copied before the name is set, because setting the name runs
    // NameChanged on this same record.
    const QString data = profile->ProfileData;
    tab.Panel->show();
    tab.ProfileID->setText(TrFormat("Profile ID: %d", {QString::number(id)}));
    tab.Name->setText(profile->ProfileName);

    tab.Windows->clear();
    for (const QString& window : ProfileWindows(data)) {
        const TTimeWindow parts = ParseTimeWindow(window);
        auto* row = new QTreeWidgetItem(tab.Windows);
        row->setText(ColNumber, QString::number(tab.Windows->topLevelItemCount()));
        row->setText(ColFrom, parts.From);
        row->setText(ColTo, parts.To);
        row->setText(ColDays, DayMaskText(parts.Days));
        // The two mask digits are copied straight from the stored window, so writing the row back
        // gives the same characters that were read.
        row->setText(ColDayMask, window.mid(8, 2));
    }
    ShowAddCaption(tab);
}

void TfrmTimeProfiles::NameChanged(TTab& tab, const QString& text)
{
    TTimeProfile* profile = SelectedProfile(tab);
    if (!profile)
        return;
    profile->ProfileName = text.left(20);
    // The record's index in Records, worked out from its address, is also its row in the profile
    // list.
    if (QTreeWidgetItem* item = tab.Profiles->topLevelItem(int(profile - tab.Records->data())))
        item->setText(0, profile->ProfileName);
}

void TfrmTimeProfiles::ShowAddCaption(TTab& tab)
{
    tab.Add->setText(tab.Windows->selectedItems().size() == 1 ? Tr("Edit rule") : Tr("Add rule"));
}

void TfrmTimeProfiles::WindowSelectionChanged(TTab& tab)
{
    const QList<QTreeWidgetItem*> rows = tab.Windows->selectedItems();
    ShowAddCaption(tab);
    if (rows.size() != 1)
        return;
    // The time fields take the window's times; the day selection stays as it is.
    const QTime from = QTime::fromString(rows.first()->text(ColFrom), TimeText);
    const QTime to = QTime::fromString(rows.first()->text(ColTo), TimeText);
    if (from.isValid())
        tab.From->setTime(from);
    if (to.isValid())
        tab.To->setTime(to);
}

void TfrmTimeProfiles::AddRuleClick(TTab& tab)
{
    int mask = 0;
    // Each selected day ORs in its bit: Monday and Wednesday give 1 | 4 = 5.
    for (int day = 0; day < tab.Days->count(); ++day)
        if (tab.Days->item(day)->isSelected())
            mask |= 1 << day;
    // The day selection is cleared on every click, even when the click adds nothing.
    tab.Days->clearSelection();

    // With no day chosen nothing changes in the rows, but they are still written back below.
    if (mask == 0) {
        ShowInformation(this, Tr("Select at least one day"));
    } else {
        const QList<QTreeWidgetItem*> selected = tab.Windows->selectedItems();
        QTreeWidgetItem* row = nullptr;
        if (selected.size() == 1) {
            row = selected.first();
        } else {
            const TCapacityLimits& limits = FServer ? FServer->Limits() : CapacityLimits[0];
            // The cap depends on the tab's kind and applies only to new rows. Without a server the
            // first entry of CapacityLimits gives it.
            const int limit = tab.Kind == TPolicyKind::OpenProfiles ? limits.WindowsPerOpenProfile : limits.WindowsPerAccessProfile;
            if (tab.Windows->topLevelItemCount() >= limit) {
                ShowInformation(this, Tr("The maximum number of rules for this profile has been reached!"));
                return;
            }
            row = new QTreeWidgetItem(tab.Windows);
            row->setText(ColNumber, QString::number(tab.Windows->topLevelItemCount()));
        }
        // A window from 08:00 to 17:00 with mask 5 has From "0800" and To "1700".
        const TTimeWindow window{tab.From->time().toString(TimeText), tab.To->time().toString(TimeText), mask};
        row->setText(ColFrom, window.From);
        row->setText(ColTo, window.To);
        row->setText(ColDays, DayMaskText(mask));
        // Characters 8 and 9 of the formatted window are the mask digits, the same slice that
        // ProfileSelectionChanged reads.
        row->setText(ColDayMask, TimeWindowText(window).mid(8, 2));
    }
    // The access tab clears the selection so that the next click adds a new window. The timed-open
    // tab keeps it.
    if (!tab.KeepSelection)
        tab.Windows->clearSelection();
    WriteWindowsBack(tab);
}

void TfrmTimeProfiles::RemoveRuleClick(TTab& tab)
{
    qDeleteAll(tab.Windows->selectedItems());
    for (int r = 0; r < tab.Windows->topLevelItemCount(); ++r)
        tab.Windows->topLevelItem(r)->setText(ColNumber, QString::number(r + 1));
    WriteWindowsBack(tab);
}

void TfrmTimeProfiles::WriteWindowsBack(TTab& tab)
{
    if (TTimeProfile* profile = SelectedProfile(tab)) {
        FWorkstation.ActionLog().Log(QString::fromLatin1(tab.ChangedLine) + profile->ProfileName +
                                     QStringLiteral(" (%1)").arg(profile->ProfileID));
        // The rows are joined in list order, so windows 1, 2, 3 become one 30-character
        // ProfileData.
        QString data;
        for (int r = 0; r < tab.Windows->topLevelItemCount(); ++r) {
            const QTreeWidgetItem* row = tab.Windows->topLevelItem(r);
            // A window whose parts are not whole is left out rather than shifting the ones after it.
            if (row->text(ColFrom).size() == 4 && row->text(ColTo).size() == 4 && row->text(ColDayMask).size() == 2)
                data += row->text(ColFrom) + row->text(ColTo) + row->text(ColDayMask);
        }
        profile->ProfileData = data;
    }
    ShowAddCaption(tab);
}

void TfrmTimeProfiles::SaveClick(TTab& tab)
{
    tab.Save->setEnabled(false);
    SavePolicy(FWorkstation, this, tab.Kind);
    // A save takes into the model what another workstation changed meanwhile.
    for (int row = 0; row < tab.Records->size(); ++row)
        if (QTreeWidgetItem* item = tab.Profiles->topLevelItem(row))
            item->setText(0, (*tab.Records)[row].ProfileName);
    // The selected profile's windows are shown again as the saved model holds them.
    ProfileSelectionChanged(tab);
    tab.Save->setEnabled(true);
}
