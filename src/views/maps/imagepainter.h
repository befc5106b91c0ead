#pragma once
#include <QImage>
#include <QString>
#include <QVector>
#include <QWidget>

#include <cstdint>

// Something placed on a map picture: the centre of its circle in picture pixels and the radius.
struct TMapItem {
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Radius = 10;

    // True when the point lies in the square around the circle (edges included).
    bool Hit(const QPoint& point) const
    {
        return X - Radius <= point.x() && point.x() <= X + Radius && Y - Radius <= point.y() && point.y() <= Y + Radius;
    }
};

// A node on a map: its number and the open state its circle shows (see MapNodeState).
struct TMapNode : TMapItem {
    QString NodeNumber;
    uint8_t State = 0;
};

// The marker state for a node's status flags: 0 none, 1 timed or profiled open, 3 fire open,
// 4 service open, 5 continuous open. Continuous open wins over profiled open, which wins over
// fire open, then service open, then timed open.
uint8_t MapNodeState(uint8_t statusFlags);
// The fill of a circle in that state (blue for any state without a colour of its own).
QColor MapNodeColour(uint8_t state);
// The first node whose square holds the point, or -1.
int HitMapNode(const QVector<TMapNode>& nodes, const QPoint& point);

// The picture of a map with the nodes painted over it as circles with a white outline, filled by
// their state. Mouse presses and releases are passed on in picture coordinates.
class TCustomImagePainter : public QWidget {
    Q_OBJECT
public:
    TCustomImagePainter(const QVector<TMapNode>& nodes, QWidget* parent = nullptr);

    void SetPicture(const QImage& picture);
    const QImage& Picture() const { return FPicture; }

signals:
    void MousePressed(const QPoint& point, Qt::MouseButton button);
    void MouseReleased(const QPoint& point, Qt::MouseButton button);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    const QVector<TMapNode>& FNodes;
    QImage FPicture;
};
