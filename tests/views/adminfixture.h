#pragma once
// The administration desks on a logged-in workstation with the controller stand-in: engines as
// a parameter, and the check that every control of a view can be named by a screen reader.
#include "cardholderfixture.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

class AdminTest : public CardHolderTest {
protected:
    // The controls of the view (buttons, edits, lists, pickers) that have no accessible name.
    static QStringList Unnamed(QWidget* view)
    {
        QStringList out;
        for (QWidget* w : view->findChildren<QWidget*>()) {
            const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w)
                || qobject_cast<QAbstractItemView*>(w) || qobject_cast<QAbstractSpinBox*>(w);
            // Parts of a composite control (the edit inside a combo box or a picker) are named by it.
            if (!control || w->objectName().isEmpty() || w->objectName().startsWith("qt_"))
                continue;
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
            if (!face || face->text(QAccessible::Name).trimmed().isEmpty())
                out << w->objectName();
        }
        return out;
    }
    static void Select(QTreeWidget* list, int row)
    {
        list->clearSelection();
        list->setCurrentItem(list->topLevelItem(row));
    }
};

class AdminEngineTest : public AdminTest, public ::testing::WithParamInterface<bool> {};

#define ZEP_ADMIN_ENGINES(suite)                                                                                         \
    INSTANTIATE_TEST_SUITE_P(Engines, suite, ::testing::Values(false, true),                                             \
                             [](const auto& info) { return info.param ? "MySQL" : "Embedded"; })
