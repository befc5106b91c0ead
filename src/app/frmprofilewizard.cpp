/*
 * Builds a wizard from six numbered pages and a MySQL server page, all held in one stacked widget,
 * and moves through them with Back and Next. When MySQL is chosen, the Back and Next handlers skip
 * the Access pages 2 and 3. FPage mirrors the stack index, so the numbered pages must be added in
 * order and the MySQL page last, at index MySQLPage. Finish checks the name. It then either copies
 * the template or a chosen database into data/ under the profile key (Access), or tries a test
 * connection (MySQL). Only after that does it write the profile's .ini and accept the dialog.
 */
#include "frmprofilewizard.h"

#include "workstation/workstation.h"
#include "common/functionlib.h"
#include "common/programfolder.h"
#include "common/translation.h"
#include "common/zepactionlog.h"
#include "common/zepprofile.h"
#include "db/databasebackup.h"
#include "db/mydbconnector.h"
#include "db/mymsaccess.h"
#include "ui/dialogservice.h"

#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Makes a word-wrapped label, optionally bold, owned by the given parent so Qt deletes it with
// that parent.
QLabel* Caption(const QString& text, QWidget* parent, bool bold = false)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

// The object name lets the control be found by name; a disabled choice stays visible but cannot be
// picked.
QRadioButton* Choice(const char* name, const QString& text, QWidget* parent, bool enabled = true)
{
    auto* choice = new QRadioButton(text, parent);
    choice->setObjectName(QLatin1String(name));
    choice->setEnabled(enabled);
    return choice;
}

// Adds one labelled row to a form, with the label as buddy, so the label's mnemonic moves focus to
// the edit.
template <class TEdit>
TEdit* Field(const char* name, QFormLayout* form, const QString& label, QWidget* parent)
{
    auto* edit = new TEdit(parent);
    edit->setObjectName(QLatin1String(name));
    auto* caption = new QLabel(label, parent);
    caption->setBuddy(edit);
    form->addRow(caption, edit);
    return edit;
}

// The range 0 to 65535 covers every TCP port number; the caller supplies the starting value.
QSpinBox* PortField(const char* name, QFormLayout* form, QWidget* parent, int value)
{
    auto* port = Field<QSpinBox>(name, form, Tr("Port:"), parent);
    port->setRange(0, 65535);
    port->setValue(value);
    return port;
}

} // namespace

TfrmProfileWizard::TfrmProfileWizard(TZEPActionLog& actionLog, QWidget* parent)
    : QDialog(parent)
    , FActionLog(actionLog)
{
    setObjectName(QStringLiteral("frmProfileWizard"));
    setWindowTitle(Tr("Create new ZEP Profile"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Caption(Tr("Create new ZEP Profile"), this, true));
    layout->addWidget(Caption(Tr("ZEP Profile manages your settings for each location"), this));
    FPages = new QStackedWidget(this);
    FPages->setObjectName(QStringLiteral("pnlContent"));
    layout->addWidget(FPages, 1);

    // Each call appends one panel to the stack, so the n passed must equal the panel's index in
    // FPages for ShowPage and FPage to agree.
    auto page = [this](int n) {
        auto* panel = new QWidget(FPages);
        panel->setObjectName(QStringLiteral("pnlStep%1").arg(n));
        FPages->addWidget(panel);
        return panel;
    };

    // 0: welcome.
    QWidget* p0 = page(0);
    auto* l0 = new QVBoxLayout(p0);
    l0->addWidget(Caption(Tr("Welcome to the ZEP Profile wizard"), p0, true));
    l0->addWidget(Caption(Tr("This appears to be the first time you are using this program. You need to configure a "
                             "profile before you are able to use this program"),
                          p0));
    l0->addStretch();

    // 1: database type.
    QWidget* p1 = page(1);
    auto* l1 = new QVBoxLayout(p1);
    // Radio buttons in one parent widget are mutually exclusive by default, so Access and MySQL
    // need no explicit group here.
    l1->addWidget(Caption(Tr("Select the database type you want yo use:"), p1));
    dbTypeMSAccess = Choice("dbTypeMSAccess", Tr("MS Access"), p1);
    dbTypeMySQL = Choice("dbTypeMySQL", Tr("MySQL"), p1);
    dbTypeMSAccess->setChecked(true);
    l1->addWidget(dbTypeMSAccess);
    l1->addWidget(dbTypeMySQL);
    l1->addStretch();

    // 2: new or existing Access database.
    QWidget* p2 = page(2);
    auto* l2 = new QVBoxLayout(p2);
    l2->addWidget(Caption(Tr("I want to..."), p2));
    dbNew = Choice("dbNew", Tr("Create a new database"), p2);
    dbExisting = Choice("dbExisting", Tr("Use existing database"), p2);
    dbNew->setChecked(true);
    l2->addWidget(dbNew);
    l2->addWidget(dbExisting);
    auto* existingRow = new QHBoxLayout;
    txtExistingDB = new QLineEdit(p2);
    txtExistingDB->setObjectName(QStringLiteral("txtExistingDB"));
    txtExistingDB->setReadOnly(true);
    txtExistingDB->setAccessibleName(Tr("Existing database"));
    cmdBrowseExistingDB = new QPushButton(Tr("Browse..."), p2);
    cmdBrowseExistingDB->setObjectName(QStringLiteral("cmdBrowseExistingDB"));
    cmdBrowseExistingDB->setEnabled(false);
    existingRow->addWidget(txtExistingDB, 1);
    existingRow->addWidget(cmdBrowseExistingDB);
    l2->addLayout(existingRow);
    l2->addStretch();
    // The Browse button is enabled exactly while "Use existing database" is checked, because
    // toggled passes the new checked state straight to setEnabled.
    connect(dbExisting, &QRadioButton::toggled, cmdBrowseExistingDB, &QWidget::setEnabled);
    connect(cmdBrowseExistingDB, &QPushButton::clicked, this, &TfrmProfileWizard::BrowseExistingDatabase);

    // 3: where the database goes.
    QWidget* p3 = page(3);
    auto* l3 = new QVBoxLayout(p3);
    l3->addWidget(Caption(Tr("Save database at"), p3));
    lblDBLocation = Caption(Tr("Location"), p3);
    lblDBLocation->setObjectName(QStringLiteral("lblDBLocation"));
    l3->addWidget(lblDBLocation);
    dbLocationDefault = Choice("dbLocationDefault", Tr("Default location"), p3);
    dbLocationDefault->setChecked(true);
    l3->addWidget(dbLocationDefault);
    // This choice is created disabled and its pointer is not kept, so the default location stays
    // selected.
    l3->addWidget(Choice("dbLocationCustom", Tr("Select location..."), p3, false));
    auto* locationRow = new QHBoxLayout;
    txtDBLocation = new QLineEdit(p3);
    txtDBLocation->setObjectName(QStringLiteral("txtDBLocation"));
    txtDBLocation->setEnabled(false);
    txtDBLocation->setAccessibleName(Tr("Location"));
    auto* cmdDBSaveBrowse = new QPushButton(Tr("Browse..."), p3);
    cmdDBSaveBrowse->setObjectName(QStringLiteral("cmdDBSaveBrowse"));
    cmdDBSaveBrowse->setEnabled(false);
    locationRow->addWidget(txtDBLocation, 1);
    locationRow->addWidget(cmdDBSaveBrowse);
    l3->addLayout(locationRow);
    l3->addStretch();

    // 4: the controller link.
    QWidget* p4 = page(4);
    auto* l4 = new QVBoxLayout(p4);
    l4->addWidget(Caption(Tr("ZEP Connection:"), p4));
    // Page 4 holds two independent sets of radio buttons under the same parent, so explicit button
    // groups keep the link choice and the device choice from clearing each other.
    auto* links = new QButtonGroup(p4);
    zepconUSB = Choice("zepconUSB", Tr("USB Connection"), p4);
    zepconTCP = Choice("zepconTCP", Tr("TCP/IP Connection"), p4);
    links->addButton(zepconUSB);
    links->addButton(zepconTCP);
    zepconUSB->setChecked(true);
    l4->addWidget(zepconUSB);
    l4->addWidget(zepconTCP);
    auto* linkForm = new QFormLayout;
    txtLinkHost = Field<QLineEdit>("txtLinkHost", linkForm, Tr("Host:"), p4);
    txtLinkPort = PortField("txtLinkPort", linkForm, p4, 0);
    txtLinkUser = Field<QLineEdit>("txtLinkUser", linkForm, Tr("Username:"), p4);
    txtLinkPassword = Field<QLineEdit>("txtLinkPassword", linkForm, Tr("Password:"), p4);
    txtLinkPassword->setEchoMode(QLineEdit::Password);
    l4->addLayout(linkForm);
    // The TCP fields start disabled to match USB being checked. Each follows the TCP button's
    // checked state, so picking USB disables them again.
    for (QWidget* w : {static_cast<QWidget*>(txtLinkHost), static_cast<QWidget*>(txtLinkPort),
                       static_cast<QWidget*>(txtLinkUser), static_cast<QWidget*>(txtLinkPassword)}) {
        w->setEnabled(false);
        connect(zepconTCP, &QRadioButton::toggled, w, &QWidget::setEnabled);
    }
    l4->addWidget(Caption(Tr("ZEP Device type:"), p4));
    auto* devices = new QButtonGroup(p4);
    zeptype500 = Choice("zeptype500", Tr("ZEP500"), p4);
    // ZEP600 is created disabled, so with ZEP500 checked here the device saved by Finish is 500.
    auto* zeptype600 = Choice("zeptype600", Tr("ZEP600"), p4, false);
    devices->addButton(zeptype500);
    devices->addButton(zeptype600);
    zeptype500->setChecked(true);
    l4->addWidget(zeptype500);
    l4->addWidget(zeptype600);
    l4->addStretch();

    // 5: the profile's name.
    QWidget* p5 = page(5);
    auto* l5 = new QVBoxLayout(p5);
    l5->addWidget(Caption(Tr("Profile information"), p5, true));
    auto* nameForm = new QFormLayout;
    txtProfileName = Field<QLineEdit>("txtProfileName", nameForm, Tr("Profile name:"), p5);
    txtProfileName->setText(Tr("New profile"));
    l5->addLayout(nameForm);
    lblProfileLocation = Caption(Tr("Profile location"), p5);
    lblProfileLocation->setObjectName(QStringLiteral("lblProfileLocation"));
    l5->addWidget(lblProfileLocation);
    l5->addStretch();
    // Each edit of the name recomputes the file path shown and the red warning background.
    connect(txtProfileName, &QLineEdit::textChanged, this, &TfrmProfileWizard::RefreshProfileLocation);

    // The MySQL server, in place of pages 2 and 3 when MySQL is chosen.
    auto* pMySQL = new QWidget(FPages);
    pMySQL->setObjectName(QStringLiteral("pnlStepMySQL"));
    FPages->addWidget(pMySQL);
    auto* lMySQL = new QVBoxLayout(pMySQL);
    lMySQL->addWidget(Caption(Tr("MySQL server"), pMySQL, true));
    auto* serverForm = new QFormLayout;
    txtDBHost = Field<QLineEdit>("txtDBHost", serverForm, Tr("Host:"), pMySQL);
    txtDBHost->setText(QStringLiteral("localhost"));
    txtDBPort = PortField("txtDBPort", serverForm, pMySQL, 3306);
    txtDBUser = Field<QLineEdit>("txtDBUser", serverForm, Tr("Username:"), pMySQL);
    txtDBPassword = Field<QLineEdit>("txtDBPassword", serverForm, Tr("Password:"), pMySQL);
    txtDBPassword->setEchoMode(QLineEdit::Password);
    txtDBName = Field<QLineEdit>("txtDBName", serverForm, Tr("Database name:"), pMySQL);
    lMySQL->addLayout(serverForm);
    lMySQL->addStretch();

    // The buttons.
    auto* buttons = new QHBoxLayout;
    auto* cmdCancel = new QPushButton(Tr("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdBack = new QPushButton(Tr("<< Back"), this);
    cmdBack->setObjectName(QStringLiteral("cmdBack"));
    cmdNext = new QPushButton(Tr("Next >>"), this);
    cmdNext->setObjectName(QStringLiteral("cmdNext"));
    // Next is the default button; the other two lose auto-default so they do not take over Return
    // when they get focus.
    cmdNext->setDefault(true);
    // Return always means Next, wherever the keyboard is.
    cmdCancel->setAutoDefault(false);
    cmdBack->setAutoDefault(false);
    buttons->addWidget(cmdCancel);
    buttons->addStretch();
    buttons->addWidget(cmdBack);
    buttons->addWidget(cmdNext);
    layout->addLayout(buttons);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdBack, &QPushButton::clicked, this, &TfrmProfileWizard::cmdBackClick);
    connect(cmdNext, &QPushButton::clicked, this, &TfrmProfileWizard::cmdNextClick);

    resize(520, 380);
    FActionLog.Log(QStringLiteral("Loading profile wizard..."));
    ShowPage(0);
}

TfrmProfileWizard::~TfrmProfileWizard() = default;

// Switches the stack and the buttons to the page and records it in FPage, which the Next and Back
// handlers branch on.
void TfrmProfileWizard::ShowPage(int page)
{
    FPages->setCurrentIndex(page);
    cmdBack->setEnabled(page > 0);
    cmdNext->setText(page == 5 ? Tr("Finish!") : Tr("Next >>"));
    FPage = page;
    // The database type may have changed since the name was last edited, and it decides whether an
    // existing Access file also turns the name red.
    if (page == 5)
        RefreshProfileLocation();
    // The keyboard starts on the page's first control, so Return keeps going forward.
    QWidget* panel = FPages->currentWidget();
    // Walks the focus chain from the panel and stops when it leaves the panel's subtree or comes
    // back to the panel. The first enabled widget that accepts Tab focus gets the focus.
    for (QWidget* w = panel->nextInFocusChain(); w != panel && panel->isAncestorOf(w); w = w->nextInFocusChain())
        if (w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus();
            break;
        }
    // Selecting the default name after it gets focus lets typing replace it outright.
    if (page == 5)
        txtProfileName->selectAll();
}

// Access path: 0, 1, 2, 3, 4, 5. MySQL path: 0, 1, MySQLPage, 4, 5. Pages 0, 3 and 4 simply
// advance through the default branch.
void TfrmProfileWizard::cmdNextClick()
{
    switch (FPage) {
    case 1:
        ShowPage(dbTypeMySQL->isChecked() ? MySQLPage : 2);
        break;
    case 2: {
        // Fills both the location label and the field with the data folder, with a trailing
        // separator, just before page 3 shows them.
        const QString folder = QDir::toNativeSeparators(ProgramFile(QStringLiteral("data")) + QLatin1Char('/'));
        lblDBLocation->setText(folder);
        txtDBLocation->setText(folder);
        ShowPage(3);
        break;
    }
    case MySQLPage:
        ShowPage(4);
        break;
    case 5:
        Finish();
        break;
    default:
        ShowPage(FPage + 1);
    }
}

// Reverses the Next routes. With MySQL checked, Back goes from 4 to MySQLPage and from MySQLPage
// to 1, so pages 2 and 3 are skipped both ways. Page 0 has nothing before it.
void TfrmProfileWizard::cmdBackClick()
{
    if (FPage == MySQLPage)
        ShowPage(1);
    else if (FPage == 4 && dbTypeMySQL->isChecked())
        ShowPage(MySQLPage);
    else if (FPage > 0)
        ShowPage(FPage - 1);
}

// Lowercases the name before filtering it; the result may be empty, which RefreshProfileLocation
// and Finish both treat as no usable name.
QString TfrmProfileWizard::ProfileKey() const
{
    return KeepDigitsAndLowercase(txtProfileName->text().toLower());
}

QString TfrmProfileWizard::DatabaseTarget() const
{
    // Both the existence check and the copy in Finish use this one absolute path, so they always
    // agree on the file.
    return ProgramFile(QStringLiteral("data/") + ProfileKey() + QStringLiteral(".accdb"));
}

void TfrmProfileWizard::RefreshProfileLocation()
{
    // Red is the default, so an empty name or an empty key shows red with no path.
    bool red = true;
    const QString key = ProfileKey();
    if (txtProfileName->text().isEmpty() || key.isEmpty()) {
        lblProfileLocation->clear();
    } else {
        const QString path = ProgramFile(QStringLiteral("profiles/") + key + QStringLiteral(".ini"));
        lblProfileLocation->setText(QDir::toNativeSeparators(path));
        // A name is free only when neither its profile nor (for Access) its database exists.
        red = QFileInfo::exists(path) || (dbTypeMSAccess->isChecked() && QFileInfo::exists(DatabaseTarget()));
    }
    QPalette palette = txtProfileName->palette();
    // Any other state restores the dialog's own base colour, clearing an earlier red.
    palette.setColor(QPalette::Base, red ? QColor(Qt::red) : this->palette().color(QPalette::Base));
    txtProfileName->setPalette(palette);
}

void TfrmProfileWizard::BrowseExistingDatabase()
{
    // The line edit is read-only, so this dialog is the only way to fill it. A cancelled dialog
    // returns an empty name and leaves the earlier choice in place.
    const QString file = Dialogs().OpenFileName(this, Tr("Use existing database"), ProgramFolder(),
                                                Tr("Access DB") + QStringLiteral(" (*.accdb *.mdb)"));
    if (!file.isEmpty() && QFileInfo::exists(file))
        txtExistingDB->setText(file);
}

// Runs every check before anything is written, and shows no new state until the database exists or
// the server answers. Each failure warns, usually puts focus back on the name, and returns with
// the wizard still open.
void TfrmProfileWizard::Finish()
{
    const QString key = ProfileKey();
    if (key.isEmpty()) {
        ShowWarning(this, Tr("Enter a profile name with at least one letter or digit."));
        txtProfileName->setFocus();
        return;
    }
    // Repeats the check RefreshProfileLocation only shows in red, since the wizard lets Finish be
    // pressed while the name is red.
    const QString path = ProgramFile(QStringLiteral("profiles/") + key + QStringLiteral(".ini"));
    if (QFileInfo::exists(path)) {
        ShowWarning(this, TrFormat("A profile with the file %s exists already. Choose another profile name.",
                                   {QDir::toNativeSeparators(path)}));
        txtProfileName->setFocus();
        return;
    }
    TZEPProfile profile(path);
    profile.Name = txtProfileName->text();

    if (dbTypeMSAccess->isChecked()) {
        const QString target = DatabaseTarget();
        // Never copy over a database: it may hold another installation's data.
        if (QFileInfo::exists(target)) {
            ShowWarning(this, TrFormat("The database file %s exists already and is not replaced. Choose another "
                                       "profile name.",
                                       {QDir::toNativeSeparators(target)}));
            txtProfileName->setFocus();
            return;
        }
        if (dbExisting->isChecked() && txtExistingDB->text().isEmpty()) {
            ShowWarning(this, Tr("Choose the existing database to use."));
            return;
        }
        QString source;
        // Creates the data folder if it is missing, since the copy would otherwise fail on a
        // missing directory.
        QDir().mkpath(QFileInfo(target).absolutePath());
        QString error;
        bool made = false;
        if (dbNew->isChecked()) {
            FActionLog.Log(QStringLiteral("Creating new access database"));
            source = TemplateDatabaseFile();
            // QFile::copy fails when the target exists, which the check above already ruled out.
            // Write permission for the owner is added so the new database can be written.
            made = QFile::copy(source, target)
                && QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
        } else {
            source = txtExistingDB->text();
            FActionLog.Log(QStringLiteral("Copy existing database to new location:"));
            FActionLog.Log(QStringLiteral("Source: ") + source);
            FActionLog.Log(QStringLiteral("Destination: ") + target);
            // The database may be open and writing (its recent work still in the write-ahead log):
            // the online backup copies it as one consistent picture, never half a transaction.
            made = TDatabaseBackup::Copy(source, QString::fromLatin1(TMyMSAccess::DatabasePassword), target, error);
        }
        // A profile whose database was not made is not written: its login could only fail.
        if (!made) {
            if (!error.isEmpty())
                FActionLog.Log(QStringLiteral("Copy failed: ") + error);
            // Removes whatever part of the target was written, so a retry with the same name does
            // not fail the exists check above.
            QFile::remove(target);
            ShowError(this, TrFormat("The database could not be copied from %s to %s.",
                                     {QDir::toNativeSeparators(source), QDir::toNativeSeparators(target)}));
            return;
        }
        profile.DBType = QStringLiteral("access");
        // The database path is stored relative to the program folder, unlike the absolute target
        // used for the copy.
        profile.DBFilename = QStringLiteral("data/") + key + QStringLiteral(".accdb");
    } else {
        profile.DBType = QStringLiteral("mysql");
        profile.DBHost = txtDBHost->text().trimmed();
        profile.DBPort = txtDBPort->value();
        profile.DBUsername = txtDBUser->text();
        profile.DBPassword = txtDBPassword->text();
        profile.DBFilename = txtDBName->text().trimmed();
        // The profile is saved only if this test connection succeeds; the connection is closed
        // again right after.
        std::unique_ptr<TMyDBConnector> test = NewProfileConnector(profile);
        if (!test->Connect()) {
            ShowWarning(this, TrFormat("Could not connect to the database: %s", {test->GetLastError()}));
            return;
        }
        test->Disconnect();
    }

    if (zepconUSB->isChecked()) {
        profile.LinkType = QStringLiteral("usb");
    } else {
        profile.LinkType = QStringLiteral("tcp");
        profile.LinkHost = txtLinkHost->text().trimmed();
        profile.LinkPort = txtLinkPort->value();
        profile.LinkUsername = txtLinkUser->text();
        profile.LinkPassword = txtLinkPassword->text();
    }
    // Only ZEP500 can be checked here, so the 600 branch is taken only if ZEP500 is unchecked.
    profile.Device = zeptype500->isChecked() ? 500 : 600;
    // The profiles folder is created the first time a profile is saved.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!profile.SaveProfile(path, &FActionLog)) {
        ShowError(this, TrFormat("The profile could not be saved to %s.", {QDir::toNativeSeparators(path)}));
        return;
    }
    // Reached only after the database and the profile file are both in place, so an accepted
    // dialog means a usable profile.
    accept();
}
