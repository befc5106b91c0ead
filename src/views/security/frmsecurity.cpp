#include "frmsecurity.h"
#include "ui_frmsecurity.h"

#include "views/cardholders/cardholderviews.h"

#include "workstation/workstation.h"
#include "common/translation.h"
#include "common/zepactionlog.h"
#include "db/audittrail.h"
#include "db/mydbconnector.h"
#include "db/passwordhash.h"
#include "ui/dialogservice.h"
#include "ui/treelist.h"

#include <QCloseEvent>
#include <QMenu>
#include <QSignalBlocker>

namespace {
const QString FormName = QStringLiteral("frmSecurity");
const QString NewAccountLogin = QStringLiteral("initpwd");

// The operators' accounts as the audit trail records them (the rows of the condition, or all);
// a password only as "changed".
void WatchOperators(TAuditTrail& audit, const QString& condition)
{
    audit.Watch(QStringLiteral("Operator"),
                QStringLiteral("SELECT SecurityGroup, SecurityTitle, SecUsername, SecurityRights, SecPassword FROM Security")
                    + (condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition),
                {QStringLiteral("SecPassword")});
}
} // namespace

TfrmSecurity::TfrmSecurity(TWorkstation& workstation, TViewHost& host, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TfrmSecurity>()), FWorkstation(workstation), FPopup(new QMenu(this))
{
    Q_UNUSED(host);
    ui->setupUi(this);
    SetHeaderFont(ui->lblHeader);
    FWorkstation.ActionLog().Log(QStringLiteral("Security form loaded"));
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
    ui->chkSecTabMutations->setEnabled(false);

    FPopup->addAction(ui->mnuDelete);
    FPopup->addAction(ui->mnuAdd);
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
        const QSignalBlocker quiet(ui->VSTUsers);
        ui->VSTUsers->clear();
    }
    FUsers.clear();
    ui->pnlSecUser->hide();
    TMyDBConnector* db = FWorkstation.DBConnector();
    if (!db || !db->IsConnected())
        return;
    std::unique_ptr<TMyQuery> query;
    if (db->Query(QStringLiteral("SELECT SecurityGroup, SecurityTitle, SecurityRights, SecUsername FROM Security "
                                 "ORDER BY SecurityGroup ASC"),
                  query)) {
        for (query->First(); !query->Eof(); query->Next()) {
            TSecurityUser user;
            user.SecurityGroup = query->FieldAsInteger(QStringLiteral("SecurityGroup"));
            user.SecurityTitle = query->FieldAsString(QStringLiteral("SecurityTitle"));
            user.SecurityRights = query->FieldAsString(QStringLiteral("SecurityRights")).left(4);
            user.SecUsername = query->FieldAsString(QStringLiteral("SecUsername")).left(50);
            FUsers << user;
            ui->VSTUsers->addTopLevelItem(new QTreeWidgetItem(QStringList{user.SecurityTitle}));
        }
    }
    db->FreeQuery(query);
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
    if (row < 0)
        return;
    const TSecurityUser& user = FUsers.at(row);
    ui->pnlSecUser->show();
    ui->lblDepartmentID->setText(TrFormat("User ID: %d", {QString::number(user.SecurityGroup)}));
    ui->txtTitle->setText(user.SecurityTitle);
    ui->txtUsername->setText(user.SecUsername);
    const unsigned rights = RightsValue(user.SecurityRights);
    for (const TRightBox& right : std::as_const(FRightBoxes))
        if (right.Box != ui->chkSecTabMutations)
            right.Box->setChecked((rights & right.Mask) != 0);
}

unsigned TfrmSecurity::TickedRights() const
{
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
    const TSecurityUser user = FUsers.at(row);
    const QString password = ui->txtPass1->text();
    if (!password.isEmpty() && password != ui->txtPass2->text()) {
        ShowInformation(this, Tr("Passwords do not match!"));
        return;
    }
    // Without the Security right nobody at this desk could manage the operators any more.
    if (user.SecurityGroup == FWorkstation.CurrentUser().SecurityGroup && !ui->chkSecurity->isChecked()) {
        ShowInformation(this, Tr("You cannot take the Security / users right away from your own account: nobody could manage the operators any more."));
        return;
    }
    TMyDBConnector* db = FWorkstation.DBConnector();
    if (!db)
        return;
    const QString userName = ui->txtUsername->text();
    if (userName != user.SecUsername) {
        // Another account of that name (letter case aside, as the login finds it).
        std::unique_ptr<TMyQuery> query;
        const bool taken = db->Query(QStringLiteral("SELECT * FROM Security WHERE (SecUsername = %1) AND (SecurityGroup <> %2)")
                                         .arg(db->Quote(userName))
                                         .arg(user.SecurityGroup),
                                     query)
            && query->RecordCount() > 0;
        db->FreeQuery(query);
        if (taken) {
            ShowInformation(this, Tr("The username already exists!"));
            return;
        }
    }
    QString sql = QStringLiteral("UPDATE Security SET SecurityTitle = %1, SecUsername = %2, SecurityRights = %3, "
                                 "SecurityRights2 = \"0000\", SecurityRights3 = \"0000\", SecurityRights4 = \"0000\" ")
                      .arg(db->Quote(ui->txtTitle->text()), db->Quote(userName),
                           db->Quote(QStringLiteral("%1").arg(TickedRights(), 4, 16, QLatin1Char('0')).toUpper()));
    if (!password.isEmpty()) {
        // Stored as the login checks it: hashed, never as typed.
        const QString hash = HashPassword(password);
        if (hash.isEmpty()) {
            ShowError(this, Tr("The password could not be stored."));
            return;
        }
        sql += QStringLiteral(", SecPassword = %1 ").arg(db->Quote(hash));
    }
    sql += QStringLiteral("WHERE SecurityGroup = %1").arg(user.SecurityGroup);
    TAuditTrail audit(db, AuditOperator(FWorkstation));
    WatchOperators(audit, QStringLiteral("SecurityGroup = %1").arg(user.SecurityGroup));
    audit.Begin();
    const bool saved = db->ExecuteAny(sql);
    if (!audit.Commit() || !saved) {
        FWorkstation.ActionLog().Log(QStringLiteral("Changing user ") + user.SecUsername + QStringLiteral(" failed: ")
                                     + db->GetLastError());
        ShowError(this, TrFormat("The user could not be saved: %s", {db->GetLastError()}));
        return;
    }
    FWorkstation.ActionLog().Log(QStringLiteral("Changed user ") + user.SecUsername + QStringLiteral(" -> ") + userName);
    LoadUsers();
}

void TfrmSecurity::mnuAddClick()
{
    TMyDBConnector* db = FWorkstation.DBConnector();
    const QString hash = HashPassword(NewAccountLogin);
    if (!db || hash.isEmpty())
        return;
    TAuditTrail audit(db, AuditOperator(FWorkstation));
    WatchOperators(audit, QString());
    audit.Begin();
    const bool added = db->Execute(QStringLiteral("INSERT INTO Security (SecurityTitle, SecurityRights, SecUsername, SecPassword, "
                                                  "SecurityRights2, SecurityRights3, SecurityRights4) VALUES(\"New user\", "
                                                  "\"0001\", %1, %2, \"0000\", \"0000\", \"0000\")")
                                       .arg(db->Quote(NewAccountLogin), db->Quote(hash)));
    if (audit.Commit() && added)
        LoadUsers();
}

void TfrmSecurity::mnuDeleteClick()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    const TSecurityUser user = FUsers.at(row);
    if (user.SecurityGroup == 1 || FUsers.size() == 1) {
        ShowInformation(this, Tr("Cannot delete last / first user"));
        return;
    }
    if (!AskYesNo(this, TrFormat("Are you sure you want to delete user %s?", {user.SecUsername})))
        return;
    TMyDBConnector* db = FWorkstation.DBConnector();
    if (!db || !db->IsConnected())
        return;
    TAuditTrail audit(db, AuditOperator(FWorkstation));
    WatchOperators(audit, QStringLiteral("SecurityGroup = %1").arg(user.SecurityGroup));
    audit.Begin();
    const bool deleted =
        db->Execute(DeleteFrom(db, QStringLiteral("Security")) + QStringLiteral(" WHERE SecurityGroup = %1").arg(user.SecurityGroup));
    if (audit.Commit() && deleted)
        LoadUsers();
}
