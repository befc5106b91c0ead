// Renders the nodes view for docs/screenshots when ZEP_SCREENSHOT_DIR names a folder:
//   ZEP_SCREENSHOT_DIR=docs/screenshots build/<cfg>/test_views --gtest_filter='NodeScreenshots*'
#include "nodesfixture.h"

#include <QCoreApplication>
#include <QTabWidget>

using NodeScreenshots = NodesTest;

// Runs only when ZEP_SCREENSHOT_DIR is set. It seeds named node groups, an open profile and eight
// nodes, then writes one picture of the tree and four pictures of node pages into that folder,
// each one checked with EXPECT so a failed save does not stop the rest.
TEST_F(NodeScreenshots, Render)
{
    const QString folder = qEnvironmentVariable("ZEP_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "ZEP_SCREENSHOT_DIR not set";
    // absolutePath resolves a relative folder against the working directory of the run, so the
    // files land where the command line's relative path points.
    const QString out = QDir(folder).absolutePath();
    // Deleting every group above 4 and renaming groups 1 to 4 gives the tree a short, fixed list
    // of groups. The nodes are then spread over groups 0 to 4, and the last one passes true for
    // its fourth flag.
    Setup << "DELETE FROM NodeGroup WHERE NGID > 4" << "UPDATE NodeGroup SET NGName = \"Entrances\" WHERE NGID = 1"
          << "UPDATE NodeGroup SET NGName = \"Offices\" WHERE NGID = 2"
          << "UPDATE NodeGroup SET NGName = \"Canteen\" WHERE NGID = 3"
          << "UPDATE NodeGroup SET NGName = \"Technical rooms\" WHERE NGID = 4"
          << "UPDATE OpenProfile SET ProfileName = \"Office hours\" WHERE ProfileID = 1"
          << NodeRow("0010", "Main entrance", 1, 1, false, {{1, 12}, {3, 0x16}, {4, 9}, {5, 0x01}, {6, 0x2C}, {9, 0x09}, {10, 1}}, 3)
          << NodeRow("0011", "Back door", 1, 2, false, {{1, 6}, {2, 1}, {3, 0x06}, {7, 0x11}}, 14)
          << NodeRow("0012", "Reception", 2, 4, false, {}, 2) << NodeRow("0013", "Office 1.12", 2, 2, false, {}, 14)
          << NodeRow("0020", "Coffee till", 3, 3, false, {{1, 4}, {3, 0x10}}, 5)
          << NodeRow("0030", "Server room lights", 4, 5, false, {{13, 0x00}, {14, 0x10}}, 7)
          << NodeRow("0040", "Test reader", 0, 1, false, {}, 1) << NodeRow("0050", "Old side door", 1, 2, true, {}, 9);
    auto w = Start();
    w->Window().resize(1100, 760);
    TfrmNodes* view = Open(*w);
    // The parent sub-window is sized rather than the view, so the grab shows the layout that the
    // sub-window gives the view.
    view->parentWidget()->resize(900, 560);
    // Lets pending layout and paint events run before the selection and the grab. Without it the
    // picture can show the widget at its old size.
    QCoreApplication::processEvents();
    SelectRow(view, Group(view, "Offices"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->grab().save(out + "/nodes-tree.png"));

    const struct {
        const char* Node;
        const char* Tabs;
        int Tab;
        const char* File;
    } pages[] = {
        {"0010", "pgcProxNode", 0, "nodes-clockdata-page.png"},
        {"0011", "pgcDowNode", 2, "nodes-dow-page.png"},
        {"0020", "pgcPayNode", 1, "nodes-pay-page.png"},
        {"0030", "pgcZEP150Node", 0, "nodes-io-page.png"},
    };
    // Each entry first selects its node, so that node's data fills the page, then picks the tab by
    // index inside the named tab widget. The file name is added to the failure message.
    for (const auto& p : pages) {
        view->SelectNodeByNumber(p.Node);
        Child<QTabWidget>(view, p.Tabs)->setCurrentIndex(p.Tab);
        QCoreApplication::processEvents();
        // grab renders the widget off-screen, and save returns false when the file cannot be
        // written.
        EXPECT_TRUE(view->grab().save(out + "/" + p.File)) << p.File;
    }
}
