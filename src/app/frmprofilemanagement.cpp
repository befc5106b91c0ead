/*
 * Builds a profile-management dialog in code: the workstation's loaded profiles are listed on the
 * left, and a panel on the right shows the fields of the selected one. FRows holds pointers into
 * the workstation's profile list in the same order as the tree's rows, so a row index finds its
 * profile; filling and deleting change both together. Saving writes the edited fields into the
 * loaded profile object and then into its file. Deleting removes only the file and the row. Adding
 * runs the profile wizard, and this list is not reloaded afterwards.
 */
#include "frmprofilemanagement.h"

#include "app/frmprofilewizard.h"
#include "workstation/workstation.h"
#include "common/translation.h"
#include "ui/dialogservice.h"
#include "ui/treelist.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Sets the object name and returns the same widget, so creating, naming and assigning fit in one
// expression.
template <class T>
T* Named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

TfrmProfileManagement::TfrmProfileManagement(TWorkstation& workstation, QWidget* parent)
    : QDialog(parent)
    , FWorkstation(workstation)
{
    setObjectName(QStringLiteral("frmProfileManagement"));
    setWindowTitle(Tr("Manage your ZEP Profiles"));
    auto* layout = new QVBoxLayout(this);
    auto* header = new QLabel(Tr("Manage your ZEP Profiles"), this);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    layout->addWidget(header);
    layout->addWidget(new QLabel(Tr("ZEP Profile manages your settings for each location"), this));

    auto* body = new QHBoxLayout;
    layout->addLayout(body, 1);
    // The rows are added in the same order as FRows, which the row-index lookups depend on.
    VSTProfiles = Named(new QTreeWidget(this), "VSTProfiles");
    VSTProfiles->setColumnCount(1);
    VSTProfiles->setHeaderLabels({Tr("Profiles")});
    VSTProfiles->setRootIsDecorated(false);
    VSTProfiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    VSTProfiles->setAccessibleName(Tr("Profiles"));
    VSTProfiles->setMinimumWidth(180);
    body->addWidget(VSTProfiles);
    PopupMenu = Named(new QMenu(this), "PopupMenu");
    mnuDelete = PopupMenu->addAction(Tr("&Delete"));
    mnuDelete->setObjectName(QStringLiteral("mnuDelete"));
    QAction* mnuAdd = PopupMenu->addAction(Tr("&Add profile"));
    mnuAdd->setObjectName(QStringLiteral("mnuAdd"));
    // Delete is enabled only when a row is selected at the moment the menu opens.
    connect(PopupMenu, &QMenu::aboutToShow, this, [this] { mnuDelete->setEnabled(SelectedRow(VSTProfiles) >= 0); });
    connect(mnuDelete, &QAction::triggered, this, &TfrmProfileManagement::mnuDeleteClick);
    connect(mnuAdd, &QAction::triggered, this, &TfrmProfileManagement::mnuAddClick);
    AttachPopupMenu(VSTProfiles, PopupMenu);

    // The detail panel stays hidden until a row is chosen.
    pnlProfile = Named(new QWidget(this), "pnlProfile");
    body->addWidget(pnlProfile, 1);
    auto* detail = new QVBoxLayout(pnlProfile);
    detail->setContentsMargins(0, 0, 0, 0);
    auto* nameForm = new QFormLayout;
    txtProfileName = Named(new QLineEdit(pnlProfile), "txtProfileName");
    txtProfileName->setMaxLength(20);
    auto* nameLabel = new QLabel(Tr("Profile name:"), pnlProfile);
    nameLabel->setBuddy(txtProfileName);
    nameForm->addRow(nameLabel, txtProfileName);
    detail->addLayout(nameForm);

    // The type, link and device choices show the profile's values; they are not edited here.
    auto* database = new QGroupBox(Tr("Database"), pnlProfile);
    auto* dbLayout = new QGridLayout(database);
    dbTypeAccess = Named(new QRadioButton(Tr("Access"), database), "dbTypeAccess");
    txtDBFileName = Named(new QLineEdit(database), "txtDBFileName");
    txtDBFileName->setAccessibleName(Tr("Database file"));
    dbTypeMySQL = Named(new QRadioButton(Tr("MySQL"), database), "dbTypeMySQL");
    dbLayout->addWidget(dbTypeAccess, 0, 0);
    dbLayout->addWidget(txtDBFileName, 0, 1);
    dbLayout->addWidget(dbTypeMySQL, 1, 0);
    detail->addWidget(database);

    auto* zep = new QGroupBox(Tr("ZEP"), pnlProfile);
    auto* zepLayout = new QGridLayout(zep);
    zepLayout->addWidget(new QLabel(Tr("ZEP Connection:"), zep), 0, 0);
    auto* links = new QButtonGroup(zep);
    zepconUSB = Named(new QRadioButton(Tr("USB Connection"), zep), "zepconUSB");
    zepconTCP = Named(new QRadioButton(Tr("TCP/IP Connection"), zep), "zepconTCP");
    links->addButton(zepconUSB);
    links->addButton(zepconTCP);
    zepLayout->addWidget(zepconUSB, 0, 1);
    zepLayout->addWidget(zepconTCP, 0, 2);
    zepLayout->addWidget(new QLabel(Tr("ZEP Device type:"), zep), 1, 0);
    auto* devices = new QButtonGroup(zep);
    zeptype500 = Named(new QRadioButton(Tr("ZEP500"), zep), "zeptype500");
    zeptype600 = Named(new QRadioButton(Tr("ZEP600"), zep), "zeptype600");
    devices->addButton(zeptype500);
    devices->addButton(zeptype600);
    zepLayout->addWidget(zeptype500, 1, 1);
    zepLayout->addWidget(zeptype600, 1, 2);
    detail->addWidget(zep);
    // Save writes none of the type, link or device values back, so disabling these buttons keeps
    // what is shown in step with what is stored.
    for (QRadioButton* fixed : {dbTypeAccess, dbTypeMySQL, zepconUSB, zepconTCP, zeptype500, zeptype600})
        fixed->setEnabled(false);

    auto* options = new QGroupBox(Tr("Application options"), pnlProfile);
    auto* optionsLayout = new QVBoxLayout(options);
    auto* mutationsForm = new QFormLayout;
    updMaxMutations = Named(new QSpinBox(options), "updMaxMutations");
    // Before any profile is chosen, the spin box shows 300. QSpinBox clamps values to its range,
    // so a stored value of 5 shows as 20 and would be saved as 20.
    updMaxMutations->setRange(20, 1000);
    updMaxMutations->setValue(300);
    auto* mutationsLabel = new QLabel(Tr("Maximum mutations:"), options);
    mutationsLabel->setBuddy(updMaxMutations);
    mutationsForm->addRow(mutationsLabel, updMaxMutations);
    optionsLayout->addLayout(mutationsForm);
    chkBroadcastNoAccess = Named(new QCheckBox(Tr("Broadcast NO ACCESS"), options), "chkBroadcastNoAccess");
    chkBroadcastNodeState = Named(new QCheckBox(Tr("Broadcast NODE STATE"), options), "chkBroadcastNodeState");
    chkBroadcastContact = Named(new QCheckBox(Tr("Broadcast NODE CONTACT MESSAGE"), options), "chkBroadcastContact");
    chkBroadcastNodeDoorBell = Named(new QCheckBox(Tr("Broadcast NODE DOOR BELL"), options), "chkBroadcastNodeDoorBell");
    chkBroadcastAccess = Named(new QCheckBox(Tr("BroadcastACCESS MESSAGE"), options), "chkBroadcastAccess");
    for (QCheckBox* box : {chkBroadcastNoAccess, chkBroadcastNodeState, chkBroadcastContact, chkBroadcastNodeDoorBell,
                           chkBroadcastAccess})
        optionsLayout->addWidget(box);
    detail->addWidget(options);
    auto* cmdSaveProfile = Named(new QPushButton(Tr("Save this profile"), pnlProfile), "cmdSaveProfile");
    detail->addWidget(cmdSaveProfile, 0, Qt::AlignRight);
    detail->addStretch();
    connect(cmdSaveProfile, &QPushButton::clicked, this, &TfrmProfileManagement::cmdSaveProfileClick);
    pnlProfile->hide();

    // A change of current row fills the detail panel.
    connect(VSTProfiles, &QTreeWidget::currentItemChanged, this, &TfrmProfileManagement::RowSelected);
    FillList();
    resize(640, 460);
}

TfrmProfileManagement::~TfrmProfileManagement() = default;

// FRows and the tree are rebuilt together. The pointers stay owned by the workstation's profile
// list.
void TfrmProfileManagement::FillList()
{
    FRows.clear();
    VSTProfiles->clear();
    for (const auto& profile : FWorkstation.ProfileList()) {
        FRows.push_back(profile.get());
        VSTProfiles->addTopLevelItem(new QTreeWidgetItem({profile->Name}));
    }
}

// A row of -1, or one past the end of FRows, gives nullptr, and callers then do nothing.
TZEPProfile* TfrmProfileManagement::SelectedProfile() const
{
    const int row = SelectedRow(VSTProfiles);
    return row >= 0 && row < int(FRows.size()) ? FRows[size_t(row)] : nullptr;
}

void TfrmProfileManagement::RowSelected()
{
    // Uses the current item rather than the selection. Without a valid current row the panel keeps
    // whatever it showed.
    const int row = VSTProfiles->currentItem() ? VSTProfiles->indexOfTopLevelItem(VSTProfiles->currentItem()) : -1;
    if (row < 0 || row >= int(FRows.size()))
        return;
    const TZEPProfile& p = *FRows[size_t(row)];
    // The choice of radio button falls back to the first option. DBType "mysql" shows MySQL and
    // anything else Access; LinkType "tcp" shows TCP and anything else USB; Device 600 shows
    // ZEP600 and any other number ZEP500.
    pnlProfile->show();
    txtProfileName->setText(p.Name);
    txtDBFileName->setText(p.DBFilename);
    updMaxMutations->setValue(p.MaxMutations); // kept within 20 to 1000
    chkBroadcastNoAccess->setChecked(p.BroadcastNoAccess);
    chkBroadcastNodeState->setChecked(p.BroadcastNodeState);
    chkBroadcastContact->setChecked(p.BroadcastNodeContact);
    chkBroadcastNodeDoorBell->setChecked(p.BroadcastNodeDoorbell);
    chkBroadcastAccess->setChecked(p.BroadcastAccess);
    (p.DBType == QLatin1String("mysql") ? dbTypeMySQL : dbTypeAccess)->setChecked(true);
    (p.LinkType == QLatin1String("tcp") ? zepconTCP : zepconUSB)->setChecked(true);
    (p.Device == 600 ? zeptype600 : zeptype500)->setChecked(true);
}

void TfrmProfileManagement::cmdSaveProfileClick()
{
    TZEPProfile* p = SelectedProfile();
    if (!p)
        return;
    // A profile without a name is not loaded again: it would vanish at the next start.
    if (txtProfileName->text().trimmed().isEmpty()) {
        ShowWarning(this, Tr("A profile needs a name."));
        txtProfileName->setFocus();
        return;
    }
    // The fields are written into the loaded object first. When the file cannot be written, the
    // object keeps the new values and the file the old ones.
    p->Name = txtProfileName->text();
    p->DBFilename = txtDBFileName->text();
    p->MaxMutations = updMaxMutations->value();
    p->BroadcastNoAccess = chkBroadcastNoAccess->isChecked();
    p->BroadcastNodeState = chkBroadcastNodeState->isChecked();
    p->BroadcastNodeContact = chkBroadcastContact->isChecked();
    p->BroadcastNodeDoorbell = chkBroadcastNodeDoorBell->isChecked();
    p->BroadcastAccess = chkBroadcastAccess->isChecked();
    if (!p->SaveProfile(p->FilePath, &FWorkstation.ActionLog())) {
        ShowError(this, TrFormat("The profile could not be saved to %s.", {QDir::toNativeSeparators(p->FilePath)}));
        return;
    }
    // The row's text changes only after the file was written.
    if (QTreeWidgetItem* item = VSTProfiles->currentItem())
        item->setText(0, p->Name);
    ShowInformation(this, Tr("Profile saved!"));
}

void TfrmProfileManagement::mnuDeleteClick()
{
    // The row and the profile come from the same selection, so the index erased below is the
    // profile's own row.
    const int row = SelectedRow(VSTProfiles);
    TZEPProfile* p = SelectedProfile();
    if (!p)
        return;
    // The pointers are compared, so only the very object in use is refused.
    if (p == FWorkstation.ActiveProfile()) {
        ShowWarning(this, Tr("The profile in use cannot be deleted."));
        return;
    }
    if (!AskYesNo(this, TrFormat("Delete the profile %s? Its database file is kept.", {p->Name})))
        return;
    // The file is removed first; if that fails, the list and the rows stay as they were.
    if (!QFile::remove(p->FilePath)) {
        ShowError(this, TrFormat("The profile file %s could not be deleted.", {QDir::toNativeSeparators(p->FilePath)}));
        return;
    }
    FWorkstation.ActionLog().Log(QStringLiteral("Deleted the profile file ") + p->FilePath);
    // The object stays in the workstation's list until the next load; only the row goes.
    FRows.erase(FRows.begin() + row);
    delete VSTProfiles->takeTopLevelItem(row);
    // The panel is hidden when no rows remain or no row is selected any more.
    if (VSTProfiles->topLevelItemCount() == 0 || SelectedRow(VSTProfiles) < 0)
        pnlProfile->hide();
}

void TfrmProfileManagement::mnuAddClick()
{
    // Whatever the wizard creates is not added to FRows or to the tree here.
    TfrmProfileWizard wizard(FWorkstation.ActionLog(), this);
    if (Dialogs().Exec(wizard) == QDialog::Accepted)
        ShowInformation(this, Tr("The new profile will be visible after restarting the application"));
}
