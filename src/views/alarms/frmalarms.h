#pragma once
#include "common/exporttable.h"
#include "events/alarmdesk.h"

#include <QWidget>

#include <memory>
#include <vector>

namespace Ui {
class TfrmAlarms;
}
class TViewHost;
class TWorkstation;

// The alarm desk: open alarms first (newest on top, coloured by kind), then the acknowledged
// ones; the operator acknowledges the selected open alarms in his own name with an optional
// note, filters by state and kind, exports what is listed, marks the nodes where a refused card
// raises an alarm, and silences the sound on this workstation.
class TfrmAlarms : public QWidget {
    Q_OBJECT
public:
    TfrmAlarms(TWorkstation& workstation, TViewHost& host, QWidget* parent = nullptr);
    ~TfrmAlarms() override;

    // Reads the alarms anew with the filter; the selection follows the alarms it held.
    void LoadAlarms();
    const std::vector<TAlarm>& Alarms() const { return FAlarms; }
    // The background of an open alarm of the kind.
    static QColor KindColour(TAlarmKind kind);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FillFilters();
    void VSTAlarmsSelectionChanged();
    void cmdAcknowledgeClick();
    void cmdExportClick();
    void cmdAlarmNodesClick();
    void chkSilentToggled(bool silent);
    TExportTable ExportTable() const;
    QStringList Cells(const TAlarm& alarm) const;
    std::vector<qint64> SelectedOpenAlarms() const;

    std::unique_ptr<Ui::TfrmAlarms> ui;
    TWorkstation& FWorkstation;
    TViewHost& FHost;
    std::vector<TAlarm> FAlarms; // one per row, in row order
};
