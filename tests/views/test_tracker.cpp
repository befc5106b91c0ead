#include "mapsfixture.h"

#include "common/usersettings.h"
#include "views/monitor/frmmuttracker.h"

#include <QLabel>

namespace {
void WriteJpeg(const QString& path, QColor colour)
{
    QDir().mkpath(QFileInfo(path).path());
    QImage image(40, 60, QImage::Format_RGB32);
    image.fill(colour);
    EXPECT_TRUE(image.save(path, "JPG"));
}
std::shared_ptr<const TMutationRow> Access(const QString& card, const QString& holder, const QString& text, int reason)
{
    TMutationRow row;
    row.CardNumber = card;
    row.CardHolder = holder;
    row.MutText = text;
    row.MutReason = uint8_t(reason);
    return std::make_shared<const TMutationRow>(row);
}
} // namespace

class TrackerTest : public MapsTest {
protected:
    void TearDown() override
    {
        WriteRegBool(QString(), "ShowTrackerWindow", false);
        MapsTest::TearDown();
    }
    static QStringList Lines(TfrmMutTracker* view)
    {
        QStringList out;
        for (const char* name : {"Label1", "lblMsgTitle", "lblMessage", "lblSubMessage"})
            out << Child<QLabel>(view, name)->text();
        return out;
    }
};

// The photograph of the card, else the default picture beside the program; the texts of each
// event replace the previous ones, a granted card clears the reason line, a card without a card
// holder shows no name.
TEST_F(TrackerTest, ShowsThePhotographOrTheDefaultWithTheDecision)
{
    Setup << Holder(1, 1, "0A1B2C3D", "Anna") << Holder(1, 1, "11111111", "Bram");
    WriteJpeg(Home.File("defaultuser.jpg"), Qt::gray);
    auto w = Start();
    ASSERT_TRUE(w);
    WriteJpeg(CardHolderImageFile(w->Workstation(), "0A1B2C3D"), Qt::red);
    ASSERT_TRUE(w->OpenRegistered("mnuWindowShowTracker"));
    auto* view = qobject_cast<TfrmMutTracker*>(w->FindView(TfrmMutTracker::staticMetaObject, false));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->windowTitle(), "Tracker");
    EXPECT_EQ(view->PictureFile(), Home.File("defaultuser.jpg"));
    // It can be minimised, not maximised.
    EXPECT_TRUE(Eventually([&] { return !(view->parentWidget()->windowFlags() & Qt::WindowMaximizeButtonHint); }));
    EXPECT_TRUE(view->parentWidget()->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(view->parentWidget()->isVisible());

    Post(*w, TViewMessage::RefusedAccess, nullptr, Access("11111111", "Bram", "No access", 3));
    EXPECT_EQ(view->PictureFile(), Home.File("defaultuser.jpg"));
    EXPECT_EQ(Lines(view), (QStringList{"", "Bram", "No access", "Out of date"}));
    Post(*w, TViewMessage::GrantedAccess, nullptr, Access("0a1b2c3d", "Anna", "Access granted", 3));
    EXPECT_EQ(view->PictureFile(), FindCardHolderImage(w->Workstation(), "0A1B2C3D"));
    EXPECT_FALSE(Child<QLabel>(view, "imgUser")->pixmap().isNull());
    EXPECT_EQ(Lines(view), (QStringList{"", "Anna", "Access granted", ""}));
    Post(*w, TViewMessage::RefusedAccess, nullptr, Access("99999999", "", "No access", 1));
    EXPECT_EQ(Lines(view), (QStringList{"", "", "No access", "Not in database"}));
    EXPECT_TRUE(Dialogs.Calls.isEmpty()) << DialogTexts().join('\n').toStdString();

    // Opened once: the menu item brings the open one to the front.
    ASSERT_TRUE(w->OpenRegistered("mnuWindowShowTracker"));
    int trackers = 0;
    for (QWidget* v : w->Views())
        trackers += qobject_cast<TfrmMutTracker*>(v) != nullptr;
    EXPECT_EQ(trackers, 1);
}

// Whether the default picture exists is settled when the tracker opens; the tracker comes back at
// the start when it was open at the last exit.
TEST_F(TrackerTest, TheDefaultPictureCountsFromTheNextOpeningAndTheTrackerReturnsAtTheStart)
{
    WriteRegBool(QString(), "ShowTrackerWindow", true);
    auto w = Start();
    ASSERT_TRUE(w);
    auto* view = qobject_cast<TfrmMutTracker*>(w->FindView(TfrmMutTracker::staticMetaObject, false));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->PictureFile(), "");
    WriteJpeg(Home.File("defaultuser.jpg"), Qt::gray);
    Post(*w, TViewMessage::RefusedAccess, nullptr, Access("11111111", "Bram", "No access", 3));
    EXPECT_EQ(view->PictureFile(), "");
    EXPECT_EQ(Lines(view).at(1), "Bram");

    view->parentWidget()->close();
    EXPECT_TRUE(Eventually([&] { return !w->FindView(TfrmMutTracker::staticMetaObject, false); }));
    ASSERT_TRUE(w->OpenRegistered("mnuWindowShowTracker"));
    view = qobject_cast<TfrmMutTracker*>(w->FindView(TfrmMutTracker::staticMetaObject, false));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->PictureFile(), Home.File("defaultuser.jpg"));
    EXPECT_EQ(ControlsWithoutAccessibleName(view), QStringList{});
}
