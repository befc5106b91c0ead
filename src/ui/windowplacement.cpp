#include "windowplacement.h"

#include "common/usersettings.h"

#include <QEvent>
#include <QHeaderView>
#include <QWidget>

namespace {

constexpr Qt::WindowStates MinMax = Qt::WindowMinimized | Qt::WindowMaximized;

QString WindowName(QWidget* window, const QString& name)
{
    return name.isEmpty() ? window->objectName() : name;
}

// Follows a child window's normal rectangle: the toolkit keeps one only for top-level windows,
// and a child window that is minimised or maximised shows another rectangle.
class TNormalGeometry : public QObject {
public:
    static constexpr const char* Name = "zepNormalGeometry";

    explicit TNormalGeometry(QWidget* window)
        : QObject(window)
        , FNormal((window->windowState() & MinMax) ? QRect() : window->geometry())
    {
        setObjectName(QLatin1String(Name));
        window->installEventFilter(this);
    }
    QRect Normal() const { return FNormal; }
    void Remember(const QRect& normal) { FNormal = normal; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only what the window tells while it is in the normal state counts: a child window
        // changes its state and rectangle in several steps (hidden in between) when it is
        // minimised or maximised, and its state change events do not tell the rectangle reliably.
        auto* window = static_cast<QWidget*>(watched);
        if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && !(window->windowState() & MinMax))
            FNormal = window->geometry();
        return false;
    }

private:
    QRect FNormal;
};

TNormalGeometry* Tracker(QWidget* window)
{
    return dynamic_cast<TNormalGeometry*>(
        window->findChild<QObject*>(QLatin1String(TNormalGeometry::Name), Qt::FindDirectChildrenOnly));
}

QRect NormalRect(QWidget* window)
{
    if (window->isWindow()) {
        const QRect normal = window->normalGeometry();
        if (normal.isValid())
            return normal;
    }
    if (const TNormalGeometry* tracker = Tracker(window); tracker && tracker->Normal().isValid())
        return tracker->Normal();
    return window->geometry();
}

} // namespace

void TrackNormalGeometry(QWidget* window)
{
    if (!window->isWindow() && !Tracker(window))
        new TNormalGeometry(window);
}

void RestoreWindowPlacement(QWidget* window, const QString& name)
{
    TrackNormalGeometry(window);
    auto settings = OpenUserSettings();
    const QString key = WindowName(window, name);
    if (!settings->childGroups().contains(key))
        return;
    settings->beginGroup(key);
    QRect rect = window->geometry();
    bool ok = false;
    int value = settings->value(QStringLiteral("Width")).toInt(&ok);
    if (ok && value > 0)
        rect.setWidth(value);
    value = settings->value(QStringLiteral("Height")).toInt(&ok);
    if (ok && value > 0)
        rect.setHeight(value);
    value = settings->value(QStringLiteral("Left")).toInt(&ok);
    if (ok)
        rect.moveLeft(value);
    value = settings->value(QStringLiteral("Top")).toInt(&ok);
    if (ok)
        rect.moveTop(value);
    const int state = settings->value(QStringLiteral("State"), 0).toInt();
    settings->endGroup();
    window->setWindowState(window->windowState() & ~MinMax);
    window->setGeometry(rect);
    if (TNormalGeometry* tracker = Tracker(window))
        tracker->Remember(window->geometry());
    if (state == 2)
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

void SaveWindowPlacement(QWidget* window, const QString& name)
{
    const QRect rect = NormalRect(window);
    // Maximised counts only while it shows: a window minimised from maximised comes back normal.
    const bool maximised = (window->windowState() & MinMax) == Qt::WindowMaximized;
    auto settings = OpenUserSettings();
    settings->beginGroup(WindowName(window, name));
    settings->setValue(QStringLiteral("Width"), rect.width());
    settings->setValue(QStringLiteral("Height"), rect.height());
    settings->setValue(QStringLiteral("Left"), rect.left());
    settings->setValue(QStringLiteral("Top"), rect.top());
    settings->setValue(QStringLiteral("State"), maximised ? 2 : 0);
    settings->endGroup();
}

void RestoreColumnWidth(const QString& windowName, const QString& listName, QHeaderView* header, int column)
{
    const int width = ReadRegInteger(windowName + QLatin1Char('/') + listName, QStringLiteral("col%1").arg(column), -1);
    if (width >= 0)
        header->resizeSection(column, width);
}

void SaveColumnWidth(const QString& windowName, const QString& listName, QHeaderView* header, int column)
{
    OpenUserSettings()->setValue(windowName + QLatin1Char('/') + listName + QStringLiteral("/col%1").arg(column),
                                 header->sectionSize(column));
}
