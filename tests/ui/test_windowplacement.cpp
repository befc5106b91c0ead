/*
 * Saves and restores window geometry, window state and tree column widths in the user settings,
 * keyed by object name. A window with no stored entry keeps the rect it was given. A saved
 * window's normal rect and maximised state come back on a new widget with the same name. One
 * header section's width round-trips, while a section that was never saved keeps its size.
 */
#include "common/usersettings.h"
#include "ui/windowplacement.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTreeView>

TEST(WindowPlacement, NewWindowKeepsItsDesignedRect)
{
    QWidget w;
    w.setObjectName("frmNeverSaved");
    w.setGeometry(10, 20, 300, 200);
    RestoreWindowPlacement(&w);
    EXPECT_EQ(w.geometry(), QRect(10, 20, 300, 200));
}

// Stored is the value expected under "State": a minimised window is saved as 0 like a normal one,
// so it never comes back minimised, and a maximised one is saved as 2.
TEST(WindowPlacement, RoundTripKeepsNormalRectAndMaximisedState)
{
    const struct {
        const char* Name;
        Qt::WindowState State;
        int Stored;
    } cases[] = {
        {"frmNormal", Qt::WindowNoState, 0},
        {"frmMinimised", Qt::WindowMinimized, 0},
        {"frmMaximised", Qt::WindowMaximized, 2},
    };
    for (const auto& c : cases) {
        {
            QWidget w;
            w.setObjectName(c.Name);
            w.setGeometry(40, 50, 320, 240);
            w.show();
            w.setWindowState(c.State);
            SaveWindowPlacement(&w);
        }
        EXPECT_EQ(ReadRegInteger(c.Name, "State", -1), c.Stored) << c.Name;
        EXPECT_EQ(ReadRegInteger(c.Name, "Width", -1), 320) << c.Name;
        EXPECT_EQ(ReadRegInteger(c.Name, "Left", -1), 40) << c.Name;

        QWidget again;
        again.setObjectName(c.Name);
        // This rect differs from the saved 320x240, so a matching size can only come from the
        // settings.
        again.setGeometry(0, 0, 100, 100);
        RestoreWindowPlacement(&again);
        EXPECT_FALSE(again.isMinimized()) << c.Name;
        EXPECT_EQ(again.isMaximized(), c.Stored == 2) << c.Name;
        EXPECT_EQ(again.normalGeometry().size(), QSize(320, 240)) << c.Name;
    }
}

TEST(WindowPlacement, ColumnWidthsRoundTrip)
{
    QStandardItemModel model(0, 3);
    QTreeView list;
    list.setModel(&model);
    list.header()->resizeSection(1, 123);
    SaveColumnWidth("frmCardHolders", "cardholders", list.header(), 1);
    // Column widths are stored under the form and list names joined by a slash, with the key "col"
    // plus the section number.
    EXPECT_EQ(ReadRegInteger("frmCardHolders/cardholders", "col1", -1), 123);
    QTreeView other;
    other.setModel(&model);
    const int before = other.header()->sectionSize(2);
    RestoreColumnWidth("frmCardHolders", "cardholders", other.header(), 1);
    RestoreColumnWidth("frmCardHolders", "cardholders", other.header(), 2); // not stored: kept
    EXPECT_EQ(other.header()->sectionSize(1), 123);
    EXPECT_EQ(other.header()->sectionSize(2), before);
}
