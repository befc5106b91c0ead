/*
 * Builds on the nodes fixture. MapRow and Placed build INSERT statements for Setup, and Picture
 * writes an image file. Placements and Shown render stored and displayed placements in the same
 * "node x,y" form, so they can be compared directly. Post delivers a view message and flushes it
 * at once, while PopupAt and Drag drive the map's painter with simulated mouse input. TearDown
 * deletes visible balloons before the base teardown runs.
 */
#pragma once
// Maps on a logged-in workstation: map rows and node placements put into the database before the
// login, pictures in the program folder's maps/, messages posted as the event path posts them.
#include "nodesfixture.h"

#include "support/accessiblenames.h"
#include "ui/viewmessageevent.h"
#include "views/maps/balloon.h"
#include "views/maps/frmmaps.h"
#include "views/maps/mapviews.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QTest>

class MapsTest : public NodesTest {
protected:
    static QString MapRow(int id, const QString& name, const QString& image)
    {
        // The name and image go between double quotes as they are, so the values a test passes
        // must not contain a double quote.
        return QString("INSERT INTO Maps (MapID, MapName, MapImage) VALUES(%1, \"%2\", \"%3\")").arg(id).arg(name, image);
    }
    static QString Placed(int mapId, const QString& node, int x, int y)
    {
        return QString("INSERT INTO MapNodes (MapID, NodeNumber, XPos, YPos) VALUES(%1, \"%2\", %3, %4)").arg(mapId).arg(node).arg(x).arg(y);
    }
    // A plain picture of the size in maps/ of the program folder; returns its path.
    QString Picture(const QString& name, QSize size = {200, 150}, const char* format = "PNG")
    {
        // mkpath also succeeds when the folder already exists, so one test can make several
        // pictures.
        QDir().mkpath(Home.File("maps"));
        // A solid fill is enough for a map background. The size defaults to 200x150 and the format
        // to PNG, so Picture("a.jpg", {400, 300}, "JPG") writes a 400x300 JPEG.
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(240, 240, 230));
        const QString path = Home.File("maps/" + name);
        EXPECT_TRUE(image.save(path, format));
        return path;
    }
    // "0010 50,60" per placement of the map, in stored order.
    QStringList Placements(int mapId)
    {
        std::unique_ptr<TMyQuery> q;
        QStringList out;
        // Rows are ordered by node number, so the list does not depend on insertion order. A
        // failed query returns the single entry "query failed", which makes any comparison fail
        // visibly.
        if (!Db().Query(QString("SELECT NodeNumber, XPos, YPos FROM MapNodes WHERE MapID = %1 ORDER BY NodeNumber").arg(mapId), q))
            return {"query failed"};
        for (q->First(); !q->Eof(); q->Next())
            out << QString("%1 %2,%3").arg(q->FieldAsString("NodeNumber")).arg(q->FieldAsInteger("XPos")).arg(q->FieldAsInteger("YPos"));
        return out;
    }
    static QStringList Shown(TfrmMaps* view)
    {
        QStringList out;
        // The format matches Placements, so a test can compare the view with the database entry by
        // entry.
        for (const TMapNode& n : view->MapNodes())
            out << QString("%1 %2,%3").arg(n.NodeNumber).arg(n.X).arg(n.Y);
        return out;
    }
    static QList<TfrmMaps*> MapViews(TTestStation& w)
    {
        QList<TfrmMaps*> list;
        for (QMdiSubWindow* sub : w.ChildViews())
            if (auto* view = qobject_cast<TfrmMaps*>(sub->widget()))
                list << view;
        return list;
    }
    static QList<TBalloon*> Balloons()
    {
        QList<TBalloon*> list;
        // Balloons are found among the top-level widgets by type, and hidden ones are skipped.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* balloon = qobject_cast<TBalloon*>(top); balloon && balloon->isVisible())
                list << balloon;
        return list;
    }
    void TearDown() override
    {
        // Visible balloons are deleted before the base class's teardown, so the next test does not
        // find them among the top-level widgets.
        for (TBalloon* balloon : Balloons())
            delete balloon;
        NodesTest::TearDown();
    }
    static void Post(TTestStation& w, TViewMessage id, const TZEPNode* node, std::shared_ptr<const TMutationRow> row = nullptr)
    {
        TViewMessageData data;
        data.Id = id;
        data.Node = node;
        data.Row = std::move(row);
        w.PostToViews(data);
        // Posted events are delivered now, so the view has handled the message by the time Post
        // returns.
        QCoreApplication::sendPostedEvents();
    }
    // Items of the popup menu that would show after a right-click at the point.
    static QStringList PopupAt(TfrmMaps* view, const QPoint& point)
    {
        // The right-button press comes before PreparePopup. The result is the object names of the
        // actions left visible; the menu itself is never opened.
        QTest::mousePress(view->Painter(), Qt::RightButton, {}, point);
        view->PreparePopup();
        QStringList items;
        for (QAction* a : view->PopupMenu()->actions())
            if (a->isVisible())
                items << a->objectName();
        return items;
    }
    static void Trigger(TfrmMaps* view, const char* item) { Child<QAction>(view, item)->trigger(); }
    static void Drag(TfrmMaps* view, QPoint from, QPoint to)
    {
        // The press and release come with no move events between them, so the view sees only the
        // two end points.
        QTest::mousePress(view->Painter(), Qt::LeftButton, {}, from);
        QTest::mouseRelease(view->Painter(), Qt::LeftButton, {}, to);
    }
};
