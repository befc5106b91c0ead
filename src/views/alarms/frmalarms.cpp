/*
 * Shows the alarm desk's alarms in a table filtered by state and kind. The operator can
 * acknowledge open alarms, export the rows, mark alarm nodes and silence the alarm sound.
 * LoadAlarms rebuilds FAlarms and the table together, so each table row index is also an index
 * into FAlarms. It runs on every filter change, on the workstation's AlarmsChanged signal, after
 * acknowledging and on a language change. Across a reload, the selection is carried over by alarm
 * ID.
 */
#include "frmalarms.h"
#include "ui_frmalarms.h"

#include "frmalarmnodes.h"

#include "workstation/workstation.h"
#include "common/functionlib.h"
#include "common/publictypes.h"
#include "common/translation.h"
#include "common/zepactionlog.h"
#include "link/zepnode.h"
#include "ui/dialogservice.h"
#include "ui/exportfile.h"
#include "ui/viewhost.h"
#include "views/cardholders/cardholderviews.h"

#include <QCloseEvent>
#include <QSet>
#include <QSignalBlocker>

namespace {

const QString FormName = QStringLiteral("frmAlarms");

// An invalid time gives an empty cell instead of text.
QString TimeText(const QDateTime& time)
{
    return time.isValid() ? time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

} // namespace

TfrmAlarms::TfrmAlarms(TWorkstation& workstation, TViewHost& host, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TfrmAlarms>()), FWorkstation(workstation), FHost(host)
{
    FWorkstation.ActionLog().Log(QStringLiteral("Alarms form loaded"));
    ui->setupUi(this);
    SetHeaderFont(ui->lblHeader);
    FillFilters();
    {
        // The blocker keeps the initial state from reaching chkSilentToggled, which would set the
        // sound and write to the action log.
        const QSignalBlocker quiet(ui->chkSilent);
        ui->chkSilent->setChecked(FWorkstation.AlarmSoundSilenced());
    }
    // Marking nodes is part of the nodes' set-up.
    ui->cmdAlarmNodes->setEnabled(FWorkstation.Rights() & RightNodes);

    connect(ui->cboState, &QComboBox::currentIndexChanged, this, &TfrmAlarms::LoadAlarms);
    connect(ui->cboKind, &QComboBox::currentIndexChanged, this, &TfrmAlarms::LoadAlarms);
    connect(ui->VSTAlarms, &QTreeWidget::itemSelectionChanged, this, &TfrmAlarms::VSTAlarmsSelectionChanged);
    connect(ui->cmdAcknowledge, &QPushButton::clicked, this, &TfrmAlarms::cmdAcknowledgeClick);
    connect(ui->txtNote, &QLineEdit::returnPressed, this, &TfrmAlarms::cmdAcknowledgeClick);
    connect(ui->cmdExport, &QPushButton::clicked, this, &TfrmAlarms::cmdExportClick);
    connect(ui->cmdAlarmNodes, &QPushButton::clicked, this, &TfrmAlarms::cmdAlarmNodesClick);
    connect(ui->chkSilent, &QCheckBox::toggled, this, &TfrmAlarms::chkSilentToggled);
    connect(&FWorkstation, &TWorkstation::AlarmsChanged, this, &TfrmAlarms::LoadAlarms);
    LoadAlarms();
}

TfrmAlarms::~TfrmAlarms() = default;

void TfrmAlarms::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    RestoreViewPlacementOnce(this, FormName);
}

void TfrmAlarms::closeEvent(QCloseEvent* event)
{
    FWorkstation.ActionLog().Log(QStringLiteral("Alarms form closing..."));
    SaveViewPlacement(this, FormName);
    event->accept();
}

void TfrmAlarms::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The filters are rebuilt and the rows reloaded because their texts, such as the kind names,
    // are translated.
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        FillFilters();
        LoadAlarms();
    }
}

// The current choices are kept across the refill; the max with 0 covers the -1 an empty box
// reports. The blockers stop clear and addItem from triggering reloads, and the caller reloads
// once.
void TfrmAlarms::FillFilters()
{
    const QSignalBlocker quietState(ui->cboState);
    const QSignalBlocker quietKind(ui->cboKind);
    const int state = std::max(0, ui->cboState->currentIndex());
    const int kind = std::max(0, ui->cboKind->currentIndex());
    ui->cboState->clear();
    ui->cboState->addItem(Tr("All alarms"), int(TAlarmState::All));
    ui->cboState->addItem(Tr("Open alarms"), int(TAlarmState::Open));
    ui->cboState->addItem(Tr("Acknowledged alarms"), int(TAlarmState::Acknowledged));
    ui->cboKind->clear();
    // The "All kinds" item carries 0; each other item carries its kind's value.
    ui->cboKind->addItem(Tr("All kinds"), 0);
    for (const TAlarmKind k : AlarmKinds)
        ui->cboKind->addItem(AlarmKindText(k), int(k));
    ui->cboState->setCurrentIndex(state);
    ui->cboKind->setCurrentIndex(kind);
}

// Background colour of an open alarm's row by kind; any kind not listed gets white.
QColor TfrmAlarms::KindColour(TAlarmKind kind)
{
    switch (kind) {
    case TAlarmKind::Fire:
        return QColor(255, 150, 150);
    case TAlarmKind::DoorContact:
        return QColor(255, 200, 120);
    case TAlarmKind::RefusedCard:
        return QColor(255, 240, 140);
    case TAlarmKind::LinkLost:
        return QColor(170, 200, 255);
    case TAlarmKind::EventNotStored:
        return QColor(215, 180, 255);
    }
    return QColor(Qt::white);
}

// A node number is replaced by the node's text from the node list, with the number itself also
// passed; an empty number stays empty. The export pairs these cells with the table header, so
// their order must match the columns.
QStringList TfrmAlarms::Cells(const TAlarm& alarm) const
{
    QString node = alarm.NodeNr;
    if (!node.isEmpty())
        node = NodeText(FindNode(FWorkstation.NodeList(), node), node);
    return {TimeText(alarm.Raised), AlarmKindText(alarm.Kind), node, alarm.CardNumber, alarm.Text,
            alarm.AckBy, TimeText(alarm.AckAt), alarm.Note};
}

void TfrmAlarms::LoadAlarms()
{
    // The selected alarm IDs are gathered before the clear; rows with an ID of 0 or below are not
    // carried over.
    QSet<qint64> selected;
    for (QTreeWidgetItem* item : ui->VSTAlarms->selectedItems()) {
        const int row = ui->VSTAlarms->indexOfTopLevelItem(item);
        if (row >= 0 && size_t(row) < FAlarms.size() && FAlarms[size_t(row)].AlarmID > 0)
            selected.insert(FAlarms[size_t(row)].AlarmID);
    }
    // Blocking signals keeps clear and the reselection from calling VSTAlarmsSelectionChanged row
    // by row; it is called once at the end.
    const QSignalBlocker quiet(ui->VSTAlarms);
    ui->VSTAlarms->clear();
    FAlarms.clear();
    TAlarmDesk* desk = FWorkstation.Alarms();
    if (desk) {
        TAlarmFilter filter;
        filter.State = TAlarmState(ui->cboState->currentData().toInt());
        filter.Kind = ui->cboKind->currentData().toInt();
        QString error;
        // A failed list leaves in FAlarms whatever it holds, which is still shown, and the error
        // goes to the data log.
        if (!desk->List(filter, FAlarms, error))
            FWorkstation.DataLog()->Log(QStringLiteral("Error: ") + error);
    }
    for (const TAlarm& alarm : FAlarms) {
        auto* item = new QTreeWidgetItem(ui->VSTAlarms, Cells(alarm));
        // Open alarms get their kind's colour behind black text; handled alarms are grey text on
        // the default background.
        if (alarm.IsOpen()) {
            for (int c = 0; c < item->columnCount(); ++c) {
                item->setBackground(c, KindColour(alarm.Kind));
                item->setForeground(c, QColor(Qt::black));
            }
        } else {
            for (int c = 0; c < item->columnCount(); ++c)
                item->setForeground(c, QColor(110, 110, 110));
        }
        if (selected.contains(alarm.AlarmID))
            item->setSelected(true);
    }
    for (int c = 0; c < ui->VSTAlarms->columnCount(); ++c)
        ui->VSTAlarms->resizeColumnToContents(c);
    // With no desk the count shows 0.
    ui->lblOpenAlarms->setText(TrFormat("Open alarms: %d", {QString::number(desk ? desk->OpenCount() : 0)}));
    VSTAlarmsSelectionChanged();
}

std::vector<qint64> TfrmAlarms::SelectedOpenAlarms() const
{
    std::vector<qint64> ids;
    // Relies on the table and FAlarms having the same rows in the same order; selected rows that
    // are already acknowledged are skipped.
    for (int row = 0; row < ui->VSTAlarms->topLevelItemCount(); ++row)
        if (ui->VSTAlarms->topLevelItem(row)->isSelected() && FAlarms[size_t(row)].IsOpen())
            ids.push_back(FAlarms[size_t(row)].AlarmID);
    return ids;
}

void TfrmAlarms::VSTAlarmsSelectionChanged()
{
    ui->cmdAcknowledge->setEnabled(!SelectedOpenAlarms().empty());
}

void TfrmAlarms::cmdAcknowledgeClick()
{
    TAlarmDesk* desk = FWorkstation.Alarms();
    const std::vector<qint64> ids = SelectedOpenAlarms();
    if (!desk || ids.empty())
        return;
    // Always in the name of the operator logged in here; never a name typed in.
    const QString name = FWorkstation.CurrentUser().SecUsername;
    const QString note = ui->txtNote->text().trimmed();
    QString problem;
    // Each alarm is acknowledged on its own; a failure does not stop the rest, and only the first
    // error is shown, after the reload.
    for (const qint64 id : ids) {
        QString error;
        if (desk->Acknowledge(id, name, note, error))
            FWorkstation.ActionLog().Log(QStringLiteral("Acknowledged alarm %1").arg(id));
        else if (problem.isEmpty())
            problem = error;
    }
    ui->txtNote->clear();
    LoadAlarms();
    if (!problem.isEmpty())
        ShowError(this, TrFormat("The alarm could not be acknowledged: %s", {problem}));
}

void TfrmAlarms::cmdExportClick()
{
    RunExport(this, ui->cmdExport, Tr("Export"), [this] { return ExportTable(); });
}

TExportTable TfrmAlarms::ExportTable() const
{
    TExportTable table;
    for (int c = 0; c < ui->VSTAlarms->columnCount(); ++c)
        table.Header << ui->VSTAlarms->headerItem()->text(c);
    table.RowCount = int(FAlarms.size());
    // The lambda captures this and reads FAlarms when called, so the table reflects the rows as
    // they are at that time.
    table.Cells = [this](int r) { return Cells(FAlarms[size_t(r)]); };
    return table;
}

void TfrmAlarms::cmdAlarmNodesClick()
{
    // Runs modally on the host's dialog parent. The dialog saves the marks itself on OK, so
    // nothing is reloaded here.
    TfrmAlarmNodes dialog(FWorkstation, FHost.DialogParent());
    Dialogs().Exec(dialog);
}

void TfrmAlarms::chkSilentToggled(bool silent)
{
    // The workstation holds the silenced state; the constructor reads it back into the check box
    // when the view opens.
    FWorkstation.SilenceAlarmSound(silent);
    FWorkstation.ActionLog().Log(silent ? QStringLiteral("Alarm sound silenced") : QStringLiteral("Alarm sound on"));
}
