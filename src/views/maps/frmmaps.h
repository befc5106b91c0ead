#pragma once
#include "imagepainter.h"

#include "ui/dialogmessages.h"

#include <QVector>
#include <QWidget>

class QAction;
class QMenu;
class TViewHost;
class TWorkstation;

// One map: its picture with the nodes placed on it, coloured by their open state. Balloons pop
// up at a node for door contact alerts, the doorbell and access events; the operator places,
// moves and removes nodes and sends door commands from the popup menu. Any number may be open,
// also of the same map.
class TfrmMaps : public QWidget {
    Q_OBJECT
public:
    TfrmMaps(TWorkstation& workstation, TViewHost& host, QWidget* parent = nullptr);
    ~TfrmMaps() override;

    // Loads the map and its nodes (all in state 0). A map record that cannot be read leaves the
    // view empty; a picture that is missing or cannot be read is reported and the view closes:
    // then the result is false.
    bool OpenMap(int mapId);
    int MapID() const { return FMapID; }
    const QVector<TMapNode>& MapNodes() const { return FNodes; }
    TCustomImagePainter* Painter() const { return FPainter; }
    QMenu* PopupMenu() const { return FPopup; }
    // Shows the popup menu's items for the point last pressed (as before the menu opens).
    void PreparePopup();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void MousePressed(const QPoint& point, Qt::MouseButton button);
    void MouseReleased(const QPoint& point);
    void mnuPlaceNodeClick();
    void mnuDeleteClick();
    void mnuNodePropsClick();
    // Runs a door command on the context node when the node list knows it.
    void SendToContextNode(bool (*command)(class TZEPConnector*, const struct TZEPNode&, class TOperatorMessages*));
    // Stores the node's new position, moves its circle there and repaints.
    void MoveNode(int index, const QPoint& point);
    void ShowBalloon(int index, int seconds, int icon, const QString& text, const QString& title);
    void HandleMessage(const class TViewMessageEvent& message);
    int IndexOf(const QString& nodeNumber) const;
    void CloseView();
    // Shows the map again after a change of its nodes, or why the change was not made.
    void ShowMapResult(const class TStoreResult& result);

    TWorkstation& FWorkstation;
    TViewHost& FHost;
    TDialogMessages FMessages;
    TCustomImagePainter* FPainter;
    QMenu* FPopup;
    QAction* mnuPlaceNode;
    QAction* mnuOpenDoor;
    QAction* mnuContOpen;
    QAction* mnuContClosed;
    QAction* N1;
    QAction* mnuDelete;
    QAction* mnuNodeProps;
    QVector<TMapNode> FNodes;
    int FMapID = 0;
    QPoint FPressed;
    QString FDragNode;    // number of the drag candidate, empty when none
    QString FContextNode; // number of the context node, empty when none
};

// Opens a new view of the map; null when its picture could not be shown.
TfrmMaps* OpenMapView(TWorkstation& workstation, TViewHost& host, int mapId);
