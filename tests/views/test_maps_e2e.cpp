// Maps and the tracker with the controller simulator: a refused card at a node placed on an open
// map pops up the "No access" balloon there, and the tracker shows the card holder.
#include "mapsfixture.h"

#include "zepsim/simtestutil.h"

#include "views/monitor/frmmuttracker.h"

#include <QLabel>

using MapsSimTest = MapsTest;

TEST_F(MapsSimTest, ARefusedCardShowsTheBalloonAtItsNodeAndTheCardHolderInTheTracker)
{
    TSimProcess sim({"--tcp", "127.0.0.1:0", "--nodes", "002a"});
    ASSERT_NE(sim.Port(), 0);
    Picture("hall.png", {300, 200});
    Setup << LocalNode("002a", "Door", 0) << Holder(0, 1, "0a1b2c3d", "Anna") << MapRow(1, "Hall", "hall.png")
          << Placed(1, "002a", 120, 80);
    sim.Command("node option 002a 3 1");
    {
        TZEPProfile profile(Home.File("profiles/main.ini"));
        ASSERT_TRUE(profile.LoadProfile());
        profile.BroadcastNoAccess = true;
        profile.BroadcastAccess = true;
        ASSERT_TRUE(profile.SaveProfile(profile.FilePath, nullptr));
    }
    auto w = Start(false, sim.Port());
    ASSERT_TRUE(w);
    QDir().mkpath(QFileInfo(CardHolderImageFile(w->Workstation(), "0A1B2C3D")).path());
    QImage photo(40, 60, QImage::Format_RGB32);
    photo.fill(Qt::red);
    ASSERT_TRUE(photo.save(CardHolderImageFile(w->Workstation(), "0A1B2C3D"), "JPG"));

    TfrmMaps* map = OpenMapView(w->Workstation(), *w, 1);
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(w->OpenRegistered("mnuWindowShowTracker"));
    auto* tracker = qobject_cast<TfrmMutTracker*>(w->FindView(TfrmMutTracker::staticMetaObject, false));
    ASSERT_NE(tracker, nullptr);

    // The card is unknown to the controller: refused, "Not in database".
    sim.Command("present 0a1b2c3d 002a in");
    ASSERT_TRUE(Eventually([] { return !Balloons().isEmpty(); }));
    TBalloon* balloon = Balloons().first();
    EXPECT_EQ(balloon->Title(), "No access");
    EXPECT_EQ(balloon->Text(), "No access:\r\n\r\nNot in database");
    const QPoint anchor = map->Painter()->mapToGlobal(QPoint(120, 80));
    EXPECT_EQ(balloon->pos(), QPoint(anchor.x() - balloon->width() + 20, anchor.y() - 2));

    EXPECT_EQ(tracker->PictureFile(), FindCardHolderImage(w->Workstation(), "0a1b2c3d"));
    EXPECT_EQ(Child<QLabel>(tracker, "lblMsgTitle")->text(), "Anna");
    EXPECT_EQ(Child<QLabel>(tracker, "lblMessage")->text(), "No access");
    EXPECT_EQ(Child<QLabel>(tracker, "lblSubMessage")->text(), "Not in database");
}
