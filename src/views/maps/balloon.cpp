/*
 * A tooltip-like window drawn as a rounded body with a triangular tail, laid out by hand.
 * ShowBalloon places the labels at fixed offsets, sizes the window from their geometry and moves
 * it so the tail tip sits on the anchor. It then builds FShape, masks the window to it, shows it
 * and schedules the close. paintEvent fills and outlines the same FShape. Because of
 * WA_DeleteOnClose, closing by timer or by click frees the widget, so the pointer from Show
 * dangles after that.
 */
#include "balloon.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QRegion>
#include <QTimer>
#include <QToolTip>

TBalloon::TBalloon()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
    , FIconLabel(new QLabel(this))
    , FTitle(new QLabel(this))
    , FText(new QLabel(this))
{
    setObjectName(QStringLiteral("Balloon"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    // The tooltip palette supplies the ToolTipBase colour that paintEvent fills with.
    QPalette palette = QToolTip::palette();
    setPalette(palette);
    // The background is not filled automatically; paintEvent paints only the shape.
    setAutoFillBackground(false);
    setFont(QFont(QStringLiteral("Tahoma")));
    FIconLabel->setObjectName(QStringLiteral("imgIcon"));
    FTitle->setObjectName(QStringLiteral("lblTitle"));
    FText->setObjectName(QStringLiteral("lblText"));
    QFont bold = font();
    bold.setBold(true);
    FTitle->setFont(bold);
    // The labels pass presses through, so a click anywhere on the balloon reaches mousePressEvent
    // and closes it.
    for (QLabel* label : {FIconLabel, FTitle, FText})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The 16 by 16 icon sits at (10, 10) and the title at (34, 12). ShowBalloon moves both down by
    // 20 when the tail is on top.
    FIconLabel->setGeometry(10, 10, 16, 16);
    FTitle->move(34, 12);
}

TBalloon* TBalloon::Show(const QPoint& anchor, int placement, int seconds, TBalloonIcon icon, const QString& text,
                         const QString& title)
{
    auto* balloon = new TBalloon;
    balloon->ShowBalloon(anchor, placement, seconds, icon, text, title);
    return balloon;
}

QString TBalloon::Title() const
{
    return FTitle->text();
}

QString TBalloon::Text() const
{
    return FText->text();
}

void TBalloon::ShowBalloon(const QPoint& anchor, int placement, int seconds, TBalloonIcon icon, const QString& text,
                           const QString& title)
{
    FIcon = icon;
    FSeconds = seconds;
    FIconLabel->setPixmap(IconPicture(icon));
    FTitle->setText(title);
    FTitle->adjustSize();
    FText->setText(text);
    FText->adjustSize();
    setAccessibleName(title);
    setAccessibleDescription(text);

    const bool tailOnTop = placement == 2 || placement == 3;
    if (tailOnTop) {
        FTitle->move(FTitle->x(), FTitle->y() + 20);
        FIconLabel->move(FIconLabel->x(), FIconLabel->y() + 20);
    }
    // The text starts at x 10, 8 pixels below the bottom of the title.
    FText->move(10, FTitle->geometry().bottom() + 1 + 8);
    const int textBottom = FText->geometry().bottom() + 1;
    // With the tail below, 30 pixels are added under the text; with the tail on top, 10 are added,
    // since the labels already moved down 20. For example, a text bottom of 50 gives a height of
    // 80 with the tail below, and 70 + 10 = 80 with it on top.
    const int height = textBottom + (tailOnTop ? 10 : 30);
    // The width is the right edge of the wider label plus a 10 pixel margin.
    const int width = qMax(FTitle->geometry().right() + 1, FText->geometry().right() + 1) + 10;
    resize(width, height);

    QPoint topLeft;
    // Each case puts the tail tip on the anchor. In case 0 the tip is at (width - 20, height) in
    // widget coordinates, so the top left is anchor - (width - 20, height). In case 2 the tip is
    // at (width - 20, 2), hence anchor.y() - 2.
    switch (placement) {
    case 0:
        topLeft = {anchor.x() - width + 20, anchor.y() - height};
        break;
    case 1:
        topLeft = {anchor.x() - 20, anchor.y() - height};
        break;
    case 2:
        topLeft = {anchor.x() - width + 20, anchor.y() - 2};
        break;
    default:
        topLeft = {anchor.x() - 20, anchor.y() - 2};
        break;
    }
    move(topLeft);

    QRect body;
    QPolygon tail;
    switch (placement) {
    case 0:
        // The body ends 18 pixels above the bottom, while the tail's base lies 20 above it, so the
        // two overlap by 2 pixels and their union has no gap.
        body = QRect(0, 0, width, height - 18);
        tail << QPoint(width - 40, height - 20) << QPoint(width - 20, height) << QPoint(width - 20, height - 20);
        break;
    case 1:
        body = QRect(0, 0, width, height - 18);
        tail << QPoint(20, height - 20) << QPoint(20, height) << QPoint(40, height - 20);
        break;
    case 2:
        // The body starts at y 22, where the tail's base lies, and the tail tip is at y 2.
        body = QRect(0, 22, width, height - 22);
        tail << QPoint(width - 20, 2) << QPoint(width - 20, 22) << QPoint(width - 40, 22);
        break;
    default:
        body = QRect(0, 22, width, height - 22);
        tail << QPoint(20, 2) << QPoint(20, 22) << QPoint(40, 22);
        break;
    }
    QPainterPath rounded;
    rounded.addRoundedRect(body, 3.5, 3.5);
    QPainterPath triangle;
    triangle.addPolygon(tail);
    triangle.closeSubpath();
    FShape = rounded.united(triangle);
    // Masking to FShape makes the pixels outside the shape invisible and keeps clicks there from
    // reaching the balloon.
    setMask(QRegion(FShape.toFillPolygon().toPolygon()));

    show();
    // The timer uses the balloon as its context, so if a click has already freed it, the single
    // shot is dropped.
    QTimer::singleShot(seconds * 1000, this, &QWidget::close);
}

void TBalloon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillPath(FShape, palette().color(QPalette::ToolTipBase));
    painter.setPen(QPen(Qt::black, 1));
    // The mask also clips any part of the outline that falls outside FShape.
    painter.drawPath(FShape.translated(-0.5, -0.5));
}

void TBalloon::mousePressEvent(QMouseEvent* event)
{
    // Any press closes the balloon, and WA_DeleteOnClose then frees it.
    event->accept();
    close();
}

// Paints a new pixmap on each call. Info falls into the default branch.
QPixmap TBalloon::IconPicture(TBalloonIcon icon)
{
    QPixmap picture(16, 16);
    // A transparent fill lets the balloon colour show around the drawn icon.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("Tahoma"));
    font.setBold(true);
    font.setPixelSize(11);
    painter.setFont(font);
    switch (icon) {
    case TBalloonIcon::Error:
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(220, 30, 30));
        painter.drawEllipse(QRectF(0.5, 0.5, 15, 15));
        painter.setPen(QPen(Qt::white, 2));
        painter.drawLine(QPointF(5, 5), QPointF(11, 11));
        painter.drawLine(QPointF(11, 5), QPointF(5, 11));
        break;
    case TBalloonIcon::Warning: {
        painter.setPen(QPen(QColor(120, 90, 0), 1));
        painter.setBrush(QColor(255, 210, 0));
        const QPointF points[3] = {{8, 0.5}, {15.5, 15}, {0.5, 15}};
        painter.drawPolygon(points, 3);
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, 3, 16, 13), Qt::AlignCenter, QStringLiteral("!"));
        break;
    }
    default:
        painter.setPen(QPen(QColor(40, 90, 170), 1));
        painter.setBrush(QColor(190, 220, 255));
        painter.drawRoundedRect(QRectF(0.5, 0.5, 15, 12), 3, 3);
        painter.drawPolygon(QPolygonF({QPointF(4, 12.5), QPointF(4, 15.5), QPointF(8, 12.5)}));
        painter.setPen(QColor(0, 40, 140));
        painter.drawText(QRect(0, 0, 16, 13), Qt::AlignCenter, QStringLiteral("i"));
        break;
    }
    return picture;
}
