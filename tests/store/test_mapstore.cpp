// Maps through their store: names as typed, a picture written only with its row, and units of
// work that leave the maps and their placements as they were when a statement fails.
#include "storefixture.h"

#include <QDir>
#include <QFile>

namespace {

// Each row comes back as one string with its columns joined by '|', so comparing two snapshots of
// this list shows any change to a map's id, name or image name.
const QString MapRows = QStringLiteral("SELECT MapID, MapName, MapImage FROM Maps ORDER BY MapID");
// Ordered by map and then node number, so two snapshots are equal only if the same nodes sit on
// the same maps at the same coordinates.
const QString PlacementRows = QStringLiteral("SELECT MapID, NodeNumber, XPos, YPos FROM MapNodes ORDER BY MapID, NodeNumber");

class TMapStoreTest : public TStoreTest {
protected:
    void SetUp() override
    {
        TStoreTest::SetUp();
        // Picture files are written under maps/ in the test's home, so the folder must exist
        // before any test saves a picture.
        QDir().mkpath(Home.File(QStringLiteral("maps")));
    }
    TMapStore& Maps() { return Store->Maps(); }
    // Add hands back the new row's id through the pointer, and Save then fills in the name and
    // image. Both steps only report failures, so a failed Add still returns the id's starting
    // value of 0.
    int AddMap(const QString& name, const QString& image = {})
    {
        int id = 0;
        EXPECT_TRUE(Maps().Add(&id));
        EXPECT_TRUE(Maps().Save({id, name, image}));
        return id;
    }
    void AddNode(const QString& number, bool deleted = false)
    {
        // Every node goes into group 1 with the name "Door". The number is spliced between double
        // quotes, so callers pass plain numbers here. A deleted node still has a row, which lets a
        // test check that Place treats it as absent.
        Run(QStringLiteral("INSERT INTO Node (NGID, NodeNumber, NodeName, Deleted) VALUES(1, \"%1\", \"Door\", %2)")
                .arg(number)
                .arg(deleted ? 1 : 0));
    }
    QByteArray FileContents(const QString& image) const
    {
        QFile file(Home.File(QStringLiteral("maps/") + image));
        // A file that cannot be opened reads as "(none)", so a missing picture compares unequal to
        // any expected bytes, even an empty array.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }
};

TEST_P(TMapStoreTest, NamesComeBackExactlyAsTyped)
{
    for (const QString& name : AwkwardNames()) {
        SCOPED_TRACE(name.toStdString());
        // Each name gets a fresh map and id, so earlier rounds cannot satisfy the checks of a
        // later one.
        const int id = AddMap(name, QStringLiteral("plan.png"));
        TRoadMap map;
        ASSERT_TRUE(Maps().Find(id, map));
        EXPECT_EQ(map.MapName, name);
        EXPECT_EQ(map.MapImage, QStringLiteral("plan.png"));
        bool listed = false;
        for (const TRoadMap& row : Maps().List())
            listed = listed || (row.MapID == id && row.MapName == name);
        EXPECT_TRUE(listed);
    }
}

// The picture is written only for a row that is saved, and a row is saved only with its picture.
TEST_P(TMapStoreTest, APictureIsWrittenOnlyTogetherWithItsRow)
{
    // The row starts with old.png, so the before snapshot holds an image name that every failed
    // save below must leave in place.
    const int id = AddMap(QStringLiteral("Ground floor"), QStringLiteral("old.png"));
    const QByteArray picture("the picture as chosen");
    const QStringList before = Rows(MapRows);

    // The engine refuses the row: no file.
    FailNext(QStringLiteral("^UPDATE Maps"));
    // This overload of Save writes the picture as well as the row. With the UPDATE refused, the
    // reason must carry the engine's message and upper.png must not appear.
    const TStoreResult refused = Maps().Save({id, QStringLiteral("Upper"), QStringLiteral("upper.png")}, picture);
    EXPECT_TRUE(refused.IsFailure());
    EXPECT_TRUE(refused.Reason().contains(QStringLiteral("refused by the test"))) << refused.Reason().toStdString();
    EXPECT_EQ(Rows(MapRows), before);
    EXPECT_FALSE(QFile::exists(Home.File(QStringLiteral("maps/upper.png"))));

    // The file cannot be written (a folder stands in its place): the row stays, the reason names the file.
    ASSERT_TRUE(QDir().mkpath(Home.File(QStringLiteral("maps/blocked.png"))));
    // A folder already stands at the target path, so the file write fails even though the UPDATE
    // would succeed. The unchanged snapshot shows that the row's change does not survive the
    // failed write.
    const TStoreResult blocked = Maps().Save({id, QStringLiteral("Upper"), QStringLiteral("blocked.png")}, picture);
    EXPECT_TRUE(blocked.IsFailure());
    EXPECT_TRUE(blocked.Reason().startsWith(QStringLiteral("The map picture could not be saved as ")))
        << blocked.Reason().toStdString();
    EXPECT_TRUE(blocked.Reason().contains(QStringLiteral("blocked.png")));
    EXPECT_EQ(Rows(MapRows), before);

    // Names that would leave maps/: nothing written.
    for (const QString& image : {QStringLiteral("../out.png"), QStringLiteral("a\\b.png"), QStringLiteral(".."), QString()}) {
        // Every name here would reach outside maps/ or is empty, and each is refused with the same
        // reason before anything is written.
        SCOPED_TRACE(image.toStdString());
        const TStoreResult saved = Maps().Save({id, QStringLiteral("Upper"), image}, picture);
        EXPECT_TRUE(saved.IsRefusal());
        EXPECT_EQ(saved.Reason(), QStringLiteral("This is not a valid file name"));
    }
    // "../out.png" would land in the home folder, one level above maps/, so the check looks there.
    EXPECT_FALSE(QFile::exists(Home.File(QStringLiteral("out.png"))));
    EXPECT_EQ(Rows(MapRows), before);

    // A map removed meanwhile at another workstation gets neither row nor file.
    const int gone = AddMap(QStringLiteral("Cellar"));
    // A second connection stands for another workstation, and its delete is not seen by the
    // store's own connection until the store looks at the row again.
    std::unique_ptr<TMyDBConnector> other = NewConnector();
    ASSERT_TRUE(other->Connect());
    ASSERT_TRUE(other->Execute(QStringLiteral("DELETE * FROM Maps WHERE MapID = ?"), {gone}));
    const TStoreResult removed = Maps().Save({gone, QStringLiteral("Cellar"), QStringLiteral("cellar.png")}, picture);
    EXPECT_TRUE(removed.IsRefusal());
    // The refusal names the map by the name passed to Save, and no cellar.png is written.
    EXPECT_EQ(removed.Reason(), QStringLiteral("Map \"Cellar\" no longer exists."));
    EXPECT_FALSE(QFile::exists(Home.File(QStringLiteral("maps/cellar.png"))));
    // The snapshot was taken before Cellar was added, and Cellar is gone again, so the rows must
    // match it exactly.
    EXPECT_EQ(Rows(MapRows), before);

    // Done: both, the file as given.
    ASSERT_TRUE(Maps().Save({id, QStringLiteral("Upper"), QStringLiteral("upper.png")}, picture));
    // The file holds exactly the bytes passed to Save, and it bears the image name as given.
    EXPECT_EQ(FileContents(QStringLiteral("upper.png")), picture);
    TRoadMap map;
    ASSERT_TRUE(Maps().Find(id, map));
    EXPECT_EQ(map.MapImage, QStringLiteral("upper.png"));
}

TEST_P(TMapStoreTest, NodesArePlacedOnlyWhenTheyExistAndAFailedRemovalKeepsMapAndPlacements)
{
    AddNode(QStringLiteral("0010"));
    AddNode(QStringLiteral("0011"));
    // 0012 is marked deleted, so Place must refuse it even though its row exists.
    AddNode(QStringLiteral("0012"), true);
    const int id = AddMap(QStringLiteral("Ground floor"));
    // A second map shows that removing the first leaves the placements of other maps alone.
    const int cellar = AddMap(QStringLiteral("Cellar"));

    // The deleted node, a number with no row, and a number holding a double quote must all give
    // the same refusal, and none of them may be placed.
    for (const QString& number : {QStringLiteral("0012"), QStringLiteral("9999"), QStringLiteral("00\"1")}) {
        SCOPED_TRACE(number.toStdString());
        const TStoreResult placed = Maps().Place(id, number, {5, 5});
        EXPECT_TRUE(placed.IsRefusal());
        EXPECT_EQ(placed.Reason(), QStringLiteral("Node not found"));
    }
    ASSERT_TRUE(Maps().Place(id, QStringLiteral("0010"), {50, 60}));
    ASSERT_TRUE(Maps().Place(id, QStringLiteral("0011"), {1, 2}));
    // The same node may sit on two maps at once.
    ASSERT_TRUE(Maps().Place(cellar, QStringLiteral("0010"), {7, 7}));
    // Move changes the point of an existing placement, and Unplace takes 0011 off this map only.
    ASSERT_TRUE(Maps().Move(id, QStringLiteral("0010"), {150, 20}));
    ASSERT_TRUE(Maps().Unplace(id, QStringLiteral("0011")));
    QVector<TMapPlacement> placements;
    ASSERT_TRUE(Maps().Placements(id, placements));
    // Only 0010 is left, at the point it was moved to, not the point it was placed at.
    ASSERT_EQ(placements.size(), 1);
    EXPECT_EQ(placements[0].NodeNumber, QStringLiteral("0010"));
    EXPECT_EQ(placements[0].Point, QPoint(150, 20));

    // The map's row is refused after its placements went: both stay.
    const QStringList maps = Rows(MapRows);
    const QStringList placed = Rows(PlacementRows);
    // The ".*" lets the pattern match the Maps delete whether or not a "*" follows DELETE, and it
    // does not match a delete from MapNodes.
    FailNext(QStringLiteral("^DELETE.* FROM Maps"));
    const TStoreResult removed = Maps().Remove(id);
    EXPECT_TRUE(removed.IsFailure());
    EXPECT_TRUE(removed.Reason().contains(QStringLiteral("refused by the test"))) << removed.Reason().toStdString();
    EXPECT_EQ(Rows(MapRows), maps);
    // The placement snapshot is unchanged, so the placements deleted earlier in the same removal
    // must come back when the map's own delete fails.
    EXPECT_EQ(Rows(PlacementRows), placed);

    ASSERT_TRUE(Maps().Remove(id));
    // A removal with no failure takes this map's placements with it. Only the cellar's placement
    // of 0010 at 7,7 is left, written as MapID|NodeNumber|XPos|YPos.
    EXPECT_EQ(Rows(PlacementRows), QStringList{QStringLiteral("%1|0010|7|7").arg(cellar)});
}

} // namespace

// The TEST_P cases above run only once this instantiation supplies their parameter values.
ZEP_INSTANTIATE_ENGINES(TMapStoreTest);
