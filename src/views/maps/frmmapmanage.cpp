#include "frmmapmanage.h"

#include "workstation/workstation.h"
#include "common/programfolder.h"
#include "common/translation.h"
#include "db/mydbconnector.h"
#include "ui/dialogservice.h"
#include "ui/treelist.h"
#include "views/cardholders/cardholderviews.h"

#include <QBuffer>
#include <QDir>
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
#include <QSaveFile>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
QString MapsFile(const QString& name)
{
    return ProgramFile(QStringLiteral("maps/") + name);
}
} // namespace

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
    connect(PopupMenu, &QMenu::aboutToShow, this, [this] { mnuDelete->setEnabled(SelectedRow() >= 0); });
    AttachPopupMenu(VSTMaps, PopupMenu);

    pnlMap->setObjectName(QStringLiteral("pnlMap"));
    txtMapName->setObjectName(QStringLiteral("txtMapName"));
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
    pnlMap->hide();
    {
        const QSignalBlocker quiet(VSTMaps);
        VSTMaps->clear();
    }
    FMaps.clear();
    TMyDBConnector* db = FWorkstation.DBConnector();
    if (!db)
        return;
    std::unique_ptr<TMyQuery> query;
    if (db->Query(QStringLiteral("SELECT MapID, MapName, MapImage FROM Maps ORDER BY MapName ASC"), query))
        for (query->First(); !query->Eof(); query->Next()) {
            TRoadMap map;
            map.MapID = query->FieldAsInteger(QStringLiteral("MapID"));
            map.MapName = query->FieldAsString(QStringLiteral("MapName"));
            map.MapImage = query->FieldAsString(QStringLiteral("MapImage"));
            FMaps << map;
            VSTMaps->addTopLevelItem(new QTreeWidgetItem(QStringList{map.MapName}));
        }
    db->FreeQuery(query);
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
    const TRoadMap& map = FMaps[row];
    pnlMap->show();
    txtMapName->setText(map.MapName);
    txtMapImageFileName->setText(map.MapImage);
    FContents.clear();
    // A new map has no picture yet: nothing to show and nothing to complain about.
    if (!map.MapImage.isEmpty()) {
        QFile file(MapsFile(map.MapImage));
        if (file.open(QIODevice::ReadOnly))
            FContents = file.readAll();
        else
            ShowError(this, TrFormat("Image not found (%s)", {file.fileName()}));
    }
    ShowPicture(FContents);
}

void TfrmMapManage::ShowPicture(const QByteArray& contents)
{
    FImage = QImage();
    imgMap->clear();
    if (contents.isEmpty())
        return;
    QBuffer buffer;
    buffer.setData(contents);
    QImageReader reader(&buffer);
    FImage = reader.read();
    if (FImage.isNull()) {
        ShowError(this, TrFormat("Image cannot be read (%s)", {reader.errorString()}));
        return;
    }
    imgMap->setPixmap(QPixmap::fromImage(FImage).scaled(imgMap->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

bool TfrmMapManage::eventFilter(QObject* watched, QEvent* event)
{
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
    txtMapImageFileName->setText(QFileInfo(path).fileName());
}

void TfrmMapManage::cmdSaveMapClick()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    TRoadMap& map = FMaps[row];
    const QString image = txtMapImageFileName->text();
    if (image != map.MapImage) {
        // Only a plain file name: the picture goes into maps/ and nowhere else.
        if (image.isEmpty() || image.contains(QLatin1Char('/')) || image.contains(QLatin1Char('\\')) || image == QLatin1String("..")
            || image == QLatin1String(".")) {
            ShowWarning(this, Tr("This is not a valid file name"));
            return;
        }
        // The file as chosen, so it keeps its own format whatever the name's extension.
        QSaveFile file(MapsFile(image));
        if (!file.open(QIODevice::WriteOnly) || file.write(FContents) != FContents.size() || !file.commit()) {
            ShowError(this, file.errorString());
            return;
        }
        map.MapImage = image;
    }
    map.MapName = txtMapName->text();
    if (TMyDBConnector* db = FWorkstation.DBConnector())
        db->ExecuteAny(QStringLiteral("UPDATE Maps SET MapName = %1, MapImage = %2 WHERE MapID = %3")
                           .arg(db->Quote(map.MapName), db->Quote(map.MapImage))
                           .arg(map.MapID));
    VSTMaps->topLevelItem(row)->setText(0, map.MapName);
    ShowInformation(this, Tr("Map saved!"));
}

void TfrmMapManage::mnuAddClick()
{
    TMyDBConnector* db = FWorkstation.DBConnector();
    if (db && db->ExecuteAny(QStringLiteral("INSERT INTO Maps (MapName, MapImage) VALUES(\"New map\", \"\")")))
        LoadMaps();
}

void TfrmMapManage::mnuDeleteClick()
{
    const int row = SelectedRow();
    TMyDBConnector* db = FWorkstation.DBConnector();
    if (row < 0 || !db)
        return;
    if (!AskYesNo(this, Tr("Are you sure you want to delete this map?")))
        return;
    pnlMap->hide();
    const int mapId = FMaps[row].MapID;
    // The picture stays in maps/: another map may use it.
    db->ExecuteAny(DeleteFrom(db, QStringLiteral("MapNodes")) + QStringLiteral(" WHERE MapID = %1").arg(mapId));
    db->ExecuteAny(DeleteFrom(db, QStringLiteral("Maps")) + QStringLiteral(" WHERE MapID = %1").arg(mapId));
    LoadMaps();
}
