/*
 * Paints each tool icon with QPainter on a 32-unit design grid, scaled to the pixmap's pixel size,
 * so one set of coordinates serves every size. MakeToolIcon gathers four sizes into one QIcon, and
 * the toolkit picks the nearest when it shows it. The splash picture is laid out mostly in
 * proportions of its requested size, with a few fixed pixel insets and radii.
 */
#include "toolicons.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

void DrawPerson(QPainter& p, QPointF at, qreal scale)
{
    p.drawEllipse(at + QPointF(0, -7 * scale), 4.5 * scale, 4.5 * scale);
    QPainterPath body;
    body.moveTo(at + QPointF(-8 * scale, 9 * scale));
    body.cubicTo(at + QPointF(-8 * scale, -1 * scale), at + QPointF(8 * scale, -1 * scale), at + QPointF(8 * scale, 9 * scale));
    body.closeSubpath();
    p.drawPath(body);
}

// Qt's y grows downward, so one hand points up at 70% of the radius and the other right at half
// the radius.
void DrawClock(QPainter& p, QPointF c, qreal r)
{
    p.drawEllipse(c, r, r);
    p.drawLine(c, c + QPointF(0, -r * 0.7));
    p.drawLine(c, c + QPointF(r * 0.5, 0));
}

QPixmap Draw(TToolIcon kind, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // After scaling, 32 units fill the pixmap: at size 16 a unit is half a pixel, at 48 one and a
    // half, and the 1.6 pen width scales with it.
    p.scale(size / 32.0, size / 32.0);
    const QColor ink(40, 60, 110);
    const QColor fill(120, 170, 230);
    p.setPen(QPen(ink, 1.6));
    p.setBrush(fill);
    switch (kind) {
    case TToolIcon::CardHolders:
        p.setBrush(QColor(250, 250, 240));
        p.drawRoundedRect(QRectF(3, 7, 26, 18), 3, 3);
        p.setBrush(fill);
        DrawPerson(p, QPointF(11, 17), 0.6);
        p.drawLine(QPointF(17, 13), QPointF(26, 13));
        p.drawLine(QPointF(17, 17), QPointF(26, 17));
        p.drawLine(QPointF(17, 21), QPointF(23, 21));
        break;
    case TToolIcon::Departments:
        p.drawRect(QRectF(7, 5, 18, 23));
        p.setBrush(QColor(250, 250, 240));
        // Three rows by two columns of windows, at x 10 and 18 and y 8, 14 and 20, each 4 by 3.5.
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 2; ++col)
                p.drawRect(QRectF(10 + col * 8, 8 + row * 6, 4, 3.5));
        break;
    case TToolIcon::Attendance:
        DrawPerson(p, QPointF(12, 17), 1.0);
        p.setPen(QPen(QColor(30, 140, 60), 3));
        p.drawLine(QPointF(20, 18), QPointF(24, 23));
        p.drawLine(QPointF(24, 23), QPointF(30, 12));
        break;
    case TToolIcon::TimeAttendance:
        p.setBrush(QColor(250, 250, 240));
        DrawClock(p, QPointF(16, 16), 12);
        break;
    case TToolIcon::AccessGroups:
        DrawPerson(p, QPointF(8, 19), 0.7);
        DrawPerson(p, QPointF(24, 19), 0.7);
        p.setBrush(QColor(90, 140, 210));
        DrawPerson(p, QPointF(16, 17), 0.95);
        break;
    case TToolIcon::Nodes:
        p.drawRoundedRect(QRectF(9, 3, 14, 26), 2, 2);
        p.setBrush(QColor(60, 200, 90));
        p.drawEllipse(QPointF(16, 8), 2, 2);
        p.setBrush(QColor(250, 250, 240));
        p.drawRect(QRectF(12, 13, 8, 12));
        break;
    case TToolIcon::TimeProfiles:
        p.setBrush(QColor(250, 250, 240));
        p.drawRect(QRectF(4, 6, 24, 22));
        p.setBrush(QColor(200, 60, 60));
        p.drawRect(QRectF(4, 6, 24, 5));
        // A grid of three rows by four columns of dots below the red header band: x from 8 to
        // about 23.9, y 15, 19.5 and 24.
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 4; ++col)
                p.drawPoint(QPointF(8 + col * 5.3, 15 + row * 4.5));
        break;
    case TToolIcon::StatusAndService: {
        QPainterPath gear;
        // 16 vertices, 22.5 degrees apart, alternate between radius 13 and 9.5 around (16,16),
        // which gives eight teeth; vertex 0 is at (29,16).
        for (int i = 0; i < 16; ++i) {
            const qreal a = i * M_PI / 8;
            const qreal r = (i % 2) ? 9.5 : 13;
            const QPointF pt(16 + r * qCos(a), 16 + r * qSin(a));
            i == 0 ? gear.moveTo(pt) : gear.lineTo(pt);
        }
        gear.closeSubpath();
        p.drawPath(gear);
        p.setBrush(QColor(250, 250, 240));
        p.drawEllipse(QPointF(16, 16), 4, 4);
        break;
    }
    case TToolIcon::Security:
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ink, 3));
        // Qt arc angles are in sixteenths of a degree, so 180*16 draws the upper half of the
        // 14-wide ellipse as the shackle, ending at x 9 and 23 where the two legs continue down.
        p.drawArc(QRectF(9, 3, 14, 16), 0, 180 * 16);
        p.drawLine(QPointF(9, 11), QPointF(9, 14));
        p.drawLine(QPointF(23, 11), QPointF(23, 14));
        p.setPen(QPen(ink, 1.6));
        p.setBrush(QColor(230, 180, 50));
        p.drawRoundedRect(QRectF(6, 14, 20, 15), 2, 2);
        p.setBrush(ink);
        p.drawEllipse(QPointF(16, 21), 2, 2);
        break;
    }
    return pixmap;
}

} // namespace

QIcon MakeToolIcon(TToolIcon kind)
{
    QIcon icon;
    // Four prepared sizes let the icon stay sharp on small toolbars and large ones.
    for (const int size : {16, 24, 32, 48})
        icon.addPixmap(Draw(kind, size));
    return icon;
}

QPixmap MakeSplashPicture(const QSize& size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(30, 60, 120));
    sky.setColorAt(1, QColor(90, 140, 210));
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    p.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 10, 10);
    // A door with a card reader beside it.
    const qreal h = size.height() * 0.75;
    // The door is 75% of the height and starts 12.5% down, which leaves equal margins above and
    // below; its width is 55% of its height. For example, at 400x200, h is 150 and the door is
    // 82.5 by 150 at (48,25).
    const QRectF door(size.width() * 0.12, size.height() * 0.125, h * 0.55, h);
    p.setBrush(QColor(240, 235, 220));
    p.drawRect(door);
    p.setBrush(QColor(150, 100, 60));
    // The panel is inset 6 px at the top and the sides but reaches the door's bottom edge.
    p.drawRect(door.adjusted(6, 6, -6, 0));
    p.setBrush(QColor(230, 190, 60));
    p.drawEllipse(QPointF(door.right() - 14, door.center().y()), 4, 4);
    // The reader stands 12 px right of the door and is 18% by 30% of h; its top is 20% of h above
    // the door's centre. At h 150 it is 27 by 45.
    const QRectF reader(door.right() + 12, door.center().y() - h * 0.2, h * 0.18, h * 0.3);
    p.setBrush(QColor(50, 50, 60));
    p.drawRoundedRect(reader, 3, 3);
    p.setBrush(QColor(60, 220, 100));
    p.drawEllipse(QPointF(reader.center().x(), reader.top() + 8), 3, 3);
    // The name.
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(int(size.height() * 0.3));
    p.setFont(font);
    p.setPen(Qt::white);
    // The text box starts 10 px right of the reader, and its width ends it 10 px before the
    // picture's right edge.
    p.drawText(QRectF(reader.right() + 10, 0, size.width() - reader.right() - 20, size.height()),
               Qt::AlignVCenter | Qt::AlignHCenter, QStringLiteral("ZEP"));
    return pixmap;
}
