/*
 * Runs the login dialog. The profile box is filled from the workstation's profile list, and the
 * profile remembered in the program settings is preselected. Every selection makes the workstation
 * close the previous database and open the chosen one at once. OK asks the workstation to check
 * name and password against that database: success accepts the dialog, failure shows the
 * connection problem or a wrong-login warning and clears the password. The profile manager
 * callback runs before the list is refilled, so its changes show immediately.
 */
#include "frmlogin.h"
#include "ui_frmlogin.h"

#include "workstation/workstation.h"
#include "common/inifile.h"
#include "common/programfolder.h"
#include "common/translation.h"
#include "ui/dialogservice.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

TfrmLogin::TfrmLogin(const TLoginContext& context, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfrmLogin>())
    , FContext(context)
{
    ui->setupUi(this);
    connect(ui->cmdOK, &QPushButton::clicked, this, &TfrmLogin::cmdOKClick);
    connect(ui->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->cmdManageProfiles, &QToolButton::clicked, this, &TfrmLogin::cmdManageProfilesClick);

    // Login writes these two keys on success, so the next start offers the last operator and
    // profile.
    const TIniFile settings(ProgramSettingsFile());
    ui->txtUsername->setText(settings.ReadString(QStringLiteral("settings"), QStringLiteral("lastuser")));
    FLastProfile = settings.ReadString(QStringLiteral("profiles"), QStringLiteral("lastprofile"));
    // activated fires only on the operator's own pick, not on setCurrentIndex, so FillProfileList
    // opens its initial choice itself.
    FillProfileList();
    connect(ui->cboProfile, &QComboBox::activated, this, &TfrmLogin::ProfileSelected);
}

TfrmLogin::~TfrmLogin() = default;

void TfrmLogin::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The dialog is centred only on its first show, 70 pixels below the screen's centre; later
    // shows keep whatever position it has.
    if (!FMoved) {
        FMoved = true;
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft() + QPoint(0, 70));
        }
    }
    if (!ui->txtUsername->text().isEmpty())
        ui->txtPassword->setFocus();
    else
        ui->txtUsername->setFocus();
}

void TfrmLogin::FillProfileList()
{
    TWorkstation& ws = *FContext.Workstation;
    ui->cboProfile->clear();
    // The first profile whose file name equals the remembered one is chosen; with no match, row 0
    // is used.
    int selected = -1;
    const TProfileList& profiles = ws.ProfileList();
    for (size_t i = 0; i < profiles.size(); ++i) {
        ui->cboProfile->addItem(profiles[i]->Name);
        if (selected < 0 && profiles[i]->FileName() == FLastProfile)
            selected = int(i);
    }
    // Without a profile there is nothing to log in to: the previous selection's database is
    // closed and OK stays off.
    ui->cmdOK->setEnabled(!profiles.empty());
    if (profiles.empty()) {
        // Index -1 only closes the previous connector and clears the selection, so Login then
        // returns false.
        ws.SelectProfile(-1);
        return;
    }
    if (selected < 0)
        selected = 0;
    ui->cboProfile->setCurrentIndex(selected);
    // Called directly because setCurrentIndex does not emit activated, and the chosen profile's
    // database must be opened now.
    ProfileSelected(selected);
}

void TfrmLogin::ProfileSelected(int index)
{
    QString problem;
    // Only the read-only database warning comes back through this pointer; a failed connect is
    // read later through LoginProblem when OK is pressed.
    FContext.Workstation->SelectProfile(index, &problem);
    if (!problem.isEmpty())
        ShowError(this, problem);
}

void TfrmLogin::cmdOKClick()
{
    // Login also fails without checking anything when no profile is selected or no connector
    // exists.
    if (FContext.Workstation->Login(ui->txtUsername->text(), ui->txtPassword->text())) {
        accept();
        return;
    }
    // A database that is not there is not the operator's typing.
    const QString problem = FContext.Workstation->LoginProblem();
    if (!problem.isEmpty())
        ShowError(this, problem);
    else
        ShowWarning(this, Tr("The login information you supplied is incorrect!"));
    ui->txtPassword->clear();
    ui->txtPassword->setFocus();
}

void TfrmLogin::cmdManageProfilesClick()
{
    // FLastProfile keeps the value read at construction, so the refill reselects and reopens that
    // remembered profile, or row 0 if it is gone.
    if (FContext.ManageProfiles)
        FContext.ManageProfiles();
    FillProfileList();
}
