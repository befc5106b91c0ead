/*
 * Lists the operator accounts in a tree and edits the selected one in a detail panel. FUsers holds
 * the accounts in row order, so a selected row indexes straight into it. Every change goes through
 * the site store's operator store, and a successful one is followed by LoadUsers, which rebuilds
 * the rows and FUsers together and drops the selection. Rights are a bit mask: FRightBoxes pairs
 * each checkbox with its bit, a selection copies the bits into the boxes, and saving gathers them
 * back.
 */
#include "frmsecurity.h"
#include "ui_frmsecurity.h"

#include "views/cardholders/cardholderviews.h"

#include "workstation/workstation.h"
#include "common/translation.h"
#include "common/zepactionlog.h"
#include "store/sitestore.h"
#include "ui/dialogservice.h"
#include "ui/treelist.h"

#include <QCloseEvent>
#include <QMenu>
#include <QSignalBlocker>

namespace {
const QString FormName = QStringLiteral("frmSecurity");
} // namespace

TfrmSecurity::TfrmSecurity(TWorkstation& workstation, TViewHost& host, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TfrmSecurity>()), FWorkstation(workstation), FPopup(new QMenu(this))
{
    // The host is not used by this view.
    Q_UNUSED(host);
    ui->setupUi(this);
    SetHeaderFont(ui->lblHeader);
    FWorkstation.ActionLog().Log(QStringLiteral("Security form loaded"));
    // Each box is paired with the one rights bit it shows and sets; VSTUsersSelectionChanged and
    // TickedRights both walk this table.
    FRightBoxes = {
        {ui->chkSecTabMutations, RightMutations},   {ui->chkSecTabCardholders, RightCardHolders},
        {ui->chkSecTabAttendance, RightAttendance}, {ui->chkSecTabGroups, RightDepartments},
        {ui->chkSecTabNodes, RightNodes},           {ui->chkSecTabProfiles, RightTimeProfiles},
        {ui->chkSecTabService, RightStatusAndService}, {ui->chkSecurity, RightSecurity},
        {ui->chkSecTabDebug, RightDebug},           {ui->chkSecOptions, RightOptions},
        {ui->chkAccessGroups, RightAccessGroups},   {ui->chkTimeAttendance, RightTimeAttendance},
    };
    // The caption shows its ampersand as it stands.
    ui->chkSecTabService->setText(Tr("Status & Service").replace(QLatin1Char('&'), QLatin1String("&&")));
    // Every operator may see the mutations.
    ui->chkSecTabMutations->setChecked(true);
    // Disabled so it cannot be unticked; TickedRights sets its bit regardless.
    ui->chkSecTabMutations->setEnabled(false);

    FPopup->addAction(ui->mnuDelete);
    FPopup->addAction(ui->mnuAdd);
    // Checked each time the menu opens: Delete is offered only while a row is selected.
    connect(FPopup, &QMenu::aboutToShow, this, [this] { ui->mnuDelete->setEnabled(SelectedRow() >= 0); });
    AttachPopupMenu(ui->VSTUsers, FPopup);
    connect(ui->VSTUsers, &QTreeWidget::itemSelectionChanged, this, &TfrmSecurity::VSTUsersSelectionChanged);
    connect(ui->cmdSaveUser, &QPushButton::clicked, this, &TfrmSecurity::cmdSaveUserClick);
    connect(ui->mnuAdd, &QAction::triggered, this, &TfrmSecurity::mnuAddClick);
    connect(ui->mnuDelete, &QAction::triggered, this, &TfrmSecurity::mnuDeleteClick);

    LoadUsers();
}

TfrmSecurity::~TfrmSecurity() = default;

void TfrmSecurity::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    RestoreViewPlacementOnce(this, FormName);
}

void TfrmSecurity::closeEvent(QCloseEvent* event)
{
    FWorkstation.ActionLog().Log(QStringLiteral("Security form closing..."));
    SaveViewPlacement(this, FormName);
    event->accept();
}

void TfrmSecurity::LoadUsers()
{
    {
        // Selection signals are held back while the rows are removed, so VSTUsersSelectionChanged
        // does not run during the clear.
        const QSignalBlocker quiet(ui->VSTUsers);
        ui->VSTUsers->clear();
    }
    // The panel stays hidden until a row is selected again.
    ui->pnlSecUser->hide();
    // FUsers is replaced before any row is added, so row i always matches FUsers[i].
    FUsers = FWorkstation.Store().Operators().List();
    for (const TSecurityUser& user : std::as_const(FUsers))
        ui->VSTUsers->addTopLevelItem(new QTreeWidgetItem(QStringList{user.SecurityTitle}));
}

int TfrmSecurity::SelectedRow() const
{
    return ::SelectedRow(ui->VSTUsers);
}

void TfrmSecurity::SelectRow(int row)
{
    ::SelectRow(ui->VSTUsers, row);
}

void TfrmSecurity::VSTUsersSelectionChanged()
{
    const int row = SelectedRow();
    // Deselecting leaves the panel with the last account's values.
    if (row < 0)
        return;
    const TSecurityUser& user = FUsers.at(row);
    ui->pnlSecUser->show();
    ui->lblDepartmentID->setText(TrFormat("User ID: %d", {QString::number(user.SecurityGroup)}));
    ui->txtTitle->setText(user.SecurityTitle);
    ui->txtUsername->setText(user.SecUsername);
    // A box is ticked when its mask shares any bit with the stored rights value.
    const unsigned rights = RightsValue(user.SecurityRights);
    // The Mutations box is skipped so it stays ticked for every account.
    for (const TRightBox& right : std::as_const(FRightBoxes))
        if (right.Box != ui->chkSecTabMutations)
            right.Box->setChecked((rights & right.Mask) != 0);
}

unsigned TfrmSecurity::TickedRights() const
{
    // Starts from RightMutations, so that bit is set even though its box is never read as
    // unticked.
    unsigned rights = RightMutations;
    for (const TRightBox& right : FRightBoxes)
        if (right.Box->isChecked())
            rights |= right.Mask;
    return rights;
}

void TfrmSecurity::cmdSaveUserClick()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    // A copy, because the reload after saving replaces FUsers.
    const TSecurityUser user = FUsers.at(row);
    const QString password = ui->txtPass1->text();
    // An empty password skips the match check and is passed on empty; a non-empty one must equal
    // the repeat field.
    if (!password.isEmpty() && password != ui->txtPass2->text()) {
        ShowInformation(this, Tr("Passwords do not match!"));
        return;
    }
    const TStoreResult result = FWorkstation.Store().Operators().Save(
        user.SecurityGroup, {ui->txtTitle->text(), ui->txtUsername->text(), TickedRights(), password});
    // A refusal is the store's rule saying no and is shown as information; any other failure is
    // shown as an error. The list is reloaded only on success.
    if (result.IsRefusal()) {
        ShowInformation(this, result.Reason());
        return;
    }
    if (!result) {
        ShowError(this, TrFormat("The user could not be saved: %s", {result.Reason()}));
        return;
    }
    LoadUsers();
}

void TfrmSecurity::mnuAddClick()
{
    // Add takes no values from the panel; the new account appears only after the reload.
    const TStoreResult result = FWorkstation.Store().Operators().Add();
    if (!result) {
        ShowError(this, result.Reason());
        return;
    }
    LoadUsers();
}

void TfrmSecurity::mnuDeleteClick()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    const TSecurityUser user = FUsers.at(row);
    // Asked before the confirmation, so the operator is never asked about a deletion the store
    // would refuse. Remove can still refuse, which is checked again below.
    const QString refusal = FWorkstation.Store().Operators().RemovalRefusal(user.SecurityGroup);
    if (!refusal.isEmpty()) {
        ShowInformation(this, refusal);
        return;
    }
    if (!AskYesNo(this, TrFormat("Are you sure you want to delete user %s?", {user.SecUsername})))
        return;
    const TStoreResult result = FWorkstation.Store().Operators().Remove(user.SecurityGroup);
    if (result.IsRefusal()) {
        ShowInformation(this, result.Reason());
        return;
    }
    if (!result) {
        ShowError(this, result.Reason());
        return;
    }
    LoadUsers();
}
