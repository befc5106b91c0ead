#include "frmalarmnodes.h"
#include "ui_frmalarmnodes.h"

#include "workstation/workstation.h"
#include "common/translation.h"
#include "common/zepactionlog.h"
#include "events/alarmdesk.h"
#include "ui/dialogservice.h"

TfrmAlarmNodes::TfrmAlarmNodes(TWorkstation& workstation, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmAlarmNodes>()), FWorkstation(workstation)
{
    ui->setupUi(this);
    connect(ui->cmdButtons, &QDialogButtonBox::accepted, this, &TfrmAlarmNodes::accept);
    connect(ui->cmdButtons, &QDialogButtonBox::rejected, this, &TfrmAlarmNodes::reject);
    const TAlarmDesk* desk = FWorkstation.Alarms();
    for (const TZEPNode& node : FWorkstation.NodeList()) {
        auto* item = new QListWidgetItem(node.NodeNumber + QStringLiteral("  ") + node.NodeName, ui->lstAlarmNodes);
        item->setData(Qt::UserRole, node.NodeNumber);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(desk && desk->AlarmOnRefusal(node.NodeNumber) ? Qt::Checked : Qt::Unchecked);
    }
}

TfrmAlarmNodes::~TfrmAlarmNodes() = default;

void TfrmAlarmNodes::accept()
{
    QStringList nodes;
    for (int i = 0; i < ui->lstAlarmNodes->count(); ++i)
        if (ui->lstAlarmNodes->item(i)->checkState() == Qt::Checked)
            nodes << ui->lstAlarmNodes->item(i)->data(Qt::UserRole).toString();
    TAlarmDesk* desk = FWorkstation.Alarms();
    QString error = Tr("not connected");
    if (!desk || !desk->SetRefusalNodes(nodes, error)) {
        ShowError(this, TrFormat("The nodes could not be saved: %s", {error}));
        return;
    }
    FWorkstation.ActionLog().Log(QStringLiteral("Alarm on refusal at nodes: ") + nodes.join(QLatin1Char(' ')));
    QDialog::accept();
}
