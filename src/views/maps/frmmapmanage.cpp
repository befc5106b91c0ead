/*
 * A dialog that lists the store's maps on the left and edits the selected one on the right. FMaps
 * is filled in the same order as the tree, so a tree row number indexes FMaps; LoadMaps rebuilds
 * both together after adding or deleting. Selecting a map reads its picture file into FContents,
 * and choosing a new picture replaces FContents. Saving sends those bytes to the store only when
 * the file name changed. FImage holds the decoded picture, or a null image.
 */
#include "frmmapmanage.h"

#include "workstation/workstation.h"
#include "common/translation.h"
#include "store/sitestore.h"
#include "ui/dialogservice.h"
#include "ui/treelist.h"
#include "views/cardholders/cardholderviews.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

TfrmMapManage::TfrmMapManage(TWorkstation& workstation, QWidget* parent)
    : QDialog(parent)
    , FWorkstation(workstation)
    , VSTMaps(new QTreeWidget(this))
    , PopupMenu(new QMenu(this))
    , pnlMap(new QWidget(this))
    , txtMapName(new QLineEdit(pnlMap))
    , Label2(new QLabel(pnlMap))
    , imgMap(new QLabel(pnlMap))
    , txtMapImageFileName(new QLineEdit(pnlMap))
    , cmdSaveMap(new QPushButton(pnlMap))
    , cmdClose(new QPushButton(this))
{
    setObjectName(QStringLiteral("frmMapManage"));
    setWindowTitle(Tr("Manage maps"));
    resize(620, 440);
    auto* header = new QLabel(Tr("Manage maps"), this);
    header->setObjectName(QStringLiteral("lblHeader"));
    SetHeaderFont(header);
    auto* subtitle = new QLabel(Tr("With maps you can visualize your node network and control them"), this);
    subtitle->setObjectName(QStringLiteral("lblSubTitle"));

    VSTMaps->setObjectName(QStringLiteral("VSTMaps"));
    VSTMaps->setHeaderLabels({Tr("Maps")});
    VSTMaps->setAccessibleName(Tr("Maps"));
    VSTMaps->setRootIsDecorated(false);
    VSTMaps->setMaximumWidth(200);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    mnuDelete = PopupMenu->addAction(Tr("&Delete"));
    mnuDelete->setObjectName(QStringLiteral("mnuDelete"));
    mnuAdd = PopupMenu->addAction(Tr("&Add map"));
    mnuAdd->setObjectName(QStringLiteral("mnuAdd"));
    // Delete is enabled only when a map is selected as the menu opens. Add is always available.
    connect(PopupMenu, &QMenu::aboutToShow, this, [this] { mnuDelete->setEnabled(SelectedRow() >= 0); });
    AttachPopupMenu(VSTMaps, PopupMenu);

    pnlMap->setObjectName(QStringLiteral("pnlMap"));
    txtMapName->setObjectName(QStringLiteral("txtMapName"));
    // Both the map name and the file name are limited to 20 characters; setText on the file name
    // field cuts longer names to that length.
    txtMapName->setMaxLength(20);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setText(Tr("Image file (click to load a new file)"));
    Label2->setCursor(Qt::PointingHandCursor);
    imgMap->setObjectName(QStringLiteral("imgMap"));
    imgMap->setAccessibleName(Label2->text());
    imgMap->setMinimumSize(320, 200);
    imgMap->setAlignment(Qt::AlignCenter);
    imgMap->setFrameShape(QFrame::StyledPanel);
    imgMap->setCursor(Qt::PointingHandCursor);
    txtMapImageFileName->setObjectName(QStringLiteral("txtMapImageFileName"));
    txtMapImageFileName->setMaxLength(20);
    cmdSaveMap->setObjectName(QStringLiteral("cmdSaveMap"));
    cmdSaveMap->setText(Tr("Save this map"));
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setText(Tr("Close"));
    // Releases on the picture or its caption are caught in eventFilter, which opens the picture
    // chooser.
    Label2->installEventFilter(this);
    imgMap->installEventFilter(this);

    auto* form = new QFormLayout(pnlMap);
    auto* nameLabel = new QLabel(Tr("Map name:"), pnlMap);
    nameLabel->setBuddy(txtMapName);
    form->addRow(nameLabel, txtMapName);
    form->addRow(Label2);
    form->addRow(imgMap);
    auto* fileLabel = new QLabel(Tr("Save as in maps directory:"), pnlMap);
    fileLabel->setBuddy(txtMapImageFileName);
    form->addRow(fileLabel, txtMapImageFileName);
    form->addRow(cmdSaveMap);

    auto* body = new QHBoxLayout;
    body->addWidget(VSTMaps);
    body->addWidget(pnlMap, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addWidget(subtitle);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);

    connect(VSTMaps, &QTreeWidget::itemSelectionChanged, this, &TfrmMapManage::SelectionChanged);
    connect(mnuAdd, &QAction::triggered, this, &TfrmMapManage::mnuAddClick);
    connect(mnuDelete, &QAction::triggered, this, &TfrmMapManage::mnuDeleteClick);
    connect(cmdSaveMap, &QPushButton::clicked, this, &TfrmMapManage::cmdSaveMapClick);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);

    LoadMaps();
}

TfrmMapManage::~TfrmMapManage() = default;

void TfrmMapManage::LoadMaps()
{
    // The panel stays hidden until a row of the rebuilt list is selected.
    pnlMap->hide();
    {
        // The blocker covers only the clearing, so SelectionChanged does not run while the list is
        // emptied. The rows added below signal normally.
        const QSignalBlocker quiet(VSTMaps);
        VSTMaps->clear();
    }
    // Rows are added in FMaps order, which keeps tree row n matched to FMaps[n].
    FMaps = FWorkstation.Store().Maps().List();
    for (const TRoadMap& map : std::as_const(FMaps))
        VSTMaps->addTopLevelItem(new QTreeWidgetItem(QStringList{map.MapName}));
}

int TfrmMapManage::SelectedRow() const
{
    return ::SelectedRow(VSTMaps);
}

void TfrmMapManage::SelectRow(int row)
{
    VSTMaps->setCurrentItem(row >= 0 ? VSTMaps->topLevelItem(row) : nullptr);
    if (row < 0)
        VSTMaps->clearSelection();
}

void TfrmMapManage::SelectionChanged()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    // The panel is filled only for a selected row, so FMaps[row] is within range here.
    const TRoadMap& map = FMaps[row];
    pnlMap->show();
    txtMapName->setText(map.MapName);
    txtMapImageFileName->setText(map.MapImage);
    // FContents is cleared first so that a failed read leaves no bytes from the previously
    // selected map.
    FContents.clear();
    // A new map has no picture yet: nothing to show and nothing to complain about.
    if (!map.MapImage.isEmpty()) {
        QFile file(TMapStore::PictureFile(map.MapImage));
        if (file.open(QIODevice::ReadOnly))
            FContents = file.readAll();
        else
            ShowError(this, TrFormat("Image not found (%s)", {file.fileName()}));
    }
    // Empty contents just clear the picture.
    ShowPicture(FContents);
}

void TfrmMapManage::ShowPicture(const QByteArray& contents)
{
    // Resetting first means that a decode failure leaves FImage null and no old picture on screen.
    FImage = QImage();
    imgMap->clear();
    if (contents.isEmpty())
        return;
    // The picture is decoded from the bytes in memory, the same bytes a save would write.
    // QImageReader works out the format from the content.
    QBuffer buffer;
    buffer.setData(contents);
    QImageReader reader(&buffer);
    FImage = reader.read();
    if (FImage.isNull()) {
        ShowError(this, TrFormat("Image cannot be read (%s)", {reader.errorString()}));
        return;
    }
    // The picture is scaled once, to the label's size at this moment, keeping its aspect ratio.
    imgMap->setPixmap(QPixmap::fromImage(FImage).scaled(imgMap->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

bool TfrmMapManage::eventFilter(QObject* watched, QEvent* event)
{
    // The handler reacts to the release of a button, and returning true consumes that event.
    if ((watched == imgMap || watched == Label2) && event->type() == QEvent::MouseButtonRelease) {
        ChoosePicture();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmMapManage::ChoosePicture()
{
    const QString path = Dialogs().OpenFileName(this, Tr("Choose a picture"), QString(),
                                                Tr("Pictures (*.png *.jpg *.jpeg *.bmp *.gif);;All files (*)"));
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowError(this, file.errorString());
        return;
    }
    FContents = file.readAll();
    ShowPicture(FContents);
    // The chosen file's name becomes the save name, so saving writes the new bytes whenever that
    // name differs from the stored one.
    txtMapImageFileName->setText(QFileInfo(path).fileName());
}

void TfrmMapManage::cmdSaveMapClick()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    // Editing a copy keeps FMaps[row] as stored until the save succeeds, and gives the old image
    // name to compare against.
    TRoadMap map = FMaps[row];
    map.MapName = txtMapName->text();
    map.MapImage = txtMapImageFileName->text();
    // The file as chosen, so it keeps its own format whatever the name's extension; written only
    // under a new name.
    const std::optional<QByteArray> picture =
        map.MapImage != FMaps[row].MapImage ? std::optional<QByteArray>(FContents) : std::nullopt;
    const TStoreResult result = FWorkstation.Store().Maps().Save(map, picture);
    // A refusal is shown as a warning and any other failure as an error. In both cases FMaps and
    // the list stay unchanged.
    if (result.IsRefusal()) {
        ShowWarning(this, result.Reason());
        return;
    }
    if (!result) {
        ShowError(this, TrFormat("The map could not be saved: %s", {result.Reason()}));
        return;
    }
    // On success, the cached row and its list text are updated in place without a reload, so the
    // selection stays.
    FMaps[row] = map;
    VSTMaps->topLevelItem(row)->setText(0, map.MapName);
    ShowInformation(this, Tr("Map saved!"));
}

void TfrmMapManage::mnuAddClick()
{
    // The new map appears only after LoadMaps, which leaves no row selected.
    const TStoreResult result = FWorkstation.Store().Maps().Add();
    if (!result) {
        ShowError(this, result.Reason());
        return;
    }
    LoadMaps();
}

void TfrmMapManage::mnuDeleteClick()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    if (!AskYesNo(this, Tr("Are you sure you want to delete this map?")))
        return;
    // The panel is hidden before the removal because the row it shows is about to disappear.
    pnlMap->hide();
    // The picture stays in maps/: another map may use it.
    const TStoreResult result = FWorkstation.Store().Maps().Remove(FMaps[row].MapID);
    if (!result)
        ShowError(this, result.Reason());
    // The list is reloaded even after a failure so that it matches what the store now holds.
    LoadMaps();
}
