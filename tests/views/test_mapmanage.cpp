#include "mapsfixture.h"

#include "views/maps/frmmapmanage.h"

#include <QLineEdit>
#include <QTreeWidget>

namespace {
QStringList Rows(TfrmMapManage& dialog)
{
    QStringList out;
    for (const TRoadMap& map : dialog.Maps())
        out << map.MapName;
    return out;
}
} // namespace

class MapManageTest : public MapsTest, public ::testing::WithParamInterface<bool> {};

// Adding twice gives two "New map" rows; choosing a picture and saving copies it into maps/ under
// the typed name, as it stands; saving again writes no file; deleting takes the placements along
// and leaves the picture.
TEST_P(MapManageTest, AddChooseSaveAndDeleteMaps)
{
    Picture("ground.png");
    Setup << NodeRow("0010", "Front", 1, 1) << MapRow(1, "Ground floor", "ground.png") << MapRow(2, "Cellar", "ground.png")
          << Placed(1, "0010", 5, 5) << Placed(2, "0010", 7, 7);
    auto w = Start(GetParam());
    ASSERT_TRUE(w);
    TfrmMapManage dialog(w->Workstation(), &w->Window());
    EXPECT_EQ(dialog.windowTitle(), "Manage maps");
    EXPECT_EQ(ControlsWithoutAccessibleName(&dialog), QStringList{});
    EXPECT_EQ(Rows(dialog), (QStringList{"Cellar", "Ground floor"}));
    auto* panel = Child<QWidget>(&dialog, "pnlMap");
    EXPECT_TRUE(panel->isHidden());

    Child<QAction>(&dialog, "mnuAdd")->trigger();
    Child<QAction>(&dialog, "mnuAdd")->trigger();
    EXPECT_EQ(Rows(dialog), (QStringList{"Cellar", "Ground floor", "New map", "New map"}));
    EXPECT_EQ(Column("SELECT MapName FROM Maps WHERE MapImage = \"\""), (QStringList{"New map", "New map"}));

    // A new map has no picture; choosing one shows it and proposes its file name.
    dialog.SelectRow(2);
    EXPECT_FALSE(panel->isHidden());
    EXPECT_TRUE(dialog.Picture().isNull());
    EXPECT_TRUE(Dialogs.Calls.isEmpty()) << DialogTexts().join('\n').toStdString();
    const QString chosen = QDir::temp().filePath("zep-chosen-plan.png");
    QImage plan(64, 32, QImage::Format_RGB32);
    plan.fill(Qt::green);
    ASSERT_TRUE(plan.save(chosen, "PNG"));
    Dialogs.FileNames = {chosen};
    QTest::mouseClick(Child<QWidget>(&dialog, "imgMap"), Qt::LeftButton);
    EXPECT_EQ(dialog.Picture().size(), QSize(64, 32));
    auto* file = Child<QLineEdit>(&dialog, "txtMapImageFileName");
    EXPECT_EQ(file->text(), "zep-chosen-plan.png");
    EXPECT_FALSE(QFile::exists(Home.File("maps/zep-chosen-plan.png")));

    // Saved under the typed name, in the picture's own format; name and file stored with quotes kept.
    file->setText("upper.jpg");
    Child<QLineEdit>(&dialog, "txtMapName")->setText("Upper \"east\"");
    Dialogs.Calls.clear();
    Click(&dialog, "cmdSaveMap");
    EXPECT_EQ(DialogTexts(), QStringList{"information: Map saved!"});
    QFile copy(Home.File("maps/upper.jpg"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    QFile original(chosen);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), original.readAll());
    copy.close();
    EXPECT_EQ(Column("SELECT MapImage FROM Maps WHERE MapName = \"Upper \"\"east\"\"\""), QStringList{"upper.jpg"});

    // Saving again without a change writes no file.
    QFile::remove(Home.File("maps/upper.jpg"));
    Click(&dialog, "cmdSaveMap");
    EXPECT_FALSE(QFile::exists(Home.File("maps/upper.jpg")));

    // A name with a folder in it is refused; nothing is written.
    file->setText("../out.png");
    Dialogs.Calls.clear();
    Click(&dialog, "cmdSaveMap");
    EXPECT_EQ(DialogTexts(), QStringList{"warning: This is not a valid file name"});
    EXPECT_FALSE(QFile::exists(Home.File("out.png")));

    // Delete asks; No keeps it, Yes removes the map and its placements, not the picture.
    dialog.SelectRow(1);
    EXPECT_EQ(Child<QLineEdit>(&dialog, "txtMapName")->text(), "Ground floor");
    EXPECT_EQ(dialog.Picture().size(), QSize(200, 150));
    Dialogs.Calls.clear();
    Dialogs.Answers = {TAnswer::No, TAnswer::Yes};
    Child<QAction>(&dialog, "mnuDelete")->trigger();
    EXPECT_EQ(Rows(dialog).size(), 4);
    Child<QAction>(&dialog, "mnuDelete")->trigger();
    EXPECT_EQ(DialogTexts(), (QStringList{"confirmation: Are you sure you want to delete this map?",
                                          "confirmation: Are you sure you want to delete this map?"}));
    EXPECT_EQ(Rows(dialog), (QStringList{"Cellar", "New map", "Upper \"east\""}));
    EXPECT_TRUE(panel->isHidden());
    EXPECT_EQ(Column("SELECT MapID FROM MapNodes"), QStringList{"2"});
    EXPECT_TRUE(QFile::exists(Home.File("maps/ground.png")));
    QFile::remove(chosen);
}

// A map removed at another workstation while the dialog shows it: the save says so, never "Map
// saved!", and its chosen picture is not copied.
TEST_P(MapManageTest, ASaveTheDatabaseDoesNotTakeIsNotReportedAsSavedAndCopiesNoPicture)
{
    Setup << MapRow(1, "Ground floor", "");
    auto w = Start(GetParam());
    ASSERT_TRUE(w);
    TfrmMapManage dialog(w->Workstation(), &w->Window());
    dialog.SelectRow(0);
    const QString chosen = Picture("chosen.png");
    Dialogs.FileNames = {chosen};
    QTest::mouseClick(Child<QWidget>(&dialog, "imgMap"), Qt::LeftButton);
    Child<QLineEdit>(&dialog, "txtMapImageFileName")->setText("upper.png");
    ASSERT_TRUE(Db().ExecuteAny("DELETE FROM Maps WHERE MapID = 1"));

    Dialogs.Calls.clear();
    Click(&dialog, "cmdSaveMap");
    EXPECT_EQ(DialogTexts(), QStringList{"warning: Map \"Ground floor\" no longer exists."});
    EXPECT_FALSE(QFile::exists(Home.File("maps/upper.png")));
}

INSTANTIATE_TEST_SUITE_P(Engines, MapManageTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "MySQL" : "Embedded"; });

// The Maps menu opens a new view of the chosen map each time; "Edit..." runs the dialog.
TEST_F(MapsTest, TheMapsMenuOpensANewViewOfTheChosenMap)
{
    Picture("ground.png");
    Setup << MapRow(4, "Ground floor", "ground.png");
    auto w = Start();
    ASSERT_TRUE(w);
    // The frame's menu as the frame fills it.
    auto* menu = new QMenu(&w->Window());
    menu->setObjectName("mnuMapsOpen");
    InstallMapViews(w->Workstation(), *w);
    QAction* item = menu->addAction("Ground floor");
    item->setData(4);
    item->trigger();
    item->trigger();
    ASSERT_EQ(MapViews(*w).size(), 2);
    EXPECT_EQ(MapViews(*w).at(1)->windowTitle(), "Map: Ground floor");

    QStringList shown;
    Dialogs.OnExec = [&](QDialog& dialog) {
        shown << dialog.windowTitle();
        return int(QDialog::Rejected);
    };
    EXPECT_TRUE(w->OpenRegistered("mnuMapsEdit"));
    EXPECT_EQ(shown, QStringList{"Manage maps"});
}
