#include "mapsfixture.h"

#include <QMenu>

// Each later flag overrides the earlier ones: continuous open, then profiled, fire, service,
// timed open; none of them is blue, and so is any state without a colour of its own.
TEST(MapNodeState, StatusFlagsPickTheStateAndItsColour)
{
    const struct {
        uint8_t Flags;
        uint8_t State;
        QColor Fill;
    } cases[] = {
        {0x00, 0, QColor(0, 128, 255)},   {0x10, 0, QColor(0, 128, 255)},   {0x01, 1, QColor(128, 255, 0)},
        {0x04, 4, QColor(255, 255, 0)},   {0x05, 4, QColor(255, 255, 0)},   {0x02, 3, QColor(255, 128, 0)},
        {0x06, 3, QColor(255, 128, 0)},   {0x0A, 1, QColor(128, 255, 0)},   {0x08, 1, QColor(128, 255, 0)},
        {0x20, 5, QColor(0, 0, 0)},       {0x2F, 5, QColor(0, 0, 0)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MapNodeState(c.Flags), c.State) << int(c.Flags);
        EXPECT_EQ(MapNodeColour(MapNodeState(c.Flags)), c.Fill) << int(c.Flags);
    }
    EXPECT_EQ(MapNodeColour(2), QColor(0, 128, 255));
    EXPECT_EQ(MapNodeColour(200), QColor(0, 128, 255));
}

class MapsEngineTest : public MapsTest, public ::testing::WithParamInterface<bool> {};

// Moving by drag (only beyond the radius, only on Yes), inserting with its checks (length, unknown
// or deleted node, a node already on the map moves instead), the popup per hit, and deleting from
// the map; every change is in the database and in what the view shows.
TEST_P(MapsEngineTest, PlaceMoveAndRemoveNodes)
{
    Picture("ground.png");
    Setup << NodeRow("0010", "Front", 1, 1) << NodeRow("0011", "Back", 1, 1) << NodeRow("0012", "Old", 1, 1, true)
          << MapRow(1, "Ground floor", "ground.png") << Placed(1, "0010", 50, 60);
    auto w = Start(GetParam());
    ASSERT_TRUE(w);
    TfrmMaps* view = OpenMapView(w->Workstation(), *w, 1);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->windowTitle(), "Map: Ground floor");
    EXPECT_EQ(view->Painter()->size(), QSize(200, 150));
    EXPECT_EQ(Shown(view), QStringList{"0010 50,60"});
    EXPECT_EQ(ControlsWithoutAccessibleName(view), QStringList{});

    // Ten pixels away is still on the node; eleven asks, and No leaves it.
    Drag(view, {45, 55}, {60, 70});
    Drag(view, {50, 60}, {40, 50});
    EXPECT_TRUE(Dialogs.Calls.isEmpty());
    Dialogs.Answers = {TAnswer::No};
    Drag(view, {50, 60}, {61, 60});
    ASSERT_EQ(DialogTexts(), QStringList{"confirmation: Are you sure you want to move this node?"});
    EXPECT_EQ(Shown(view), QStringList{"0010 50,60"});
    Dialogs.Calls.clear();
    Drag(view, {50, 60}, {50, 49});
    EXPECT_EQ(DialogTexts(), QStringList{"confirmation: Are you sure you want to move this node?"});
    EXPECT_EQ(Shown(view), QStringList{"0010 50,49"});
    EXPECT_EQ(Placements(1), QStringList{"0010 50,49"});
    // A press beside every node drags nothing.
    Dialogs.Calls.clear();
    Drag(view, {150, 100}, {10, 10});
    EXPECT_TRUE(Dialogs.Calls.isEmpty());

    // Empty picture: only the insert item; on a node: its commands, not the insert item.
    EXPECT_EQ(PopupAt(view, {120, 100}), QStringList{"mnuPlaceNode"});
    Dialogs.Inputs = {QString("12"), std::nullopt, QString("0012"), QString("9999"), QString("00\"1"), QString("0011")};
    for (int i = 0; i < 6; ++i)
        Trigger(view, "mnuPlaceNode");
    EXPECT_EQ(DialogTexts(), (QStringList{"input: Insert node number", "warning: This is not a valid node number",
                                          "input: Insert node number", "warning: This is not a valid node number",
                                          "input: Insert node number", "warning: Node not found",
                                          "input: Insert node number", "warning: Node not found",
                                          "input: Insert node number", "warning: Node not found",
                                          "input: Insert node number"}));
    EXPECT_EQ(Shown(view), (QStringList{"0010 50,49", "0011 120,100"}));
    EXPECT_EQ(Placements(1), (QStringList{"0010 50,49", "0011 120,100"}));

    // A node already on the map is moved to the pressed point on Yes, left on No.
    Dialogs.Calls.clear();
    EXPECT_EQ(PopupAt(view, {150, 20}), QStringList{"mnuPlaceNode"});
    Dialogs.Inputs = {QString("0010"), QString("0010")};
    Dialogs.Answers = {TAnswer::No};
    Trigger(view, "mnuPlaceNode");
    EXPECT_EQ(Placements(1), (QStringList{"0010 50,49", "0011 120,100"}));
    Trigger(view, "mnuPlaceNode");
    EXPECT_EQ(DialogTexts().last(), "information: This node is already on this map. Do you want to move it to this position?");
    EXPECT_EQ(Shown(view), (QStringList{"0010 150,20", "0011 120,100"}));
    view->OpenMap(1);
    EXPECT_EQ(Shown(view), (QStringList{"0010 150,20", "0011 120,100"}));

    // The node's own items; the door command goes to the controller; delete asks nothing.
    EXPECT_EQ(PopupAt(view, {125, 105}),
              (QStringList{"mnuOpenDoor", "mnuContOpen", "mnuContClosed", "N1", "mnuDelete", "mnuNodeProps"}));
    Trigger(view, "mnuOpenDoor");
    ASSERT_TRUE(Eventually([&] { return Controller.Packets(0x46).size() == 1; }));
    EXPECT_EQ(Controller.Packets(0x46), QStringList{"46 00 90 08 00 11 00 00"});
    Dialogs.Calls.clear();
    PopupAt(view, {120, 100});
    Trigger(view, "mnuDelete");
    EXPECT_TRUE(Dialogs.Calls.isEmpty());
    EXPECT_EQ(Shown(view), QStringList{"0010 150,20"});
    EXPECT_EQ(Placements(1), QStringList{"0010 150,20"});
}

INSTANTIATE_TEST_SUITE_P(Engines, MapsEngineTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "MySQL" : "Embedded"; });

// Node status colours the circle in every view of the map; door and access messages pop up one
// balloon per view at the node; messages about nodes elsewhere or without a node are ignored.
TEST_F(MapsTest, MessagesColourTheCirclesAndPopBalloonsInEveryViewOfTheMap)
{
    Picture("ground.png");
    Setup << NodeRow("0010", "Front", 1, 1) << NodeRow("0011", "Back", 1, 1) << MapRow(1, "Ground floor", "ground.png")
          << Placed(1, "0010", 50, 60);
    auto w = Start();
    ASSERT_TRUE(w);
    TfrmMaps* first = OpenMapView(w->Workstation(), *w, 1);
    TfrmMaps* second = OpenMapView(w->Workstation(), *w, 1);
    ASSERT_TRUE(first && second);
    TZEPNode* front = FindNode(w->Workstation().NodeList(), "0010");
    TZEPNode* back = FindNode(w->Workstation().NodeList(), "0011");
    ASSERT_TRUE(front && back);

    auto fill = [](TfrmMaps* view) { return view->Painter()->grab().toImage().pixelColor(50, 60); };
    EXPECT_EQ(fill(first), QColor(0, 128, 255));
    front->StatusFlags = 0x02 | 0x04;
    Post(*w, TViewMessage::NodeState, front);
    EXPECT_EQ(fill(first), QColor(255, 128, 0));
    EXPECT_EQ(fill(second), QColor(255, 128, 0));
    front->StatusFlags = 0x20 | 0x01;
    Post(*w, TViewMessage::NodeState, front);
    EXPECT_EQ(fill(second), QColor(0, 0, 0));

    TMutationRow row;
    row.CardNumber = "0A1B2C3D";
    row.CardHolder = "Anna";
    row.MutReason = 5;
    auto shared = std::make_shared<const TMutationRow>(row);
    Post(*w, TViewMessage::RefusedAccess, back, shared);
    Post(*w, TViewMessage::RefusedAccess, nullptr, shared);
    Post(*w, TViewMessage::DoorContact, back);
    EXPECT_TRUE(Balloons().isEmpty());

    Post(*w, TViewMessage::RefusedAccess, front, shared);
    QList<TBalloon*> balloons = Balloons();
    ASSERT_EQ(balloons.size(), 2);
    for (TBalloon* b : balloons) {
        EXPECT_EQ(b->Title(), "No access");
        EXPECT_EQ(b->Text(), "No access:\r\n\r\nAntipassback active");
        EXPECT_EQ(b->Icon(), TBalloonIcon::Error);
        EXPECT_EQ(b->Seconds(), 10);
        EXPECT_FALSE(b->isActiveWindow());
    }
    // Below the point, extending to the left: the tail's tip 20 pixels from the right edge.
    const QPoint anchor = first->Painter()->mapToGlobal(QPoint(50, 60));
    EXPECT_TRUE(balloons[0]->geometry().topLeft() == QPoint(anchor.x() - balloons[0]->width() + 20, anchor.y() - 2)
                || balloons[1]->geometry().topLeft() == QPoint(anchor.x() - balloons[1]->width() + 20, anchor.y() - 2));
    // A click anywhere on it closes it.
    QTest::mouseClick(balloons[0], Qt::LeftButton, {}, QPoint(balloons[0]->width() / 2, balloons[0]->height() - 5));
    EXPECT_TRUE(Eventually([] { return Balloons().size() == 1; }));
    delete Balloons().value(0);

    const struct {
        TViewMessage Id;
        QString Title, Text;
        TBalloonIcon Icon;
        int Seconds;
    } kinds[] = {
        {TViewMessage::DoorContact, "Door contact alert!", "Door contact alert!", TBalloonIcon::Warning, 20},
        {TViewMessage::Doorbell, "Somebody at the door", "Somebody at the door", TBalloonIcon::Info, 30},
        {TViewMessage::GrantedAccess, "Access granted", "Access granted:\r\n\r\nAnna", TBalloonIcon::Info, 10},
    };
    for (const auto& k : kinds) {
        Post(*w, k.Id, front, shared);
        balloons = Balloons();
        ASSERT_EQ(balloons.size(), 2) << k.Title.toStdString();
        EXPECT_EQ(balloons[0]->Title(), k.Title);
        EXPECT_EQ(balloons[0]->Text(), k.Text);
        EXPECT_EQ(balloons[0]->Icon(), k.Icon);
        EXPECT_EQ(balloons[0]->Seconds(), k.Seconds);
        qDeleteAll(balloons);
    }
}

// A balloon goes by itself when its time is up.
TEST(Balloon, ClosesWhenItsTimeIsUp)
{
    QPointer<TBalloon> balloon = TBalloon::Show({300, 300}, 1, 1, TBalloonIcon::Warning, "Text", "Title");
    EXPECT_TRUE(balloon->isVisible());
    EXPECT_EQ(balloon->geometry().bottomLeft() + QPoint(0, 1), QPoint(280, 300));
    EXPECT_TRUE(QTest::qWaitFor([&] { return balloon.isNull(); }, 30000));
}

// A picture that is missing or is no picture is told and leaves no view; the other views stay.
TEST_F(MapsTest, AMissingOrBrokenPictureClosesTheView)
{
    Picture("ground.png");
    QDir().mkpath(Home.File("maps"));
    QFile broken(Home.File("maps/broken.png"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    Setup << NodeRow("0010", "Front", 1, 1) << MapRow(1, "Ground floor", "ground.png") << MapRow(2, "Cellar", "cellar.png")
          << MapRow(3, "Roof", "broken.png");
    auto w = Start();
    ASSERT_TRUE(w);
    const int before = w->ChildViews().size();
    TfrmMaps* ground = OpenMapView(w->Workstation(), *w, 1);
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(OpenMapView(w->Workstation(), *w, 2), nullptr);
    EXPECT_EQ(OpenMapView(w->Workstation(), *w, 3), nullptr);
    EXPECT_EQ(DialogTexts(), (QStringList{"warning: Image not found (" + Home.File("maps/cellar.png") + ")",
                                          "warning: Image cannot be read (" + Home.File("maps/broken.png") + ")"}));
    EXPECT_EQ(w->ChildViews().size(), before + 1);

    // A map without a record stays an empty view.
    TfrmMaps* none = OpenMapView(w->Workstation(), *w, 99);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->windowTitle(), "Map");

    // The picture gone while the view is open: the next reload closes that view only.
    QFile::remove(Home.File("maps/ground.png"));
    PopupAt(ground, {20, 20});
    Dialogs.Inputs = {QString("0010")};
    Trigger(ground, "mnuPlaceNode");
    EXPECT_TRUE(Eventually([&] { return MapViews(*w).size() == 1; }));
    EXPECT_EQ(MapViews(*w), QList<TfrmMaps*>{none});
}
