/*
 * Runs the login dialog: it lists the connection profiles, opens the database of the chosen
 * profile and checks the operator's name and password against that database. The constructor reads
 * the last user and the last profile from the program's settings file and fills the list. Filling
 * the list selects a profile and so connects at once, and each later choice in the list drops the
 * open connector before making a new one. The connector lives in the slot the context points to,
 * so the main window keeps it after the dialog closes. OK stores the user and the profile's index
 * and writes both back to the settings file.
 */
#include "frmlogin.h"
#include "ui_frmlogin.h"

#include "common/inifile.h"
#include "common/programfolder.h"
#include "common/translation.h"
#include "common/zepactionlog.h"
#include "db/dbschema.h"
#include "db/mymsaccess.h"
#include "db/mymysql.h"
#include "db/operatorlogin.h"
#include "ui/dialogservice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

    // The last user name prefills the field; showEvent then puts the focus on the password instead
    // of the name.
    const TIniFile settings(ProgramSettingsFile());
    ui->txtUsername->setText(settings.ReadString(QStringLiteral("settings"), QStringLiteral("lastuser")));
    // Must be read before FillProfileList, which matches it against each profile's file name to
    // choose the first row.
    FLastProfile = settings.ReadString(QStringLiteral("profiles"), QStringLiteral("lastprofile"));
    FillProfileList();
    // Connected only after the list is filled, because activated fires on the operator's choice
    // alone and FillProfileList calls ProfileSelected itself.
    connect(ui->cboProfile, &QComboBox::activated, this, &TfrmLogin::ProfileSelected);
}

TfrmLogin::~TfrmLogin() = default;

void TfrmLogin::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centers on the primary screen's available area on the first show only, then shifts 70 pixels
    // down; later shows leave the dialog where it is.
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

// Picks the first profile whose file name equals the last used one, or row 0 when none matches.
// For example, with profiles A, B and C and B's file name remembered, row 1 is chosen and
// connected. With no profiles the list stays empty and nothing connects.
void TfrmLogin::FillProfileList()
{
    ui->cboProfile->clear();
    int selected = -1;
    const TProfileList& profiles = *FContext.Profiles;
    for (size_t i = 0; i < profiles.size(); ++i) {
        ui->cboProfile->addItem(profiles[i]->Name);
        if (selected < 0 && profiles[i]->FileName() == FLastProfile)
            selected = int(i);
    }
    if (profiles.empty())
        return;
    if (selected < 0)
        selected = 0;
    ui->cboProfile->setCurrentIndex(selected);
    // Called directly because setCurrentIndex does not emit activated; this opens the chosen
    // profile's database.
    ProfileSelected(selected);
}

// Builds an Access connector on the profile's file name, or a MySQL connector from its host, port,
// user, password and database name. An empty host keeps the settings' default host. The callbacks
// capture the raw pointer, so they may only run while the returned connector lives. A failed
// connect still returns the connector, and its last error goes to the action log.
std::unique_ptr<TMyDBConnector> TfrmLogin::ConnectProfile(const TZEPProfile& profile, TZEPActionLog* actionLog,
                                                          TZEPDataLog* dataLog,
                                                          const std::function<void(const QString&)>& setStatus)
{
    std::unique_ptr<TMyDBConnector> db;
    if (profile.DBType == QLatin1String("access")) {
        db = std::make_unique<TMyMSAccess>(profile.DBFilename);
    } else {
        TMySQLSettings settings;
        if (!profile.DBHost.isEmpty())
            settings.Host = profile.DBHost;
        settings.Port = profile.DBPort;
        settings.User = profile.DBUsername;
        settings.Password = profile.DBPassword;
        settings.Database = profile.DBFilename;
        db = std::make_unique<TMyMySQL>(settings);
    }
    TMyDBConnector* raw = db.get();
    db->OnConnect = [raw, actionLog, dataLog, setStatus] { CheckDatabaseSchema(*raw, actionLog, dataLog, setStatus); };
    db->OnDisconnect = [setStatus] {
        if (setStatus)
            setStatus(Tr("not connected"));
    };
    if (db->Connect()) {
        if (actionLog)
            actionLog->Log(QStringLiteral("Connect success!"));
        if (setStatus)
            setStatus(ConnectedStatusText(*db));
    } else {
        if (actionLog)
            actionLog->Log(QStringLiteral("Could not connect: ") + db->GetLastError());
        if (setStatus)
            setStatus(Tr("not connected"));
    }
    return db;
}

void TfrmLogin::ProfileSelected(int index)
{
    const TProfileList& profiles = *FContext.Profiles;
    // An index outside the list, such as -1, changes nothing and keeps the current connector.
    if (index < 0 || size_t(index) >= profiles.size())
        return;
    const TZEPProfile& profile = *profiles[size_t(index)];
    std::unique_ptr<TMyDBConnector>& db = *FContext.DBConnector;
    // The old connector is disconnected and destroyed before the new one is made, so the shared
    // slot holds one database at a time.
    if (db) {
        db->Disconnect();
        db.reset();
    }
    if (FContext.SetSplashText)
        FContext.SetSplashText(Tr("Connecting to database..."));
    FContext.ActionLog->Log(QStringLiteral("Using profile %1 (%2)").arg(profile.Name, profile.FileName()));
    FContext.ActionLog->Log(QStringLiteral("Connecting to database..."));
    // Makes the program folder the working folder, so relative paths resolve against it.
    QDir::setCurrent(ProgramFolder());

    // For an Access file that exists but is read-only, the owner's write bit is added and the file
    // info is refreshed. If the file is still not writable the operator is warned, and the connect
    // is attempted anyway.
    if (profile.DBType == QLatin1String("access") && !profile.DBFilename.isEmpty()) {
        const QString path = QDir(ProgramFolder()).absoluteFilePath(profile.DBFilename);
        QFileInfo file(path);
        if (file.exists() && !file.isWritable()) {
            QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner);
            file.refresh();
            if (!file.isWritable())
                ShowError(this, Tr("The database file is read-only and changing the attributes failed!\r\n\r\nMake sure the database is writeable!"));
        }
    }
    db = ConnectProfile(profile, FContext.ActionLog, FContext.DataLog, FContext.SetDBStatus);
    if (FContext.SetSplashText)
        FContext.SetSplashText(Tr("User logon..."));
}

void TfrmLogin::cmdOKClick()
{
    std::unique_ptr<TMyDBConnector>& db = *FContext.DBConnector;
    TSecurityUser user;
    // The check runs only when a connector exists; with no connector or a wrong password, the
    // warning shows, the password is cleared and the dialog stays open.
    if (db && TOperatorLogin(*db).Check(ui->txtUsername->text(), ui->txtPassword->text(), user)) {
        CurrentUser = user;
        const int index = ui->cboProfile->currentIndex();
        TIniFile settings(ProgramSettingsFile());
        settings.BeginUpdate();
        settings.WriteString(QStringLiteral("settings"), QStringLiteral("lastuser"), ui->txtUsername->text());
        settings.WriteString(QStringLiteral("profiles"), QStringLiteral("lastprofile"),
                             (*FContext.Profiles)[size_t(index)]->FileName());
        settings.UpdateFile();
        // CurrentUser and ActiveProfileIndex are set before accept so the caller can read them
        // once the dialog has closed.
        ActiveProfileIndex = index;
        accept();
        return;
    }
    ShowWarning(this, Tr("The login information you supplied is incorrect!"));
    ui->txtPassword->clear();
    ui->txtPassword->setFocus();
}

void TfrmLogin::cmdManageProfilesClick()
{
    if (FContext.ManageProfiles)
        FContext.ManageProfiles();
    // Refilled even when no profile dialog is set; this reselects the last profile by file name
    // and so reconnects its database.
    FillProfileList();
}
