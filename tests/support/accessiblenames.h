#pragma once
// Finds the controls of a view that a screen reader could not name.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QStringList>
#include <QWidget>

// The objectNames of the view's own controls (buttons, check boxes, edit boxes, drop-down
// lists, time fields, lists) whose accessible name is empty: no accessibleName, no text, no
// buddy label. Qt's inner widgets (unnamed or "qt_...") are not the view's controls.
inline QStringList ControlsWithoutAccessibleName(QWidget* view)
{
    QStringList missing;
    for (QWidget* widget : view->findChildren<QWidget*>()) {
        const QString name = widget->objectName();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
            continue;
        const bool control = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget)
            || qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractSpinBox*>(widget)
            || qobject_cast<QAbstractItemView*>(widget);
        if (!control)
            continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty())
            missing << name;
    }
    return missing;
}
