// Renders a map with coloured nodes and a balloon, the tracker and the map management dialog for
// docs/screenshots when ZEP_SCREENSHOT_DIR names a folder:
//   ZEP_SCREENSHOT_DIR=docs/screenshots build/<cfg>/test_views --gtest_filter='MapScreenshots*'
#include "mapsfixture.h"

#include "views/maps/frmmapmanage.h"
#include "views/monitor/frmmuttracker.h"

#include <QPainter>

using MapScreenshots = MapsTest;

// Writes three images into the named folder: the map with coloured nodes and a refused-access
// balloon, the tracker with a card holder photo, and the map management dialog with its second row
// selected.
TEST_F(MapScreenshots, Render)
{
    const QString folder = qEnvironmentVariable("ZEP_SCREENSHOT_DIR");
    // Without the variable the test is skipped, so an ordinary run writes no files.
    if (folder.isEmpty())
        GTEST_SKIP() << "ZEP_SCREENSHOT_DIR not set";
    // A relative folder name is taken from the working directory of the test run.
    const QString out = QDir(folder).absolutePath();

    // A floor plan: walls, rooms and their names.
    QDir().mkpath(Home.File("maps"));
    // The plan is drawn at run time and saved as maps/ground.png, the file that both map records
    // name.
    QImage plan(520, 340, QImage::Format_RGB32);
    plan.fill(QColor(250, 248, 240));
    {
        QPainter p(&plan);
        p.setPen(QPen(QColor(60, 60, 60), 4));
        // The outer wall spans 20 to 500 by 20 to 320; the inner lines split it into the five
        // rooms whose labels are centred in the rectangles below.
        p.drawRect(20, 20, 480, 300);
        p.drawLine(220, 20, 220, 200);
        p.drawLine(20, 200, 380, 200);
        p.drawLine(380, 200, 380, 320);
        p.drawLine(360, 20, 360, 200);
        p.setPen(QColor(90, 90, 90));
        p.drawText(QRect(20, 20, 200, 180), Qt::AlignCenter, "Reception");
        p.drawText(QRect(220, 20, 140, 180), Qt::AlignCenter, "Offices");
        p.drawText(QRect(360, 20, 140, 180), Qt::AlignCenter, "Server room");
        p.drawText(QRect(20, 200, 360, 120), Qt::AlignCenter, "Canteen");
        p.drawText(QRect(380, 200, 120, 120), Qt::AlignCenter, "Stairs");
    }
    ASSERT_TRUE(plan.save(Home.File("maps/ground.png"), "PNG"));
    // Map 2 reuses the same picture and gives the management dialog a second row, the one
    // SelectRow(1) picks; the holder gives the refused card a name for the balloon and the
    // tracker.
    Setup << NodeRow("0010", "Main entrance", 1, 1) << NodeRow("0011", "Office door", 1, 1)
          << NodeRow("0012", "Server room", 1, 1) << NodeRow("0013", "Canteen", 1, 1) << NodeRow("0014", "Stairs", 1, 1)
          << MapRow(1, "Ground floor", "ground.png") << MapRow(2, "First floor", "ground.png")
          << Placed(1, "0010", 120, 320) << Placed(1, "0011", 220, 110) << Placed(1, "0012", 360, 150)
          << Placed(1, "0013", 200, 200) << Placed(1, "0014", 440, 200)
          << Holder(1, 1, "0A1B2C3D", "Anna de Vries");
    auto w = Start();
    ASSERT_TRUE(w);
    // A fixed window size keeps the grabbed images the same size from run to run.
    w->Window().resize(1000, 700);
    TfrmMaps* map = OpenMapView(w->Workstation(), *w, 1);
    ASSERT_NE(map, nullptr);
    // Each flag gives its node a different fill, as the state table test shows: 0x01 green, 0x20
    // black, 0x04 yellow, 0x02 orange; 0010 keeps the default blue.
    const struct {
        const char* Node;
        uint8_t Flags;
    } states[] = {{"0011", 0x01}, {"0012", 0x20}, {"0013", 0x04}, {"0014", 0x02}};
    for (const auto& s : states) {
        TZEPNode* node = FindNode(w->Workstation().NodeList(), s.Node);
        node->StatusFlags = s.Flags;
        Post(*w, TViewMessage::NodeState, node);
    }
    TMutationRow row;
    row.CardNumber = "0A1B2C3D";
    row.CardHolder = "Anna de Vries";
    row.MutText = "No access";
    row.MutReason = 3;
    auto shared = std::make_shared<const TMutationRow>(row);
    Post(*w, TViewMessage::RefusedAccess, FindNode(w->Workstation().NodeList(), "0010"), shared);
    // The posted message is delivered only once the event loop runs, and the balloon exists only
    // after that.
    QCoreApplication::processEvents();
    ASSERT_EQ(Balloons().size(), 1);
    TBalloon* balloon = Balloons().first();

    // The balloon is a window of its own: painted over the map where it stands, in its shape.
    const QPoint origin = map->parentWidget()->mapToGlobal(QPoint(0, 0));
    // The grab holds the map window only; the balloon, being a separate window, is missing from it
    // and is painted in by hand below.
    QImage shot = map->parentWidget()->grab().toImage();
    const QPoint at = balloon->pos() - origin;
    // The canvas grows downward when the balloon reaches below the grabbed window: its bottom plus
    // a 4-pixel margin; the grey fill covers whatever neither image paints.
    QImage canvas(shot.width(), qMax(shot.height(), at.y() + balloon->height() + 4), QImage::Format_RGB32);
    canvas.fill(QColor(160, 160, 160));
    {
        QPainter p(&canvas);
        p.drawImage(0, 0, shot);
        // Clipping to the balloon's mask, moved to where the balloon stands, paints its shaped
        // outline without the rectangular corners of its grab.
        p.setClipRegion(balloon->mask().translated(at));
        p.drawPixmap(at, balloon->grab());
    }
    EXPECT_TRUE(canvas.save(out + "/map-balloon.png"));

    // The photo is saved under the file name the workstation uses for this card before the tracker
    // opens, so the tracker can find it when the row arrives.
    QDir().mkpath(QFileInfo(CardHolderImageFile(w->Workstation(), "0A1B2C3D")).path());
    QImage photo(180, 240, QImage::Format_RGB32);
    photo.fill(QColor(200, 215, 235));
    {
        QPainter p(&photo);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(120, 95, 80));
        p.drawEllipse(55, 40, 70, 85);
        p.setBrush(QColor(60, 90, 140));
        p.drawRoundedRect(25, 135, 130, 120, 40, 40);
    }
    ASSERT_TRUE(photo.save(CardHolderImageFile(w->Workstation(), "0A1B2C3D"), "JPG"));
    ASSERT_TRUE(w->OpenRegistered("mnuWindowShowTracker"));
    auto* tracker = qobject_cast<TfrmMutTracker*>(w->FindView(TfrmMutTracker::staticMetaObject, false));
    tracker->parentWidget()->resize(260, 360);
    // With no node the map shows no balloon, but the tracker still shows the row, the holder and
    // the photo.
    Post(*w, TViewMessage::RefusedAccess, nullptr, shared);
    QCoreApplication::processEvents();
    EXPECT_TRUE(tracker->parentWidget()->grab().save(out + "/tracker.png"));

    // The dialog is built directly on the main window rather than opened through a menu.
    TfrmMapManage dialog(w->Workstation(), &w->Window());
    dialog.show();
    dialog.SelectRow(1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog.grab().save(out + "/map-management.png"));
}
