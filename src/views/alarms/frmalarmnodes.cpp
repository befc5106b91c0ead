/*
 * Lets the operator tick the nodes where a refused card raises an alarm. Each node of the
 * workstation's node list gets a checkable row, ticked from the stored marks. OK writes the ticked
 * node numbers back as the whole set.
 */
#include "frmalarmnodes.h"
#include "ui_frmalarmnodes.h"

#include "workstation/workstation.h"
#include "common/translation.h"
#include "link/zepnode.h"
#include "store/sitestore.h"
#include "ui/dialogservice.h"

TfrmAlarmNodes::TfrmAlarmNodes(TWorkstation& workstation, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmAlarmNodes>()), FWorkstation(workstation)
{
    ui->setupUi(this);
    connect(ui->cmdButtons, &QDialogButtonBox::accepted, this, &TfrmAlarmNodes::accept);
    connect(ui->cmdButtons, &QDialogButtonBox::rejected, this, &TfrmAlarmNodes::reject);
    const TAlarmNodeStore& marks = FWorkstation.Store().AlarmNodes();
    for (const TZEPNode& node : FWorkstation.NodeList()) {
        auto* item = new QListWidgetItem(node.NodeNumber + QStringLiteral("  ") + node.NodeName, ui->lstAlarmNodes);
        // The node number is kept in the item's data so that accept reads it without parsing the
        // shown text.
        item->setData(Qt::UserRole, node.NodeNumber);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(marks.AlarmOnRefusal(node.NodeNumber) ? Qt::Checked : Qt::Unchecked);
    }
}

TfrmAlarmNodes::~TfrmAlarmNodes() = default;

void TfrmAlarmNodes::accept()
{
    QStringList nodes;
    for (int i = 0; i < ui->lstAlarmNodes->count(); ++i)
        if (ui->lstAlarmNodes->item(i)->checkState() == Qt::Checked)
            nodes << ui->lstAlarmNodes->item(i)->data(Qt::UserRole).toString();
    const TStoreResult result = FWorkstation.Store().AlarmNodes().SetRefusalNodes(nodes);
    // On a failed save the error is shown and the dialog stays open with its ticks, so the
    // operator can try again.
    if (!result) {
        ShowError(this, TrFormat("The nodes could not be saved: %s", {result.Reason()}));
        return;
    }
    QDialog::accept();
}
