#include "windowplacement.h"

#include "common/usersettings.h"

#include <QHeaderView>
#include <QWidget>

namespace {

QString WindowName(QWidget* window, const QString& name)
{
    return name.isEmpty() ? window->objectName() : name;
}

QRect NormalRect(QWidget* window)
{
    if (window->isWindow()) {
        const QRect normal = window->normalGeometry();
        if (normal.isValid())
            return normal;
    }
    // Child windows (views inside the frame) remember their normal rectangle themselves
    // while minimised or maximised.
    const QVariant stored = window->property("zepNormalGeometry");
    if ((window->isMinimized() || window->isMaximized()) && stored.isValid())
        return stored.toRect();
    return window->geometry();
}

} // namespace

void RestoreWindowPlacement(QWidget* window, const QString& name)
{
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
    window->setWindowState(window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    window->setGeometry(rect);
    if (state == 2)
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

void SaveWindowPlacement(QWidget* window, const QString& name)
{
    const QRect rect = NormalRect(window);
    auto settings = OpenUserSettings();
    settings->beginGroup(WindowName(window, name));
    settings->setValue(QStringLiteral("Width"), rect.width());
    settings->setValue(QStringLiteral("Height"), rect.height());
    settings->setValue(QStringLiteral("Left"), rect.left());
    settings->setValue(QStringLiteral("Top"), rect.top());
    settings->setValue(QStringLiteral("State"), window->isMaximized() ? 2 : 0);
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
