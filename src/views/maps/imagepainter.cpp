/*
 * Holds the map helpers: turning a node's status flags into a marker state and a colour, and hit
 * testing. The painter widget draws the map picture and then a circle per node from a vector it
 * references but does not own.
 */
#include "imagepainter.h"

#include <QMouseEvent>
#include <QPainter>

// Worked examples: flags 0x03 give 1 and then 3, so 3; flags 0x0B give 3 and then 1, so 1; flags
// 0x21 give 5.
uint8_t MapNodeState(uint8_t statusFlags)
{
    // Each later step overrides the earlier ones.
    uint8_t state = 0;
    if (statusFlags & 0x01)
        state = 1;
    if (statusFlags & 0x04)
        state = 4;
    if (statusFlags & 0x02)
        state = 3;
    if (statusFlags & 0x08)
        state = 1;
    if (statusFlags & 0x20)
        state = 5;
    return state;
}

QColor MapNodeColour(uint8_t state)
{
    switch (state) {
    case 1:
        return QColor(128, 255, 0);
    case 3:
        return QColor(255, 128, 0);
    case 4:
        return QColor(255, 255, 0);
    case 5:
        return QColor(0, 0, 0);
    default:
        return QColor(0, 128, 255);
    }
}

// Nodes are tested in vector order, so where squares overlap the earlier node wins.
int HitMapNode(const QVector<TMapNode>& nodes, const QPoint& point)
{
    for (int i = 0; i < nodes.size(); ++i)
        if (nodes[i].Hit(point))
            return i;
    return -1;
}

TCustomImagePainter::TCustomImagePainter(const QVector<TMapNode>& nodes, QWidget* parent)
    : QWidget(parent), FNodes(nodes)
{
    // A right click raises customContextMenuRequested, which the map view turns into its own
    // popup.
    setContextMenuPolicy(Qt::CustomContextMenu);
}

void TCustomImagePainter::SetPicture(const QImage& picture)
{
    FPicture = picture;
    // The widget is exactly the picture's size and is never scaled, so widget coordinates equal
    // picture pixels.
    setFixedSize(picture.size());
    update();
}

void TCustomImagePainter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, FPicture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 1));
    for (const TMapNode& node : FNodes) {
        painter.setBrush(MapNodeColour(node.State));
        // A QRect built from two corner points includes both corners, so each circle spans 2 *
        // Radius + 1 pixels.
        painter.drawEllipse(QRect(QPoint(node.X - node.Radius, node.Y - node.Radius), QPoint(node.X + node.Radius, node.Y + node.Radius)));
    }
}

void TCustomImagePainter::mousePressEvent(QMouseEvent* event)
{
    emit MousePressed(event->position().toPoint(), event->button());
}

void TCustomImagePainter::mouseReleaseEvent(QMouseEvent* event)
{
    emit MouseReleased(event->position().toPoint(), event->button());
}
