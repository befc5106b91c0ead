#include "frmmaps.h"

#include "balloon.h"

#include "workstation/workstation.h"
#include "common/programfolder.h"
#include "common/translation.h"
#include "common/zepactionlog.h"
#include "db/mydbconnector.h"
#include "link/zepnode.h"
#include "ui/dialogservice.h"
#include "ui/viewhost.h"
#include "ui/viewmessageevent.h"
#include "views/cardholders/cardholderviews.h"
#include "views/nodes/nodeviews.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QMdiSubWindow>
#include <QMenu>
#include <QVBoxLayout>

namespace {
const QString FormName = QStringLiteral("frmMaps");
}

TfrmMaps::TfrmMaps(TWorkstation& workstation, TViewHost& host, QWidget* parent)
    : QWidget(parent)
    , FWorkstation(workstation)
    , FHost(host)
    , FMessages(this)
    , FPainter(new TCustomImagePainter(FNodes, this))
    , FPopup(new QMenu(this))
{
    setObjectName(QStringLiteral("frmMaps"));
    setWindowTitle(Tr("Map"));
    FPainter->setObjectName(QStringLiteral("imgMap"));
    FPainter->setAccessibleName(Tr("Map"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(FPainter);

    FPopup->setObjectName(QStringLiteral("PopupMenu"));
    auto item = [this](const char* name, const QString& text) {
        QAction* action = FPopup->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    mnuPlaceNode = item("mnuPlaceNode", Tr("&Insert node here"));
    mnuOpenDoor = item("mnuOpenDoor", Tr("&Open now"));
    mnuContOpen = item("mnuContOpen", Tr("Continuous open"));
    mnuContClosed = item("mnuContClosed", Tr("Continuous reset"));
    N1 = FPopup->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    mnuDelete = item("mnuDelete", Tr("&Delete node from map"));
    mnuNodeProps = item("mnuNodeProps", Tr("&Node properties"));

    connect(FPainter, &TCustomImagePainter::MousePressed, this, &TfrmMaps::MousePressed);
    connect(FPainter, &TCustomImagePainter::MouseReleased, this, [this](const QPoint& p, Qt::MouseButton) { MouseReleased(p); });
    connect(FPainter, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        FPopup->popup(FPainter->mapToGlobal(pos));
    });
    connect(FPopup, &QMenu::aboutToShow, this, &TfrmMaps::PreparePopup);
    connect(mnuPlaceNode, &QAction::triggered, this, &TfrmMaps::mnuPlaceNodeClick);
    connect(mnuOpenDoor, &QAction::triggered, this, [this] { SendToContextNode(&SendOpenNode); });
    connect(mnuContOpen, &QAction::triggered, this, [this] { SendToContextNode(&SendContinuousOpen); });
    connect(mnuContClosed, &QAction::triggered, this, [this] { SendToContextNode(&SendContinuousReset); });
    connect(mnuDelete, &QAction::triggered, this, &TfrmMaps::mnuDeleteClick);
    connect(mnuNodeProps, &QAction::triggered, this, &TfrmMaps::mnuNodePropsClick);

    FWorkstation.ActionLog().Log(QStringLiteral("Maps form loaded"));
}

TfrmMaps::~TfrmMaps() = default;

void TfrmMaps::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    RestoreViewPlacementOnce(this, FormName);
}

void TfrmMaps::closeEvent(QCloseEvent* event)
{
    FNodes.clear();
    SaveViewPlacement(this, FormName);
    event->accept();
}

bool TfrmMaps::OpenMap(int mapId)
{
    FNodes.clear();
    FDragNode.clear();
    FContextNode.clear();
    FMapID = mapId;
    TMyDBConnector* db = FWorkstation.DBConnector();
    if (!db)
        return true;
    std::unique_ptr<TMyQuery> query;
    if (!db->Query(QStringLiteral("SELECT MapName, MapImage FROM Maps WHERE MapID = %1").arg(mapId), query)
        || query->RecordCount() != 1) {
        db->FreeQuery(query);
        FPainter->update();
        return true;
    }
    setWindowTitle(TrFormat("Map: %s", {query->FieldAsString(QStringLiteral("MapName"))}));
    const QString path = ProgramFile(QStringLiteral("maps/") + query->FieldAsString(QStringLiteral("MapImage")));
    db->FreeQuery(query);
    if (!QFileInfo(path).isFile()) {
        ShowWarning(FHost.DialogParent(), TrFormat("Image not found (%s)", {path}));
        CloseView();
        return false;
    }
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QImage picture = reader.read();
    if (picture.isNull()) {
        ShowWarning(FHost.DialogParent(), TrFormat("Image cannot be read (%s)", {path}));
        CloseView();
        return false;
    }
    FPainter->SetPicture(picture);
    if (db->Query(QStringLiteral("SELECT NodeNumber, XPos, YPos FROM MapNodes WHERE MapID = %1").arg(mapId), query)) {
        for (query->First(); !query->Eof(); query->Next()) {
            TMapNode node;
            node.NodeNumber = query->FieldAsString(QStringLiteral("NodeNumber"));
            node.X = query->FieldAsInteger(QStringLiteral("XPos"));
            node.Y = query->FieldAsInteger(QStringLiteral("YPos"));
            FNodes << node;
        }
    }
    db->FreeQuery(query);
    FPainter->update();
    return true;
}

void TfrmMaps::CloseView()
{
    // Inside its child window the window goes (freed when closed); a view not yet shown is freed
    // by whoever opened it.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
}

int TfrmMaps::IndexOf(const QString& nodeNumber) const
{
    for (int i = 0; i < FNodes.size(); ++i)
        if (FNodes[i].NodeNumber == nodeNumber)
            return i;
    return -1;
}

void TfrmMaps::MousePressed(const QPoint& point, Qt::MouseButton button)
{
    FDragNode.clear();
    FContextNode.clear();
    FPressed = point;
    const int hit = HitMapNode(FNodes, point);
    if (hit < 0)
        return;
    if (button == Qt::LeftButton)
        FDragNode = FNodes[hit].NodeNumber;
    else if (button == Qt::RightButton)
        FContextNode = FNodes[hit].NodeNumber;
}

void TfrmMaps::MouseReleased(const QPoint& point)
{
    const int index = IndexOf(FDragNode);
    FDragNode.clear();
    if (index < 0)
        return;
    const TMapNode& node = FNodes[index];
    if (qAbs(point.x() - node.X) <= node.Radius && qAbs(point.y() - node.Y) <= node.Radius)
        return;
    if (AskYesNo(FHost.DialogParent(), Tr("Are you sure you want to move this node?")))
        MoveNode(index, point);
}

void TfrmMaps::MoveNode(int index, const QPoint& point)
{
    TMyDBConnector* db = FWorkstation.DBConnector();
    if (!db)
        return;
    // A statement that fails leaves the circle where it was.
    if (!db->ExecuteAny(QStringLiteral("UPDATE MapNodes SET XPos = %1, YPos = %2 WHERE (MapID = %3) AND (NodeNumber = %4)")
                            .arg(point.x())
                            .arg(point.y())
                            .arg(FMapID)
                            .arg(db->Quote(FNodes[index].NodeNumber))))
        return;
    FNodes[index].X = point.x();
    FNodes[index].Y = point.y();
    FPainter->update();
}

void TfrmMaps::PreparePopup()
{
    for (QAction* action : FPopup->actions())
        action->setVisible(false);
    const bool onNode = IndexOf(FContextNode) >= 0;
    mnuPlaceNode->setVisible(!onNode);
    for (QAction* action : {mnuOpenDoor, mnuNodeProps, mnuContOpen, mnuContClosed, N1, mnuDelete})
        action->setVisible(onNode);
}

void TfrmMaps::mnuPlaceNodeClick()
{
    const QString number = Dialogs()
                               .InputBox(FHost.DialogParent(), Tr("Insert node number"), Tr("Insert node number"), QString())
                               .value_or(QString());
    if (number.size() != 4) {
        ShowWarning(FHost.DialogParent(), Tr("This is not a valid node number"));
        return;
    }
    TMyDBConnector* db = FWorkstation.DBConnector();
    if (!db)
        return;
    std::unique_ptr<TMyQuery> query;
    const bool ok = db->Query(
        QStringLiteral("SELECT NodeNumber FROM Node WHERE (NodeNumber = %1) AND (Not Deleted)").arg(db->Quote(number)), query);
    const int count = ok ? query->RecordCount() : 0;
    db->FreeQuery(query);
    if (!ok)
        return;
    if (count != 1) {
        ShowWarning(FHost.DialogParent(), Tr("Node not found"));
        return;
    }
    if (const int index = IndexOf(number); index >= 0) {
        if (Dialogs().Message(FHost.DialogParent(), TMessageKind::Information,
                              Tr("This node is already on this map. Do you want to move it to this position?"),
                              TButtons::YesNo)
            == TAnswer::Yes)
            MoveNode(index, FPressed);
        return;
    }
    if (db->ExecuteAny(QStringLiteral("INSERT INTO MapNodes (MapID, NodeNumber, XPos, YPos) VALUES(%1, %2, %3, %4)")
                           .arg(FMapID)
                           .arg(db->Quote(number))
                           .arg(FPressed.x())
                           .arg(FPressed.y())))
        OpenMap(FMapID);
}

void TfrmMaps::SendToContextNode(bool (*command)(TZEPConnector*, const TZEPNode&, TOperatorMessages*))
{
    const QString number = FContextNode;
    FContextNode.clear();
    if (const TZEPNode* node = FindNode(FWorkstation.NodeList(), number))
        command(FWorkstation.Link(), *node, &FMessages);
}

void TfrmMaps::mnuNodePropsClick()
{
    const QString number = FContextNode;
    FContextNode.clear();
    if (!number.isEmpty())
        OpenNodeView(FWorkstation, FHost, number);
}

void TfrmMaps::mnuDeleteClick()
{
    const QString number = FContextNode;
    FContextNode.clear();
    TMyDBConnector* db = FWorkstation.DBConnector();
    if (number.isEmpty() || !db)
        return;
    if (db->ExecuteAny(DeleteFrom(db, QStringLiteral("MapNodes"))
                       + QStringLiteral(" WHERE (MapID = %1) AND (NodeNumber = %2)").arg(FMapID).arg(db->Quote(number))))
        OpenMap(FMapID);
}

bool TfrmMaps::event(QEvent* event)
{
    if (TViewMessageEvent::Is(event)) {
        HandleMessage(*static_cast<TViewMessageEvent*>(event));
        return true;
    }
    return QWidget::event(event);
}

void TfrmMaps::HandleMessage(const TViewMessageEvent& message)
{
    const TViewMessageData& data = message.Data;
    if (!data.Node)
        return;
    const int index = IndexOf(data.Node->NodeNumber);
    if (index < 0)
        return;
    switch (data.Id) {
    case TViewMessage::NodeState:
        FNodes[index].State = MapNodeState(data.Node->StatusFlags);
        FPainter->update();
        break;
    case TViewMessage::DoorContact:
        ShowBalloon(index, 20, int(TBalloonIcon::Warning), Tr("Door contact alert!"), Tr("Door contact alert!"));
        break;
    case TViewMessage::Doorbell:
        ShowBalloon(index, 30, int(TBalloonIcon::Info), Tr("Somebody at the door"), Tr("Somebody at the door"));
        break;
    case TViewMessage::RefusedAccess:
        if (data.Row)
            ShowBalloon(index, 10, int(TBalloonIcon::Error),
                        TrFormat("No access:\r\n\r\n%s", {FWorkstation.TextTables().MutationReasonText(data.Row->MutReason)}),
                        Tr("No access"));
        break;
    case TViewMessage::GrantedAccess:
        if (data.Row)
            ShowBalloon(index, 10, int(TBalloonIcon::Info), TrFormat("Access granted:\r\n\r\n%s", {data.Row->CardHolder}),
                        Tr("Access granted"));
        break;
    default:
        break;
    }
}

void TfrmMaps::ShowBalloon(int index, int seconds, int icon, const QString& text, const QString& title)
{
    const TMapNode& node = FNodes[index];
    TBalloon::Show(FPainter->mapToGlobal(QPoint(node.X, node.Y)), 2, seconds, TBalloonIcon(icon), text, title);
}

TfrmMaps* OpenMapView(TWorkstation& workstation, TViewHost& host, int mapId)
{
    auto* view = new TfrmMaps(workstation, host);
    if (!view->OpenMap(mapId)) {
        delete view;
        return nullptr;
    }
    host.AddChildView(view);
    return view;
}
