#pragma once
#include <QPainterPath>
#include <QPixmap>
#include <QWidget>

class QLabel;

// Icons of a balloon.
enum class TBalloonIcon { Info = 0, Error = 1, Warning = 2 };

// A short-lived message next to a point on the screen: a borderless window on top of all others,
// outside the task bar, that never takes the focus. It is a rounded rectangle with a tail pointing
// at the point; placement 0 and 1 put it above the point, 2 and 3 below it, 0 and 2 extending to
// the left, 1 and 3 to the right. It closes and frees itself when its time is up or when clicked.
class TBalloon : public QWidget {
    Q_OBJECT
public:
    TBalloon();

    // Makes a balloon and shows it; it lives until its timer fires or it is clicked.
    static TBalloon* Show(const QPoint& anchor, int placement, int seconds, TBalloonIcon icon, const QString& text,
                          const QString& title);

    void ShowBalloon(const QPoint& anchor, int placement, int seconds, TBalloonIcon icon, const QString& text,
                     const QString& title);
    QString Title() const;
    QString Text() const;
    TBalloonIcon Icon() const { return FIcon; }
    int Seconds() const { return FSeconds; }

    // The 16 by 16 pixel picture of an icon.
    static QPixmap IconPicture(TBalloonIcon icon);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QLabel* FIconLabel;
    QLabel* FTitle;
    QLabel* FText;
    QPainterPath FShape;
    TBalloonIcon FIcon = TBalloonIcon::Info;
    int FSeconds = 0;
};
