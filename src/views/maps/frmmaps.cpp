/*
 * Shows one map and its nodes. OpenMap reads the picture and the placements from the map store
 * into FNodes, and the painter keeps only a reference to that vector, so it draws whatever FNodes
 * holds each time it repaints. Presses from the painter record a drag node or a context node by
 * hit test; a release away from the drag node asks and then moves it, and the popup menu acts on
 * the context node. Placing or removing a node reloads the whole map through OpenMap, and view
 * messages recolour a node or show a balloon. FDragNode and FContextNode hold node numbers, not
 * indexes, and IndexOf looks them up again on each use, so after FNodes changes a lookup gives -1
 * instead of the wrong row.
 */
#include "frmmaps.h"

#include "balloon.h"

#include "workstation/workstation.h"
#include "common/translation.h"
#include "common/zepactionlog.h"
#include "link/zepnode.h"
#include "store/sitestore.h"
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

// The painter is given FNodes by reference. It sees every change to the list but repaints only
// when update() is called, so each change below ends with FPainter->update().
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
    // SetPicture fixes the painter to the picture's size, and this constraint makes the window
    // follow that size.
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
    // The button is dropped here because MouseReleased only acts on FDragNode, which only a left
    // press sets.
    connect(FPainter, &TCustomImagePainter::MouseReleased, this, [this](const QPoint& p, Qt::MouseButton) { MouseReleased(p); });
    connect(FPainter, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        FPopup->popup(FPainter->mapToGlobal(pos));
    });
    // PreparePopup runs just before the menu opens and decides which items show from FContextNode.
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

// Starts from an empty view, so nodes, drag state and context state from an earlier map or load
// never carry over.
bool TfrmMaps::OpenMap(int mapId)
{
    FNodes.clear();
    FDragNode.clear();
    FContextNode.clear();
    FMapID = mapId;
    TMapStore& maps = FWorkstation.Store().Maps();
    TRoadMap map;
    // A map id the store cannot find leaves the node list empty and repaints, and the result is
    // still true; the title and any earlier picture stay as they were.
    if (!maps.Find(mapId, map)) {
        FPainter->update();
        return true;
    }
    setWindowTitle(TrFormat("Map: %s", {map.MapName}));
    const QString path = TMapStore::PictureFile(map.MapImage);
    // After a failed picture load the view closes itself. OpenMapView deletes a view that is not
    // yet hosted, and a view already in its child window is closed by CloseView.
    if (!QFileInfo(path).isFile()) {
        ShowWarning(FHost.DialogParent(), TrFormat("Image not found (%s)", {path}));
        CloseView();
        return false;
    }
    QImageReader reader(path);
    // The image format comes from the file's content, so a picture whose suffix does not match its
    // format can still be read.
    reader.setDecideFormatFromContent(true);
    const QImage picture = reader.read();
    if (picture.isNull()) {
        ShowWarning(FHost.DialogParent(), TrFormat("Image cannot be read (%s)", {path}));
        CloseView();
        return false;
    }
    FPainter->SetPicture(picture);
    QVector<TMapPlacement> placements;
    maps.Placements(mapId, placements);
    // Each placement becomes a node with State 0 and the default radius of 10. Colours come only
    // later, from NodeState messages.
    for (const TMapPlacement& placement : std::as_const(placements)) {
        TMapNode node;
        node.NodeNumber = placement.NodeNumber;
        node.X = placement.Point.x();
        node.Y = placement.Point.y();
        FNodes << node;
    }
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

// Linear search by node number. An empty FDragNode or FContextNode finds no node unless some node
// has an empty number.
int TfrmMaps::IndexOf(const QString& nodeNumber) const
{
    for (int i = 0; i < FNodes.size(); ++i)
        if (FNodes[i].NodeNumber == nodeNumber)
            return i;
    return -1;
}

// Every press clears both the drag node and the context node, so a press that misses all nodes, or
// a middle-button press, leaves neither set. FPressed is kept even on a miss because a later
// "Insert node here" places the node there.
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

// The drag node is cleared at once, so each press allows at most one move.
void TfrmMaps::MouseReleased(const QPoint& point)
{
    const int index = IndexOf(FDragNode);
    FDragNode.clear();
    if (index < 0)
        return;
    const TMapNode& node = FNodes[index];
    // A release inside the node's own square is not a move. With a node at (100,100) and radius
    // 10, a release at (108,95) does nothing, while (115,100) asks for confirmation.
    if (qAbs(point.x() - node.X) <= node.Radius && qAbs(point.y() - node.Y) <= node.Radius)
        return;
    if (AskYesNo(FHost.DialogParent(), Tr("Are you sure you want to move this node?")))
        MoveNode(index, point);
}

void TfrmMaps::MoveNode(int index, const QPoint& point)
{
    // A save that fails leaves the circle where it was.
    const TStoreResult result = FWorkstation.Store().Maps().Move(FMapID, FNodes[index].NodeNumber, point);
    // The store is written first and memory only after it succeeds, so the circle never shows a
    // position the store does not hold.
    if (!result) {
        ShowError(FHost.DialogParent(), result.Reason());
        return;
    }
    FNodes[index].X = point.x();
    FNodes[index].Y = point.y();
    FPainter->update();
}

void TfrmMaps::PreparePopup()
{
    for (QAction* action : FPopup->actions())
        action->setVisible(false);
    // On a node the menu shows the door commands, properties and delete, but not "Insert node
    // here"; off a node it shows only "Insert node here".
    const bool onNode = IndexOf(FContextNode) >= 0;
    mnuPlaceNode->setVisible(!onNode);
    for (QAction* action : {mnuOpenDoor, mnuNodeProps, mnuContOpen, mnuContClosed, N1, mnuDelete})
        action->setVisible(onNode);
}

void TfrmMaps::mnuPlaceNodeClick()
{
    // A cancelled input box yields an empty string, which then fails the length check.
    const QString number = Dialogs()
                               .InputBox(FHost.DialogParent(), Tr("Insert node number"), Tr("Insert node number"), QString())
                               .value_or(QString());
    // Only the length is checked: any four characters pass here, and the store decides whether
    // such a node exists.
    if (number.size() != 4) {
        ShowWarning(FHost.DialogParent(), Tr("This is not a valid node number"));
        return;
    }
    // A number already on this map is not placed twice; the user may move it to the pressed point
    // instead.
    if (const int index = IndexOf(number); index >= 0) {
        if (Dialogs().Message(FHost.DialogParent(), TMessageKind::Information,
                              Tr("This node is already on this map. Do you want to move it to this position?"),
                              TButtons::YesNo)
            == TAnswer::Yes)
            MoveNode(index, FPressed);
        return;
    }
    // The store finds the node (not deleted) or says it is not found.
    ShowMapResult(FWorkstation.Store().Maps().Place(FMapID, number, FPressed));
}

// The context node is cleared before the command runs, so each menu choice sends at most once. A
// number the workstation's node list does not know sends nothing, and the command's result is not
// used here.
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
    // An empty context number means the right press missed every node, so nothing opens.
    if (!number.isEmpty())
        OpenNodeView(FWorkstation, FHost, number);
}

void TfrmMaps::mnuDeleteClick()
{
    const QString number = FContextNode;
    FContextNode.clear();
    if (!number.isEmpty())
        ShowMapResult(FWorkstation.Store().Maps().Unplace(FMapID, number));
}

// Success reloads the whole map from the store. The reload can itself close the view if the
// picture has gone. A refusal is shown as a warning, and any other failure as an error.
void TfrmMaps::ShowMapResult(const TStoreResult& result)
{
    if (result)
        OpenMap(FMapID);
    else if (result.IsRefusal())
        ShowWarning(FHost.DialogParent(), result.Reason());
    else
        ShowError(FHost.DialogParent(), result.Reason());
}

bool TfrmMaps::event(QEvent* event)
{
    // View messages are taken here and marked handled; every other event goes to QWidget.
    if (TViewMessageEvent::Is(event)) {
        HandleMessage(*static_cast<TViewMessageEvent*>(event));
        return true;
    }
    return QWidget::event(event);
}

void TfrmMaps::HandleMessage(const TViewMessageEvent& message)
{
    const TViewMessageData& data = message.Data;
    // Messages about no node, or about a node that is not on this map, are ignored.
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
        // Access balloons need the mutation row for their text; without a row nothing is shown.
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

// The node's centre is in painter coordinates and is turned into screen coordinates for the
// balloon.
void TfrmMaps::ShowBalloon(int index, int seconds, int icon, const QString& text, const QString& title)
{
    const TMapNode& node = FNodes[index];
    TBalloon::Show(FPainter->mapToGlobal(QPoint(node.X, node.Y)), 2, seconds, TBalloonIcon(icon), text, title);
}

TfrmMaps* OpenMapView(TWorkstation& workstation, TViewHost& host, int mapId)
{
    // The view is built without a parent, so if opening fails it is deleted here: CloseView finds
    // no child window to close.
    auto* view = new TfrmMaps(workstation, host);
    if (!view->OpenMap(mapId)) {
        delete view;
        return nullptr;
    }
    host.AddChildView(view);
    return view;
}
