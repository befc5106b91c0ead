#include "cardholderfixture.h"

#include "db/mymsaccess.h"
#include "link/zepserver.h"
#include "ui/viewmessageevent.h"
#include "views/monitor/frmmutations.h"

#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QLocale>

using CardHolderEditorTest = CardHolderTest;

namespace {
// Presents a card at the enrolment reader and waits until the editor shows the controller's answer.
bool PresentAndWait(TTestController& controller, TfrmCardHolder* editor, const QString& card)
{
    controller.Present(card);
    return Eventually([&] {
        const QString status = editor->findChild<QLabel*>("lblCardStatusVal")->text();
        return editor->findChild<QLabel*>("lblCardNumberVal")->text() == card.toUpper() && !status.isEmpty()
            && status != "Checking status...";
    });
}
} // namespace

TEST_F(CardHolderEditorTest, NewCardFromThePresentedCardIsInsertedThenAddedAndPropertiesHalfASecondLater)
{
    Setup << LocalNode("0a1f", "Front desk") << LocalNode("0b20", "Garage") << LocalNode("0c30", "Plain", 0);
    auto w = Start();
    auto* list = w->OpenView<TfrmCardHolders>();
    Click(list, "cmdCardHoldersNew");
    ASSERT_EQ(Editors(*w).size(), 1);
    TfrmCardHolder* editor = Editors(*w).first();
    EXPECT_EQ(Child<QLabel>(editor, "lblCardNumberVal")->text(), "Waiting for card");
    // Only nodes that keep local cards are listed; no department exists, so "(none)" stands for DepID 0.
    auto* nodes = Child<QListWidget>(editor, "lstLocalNodes");
    ASSERT_EQ(nodes->count(), 2);
    EXPECT_EQ(nodes->item(1)->text(), "Garage");
    EXPECT_EQ(Child<QComboBox>(editor, "cboDepartment")->currentText(), "(none)");
    EXPECT_FALSE(Child<QTabWidget>(editor, "PageControl")->isTabEnabled(3));

    ASSERT_TRUE(PresentAndWait(Controller, editor, "0A1B2C3D"));
    EXPECT_EQ(StatusOf(editor), "OK");
    EXPECT_EQ(Controller.Packets(0x48), QStringList{"48 0a 1b 2c 3d 00 00 00"});
    Child<QLineEdit>(editor, "txtCardHolder")->setText("Jan \"de\" Vries");
    Child<QComboBox>(editor, "cboAG")->setCurrentIndex(2);
    Child<QCheckBox>(editor, "chkLimited")->setChecked(true);
    Child<QDateEdit>(editor, "dtpValidTill")->setDate(QDate(2012, 12, 31));
    Child<QLineEdit>(editor, "txtCustom8")->setText("x'; DROP TABLE CardHolders; --");
    nodes->item(0)->setCheckState(Qt::Checked);
    Controller.Clear();
    // OK again and Cancel during the pause between the packets change nothing.
    QTimer::singleShot(200, editor, [&] {
        Click(editor, "cmdOK");
        Click(editor, "cmdCancel");
        editor->parentWidget()->close();
    });
    Click(editor, "cmdOK");

    EXPECT_EQ(Column("SELECT CardHolder FROM CardHolders WHERE CardNumber = \"0A1B2C3D\""), QStringList{"Jan \"de\" Vries"});
    EXPECT_EQ(Column("SELECT AGID FROM CardHolders WHERE CardNumber = \"0A1B2C3D\""), QStringList{"3"});
    EXPECT_EQ(Column("SELECT DepID FROM CardHolders WHERE CardNumber = \"0A1B2C3D\""), QStringList{"0"});
    EXPECT_EQ(Column("SELECT CardCustom8 FROM CardHolders WHERE CardNumber = \"0A1B2C3D\""),
              QStringList{"x'; DROP TABLE CardHolders; --"});
    EXPECT_EQ(Column("SELECT CardInactive FROM CardHolders WHERE CardNumber = \"0A1B2C3D\"").value(0).left(10), "2012-12-31");
    EXPECT_EQ(Column("SELECT NodeNumber FROM LocalCardHolders WHERE CardNumber = \"0A1B2C3D\""), QStringList{"0a1f"});
    ASSERT_TRUE(Eventually([&] { return !Controller.Packets(0x50).isEmpty(); }));
    EXPECT_EQ(Controller.Packets(0x60), QStringList{"60 00 80 08 0a 1f 2c 3d"});
    EXPECT_EQ(Controller.Packets(0x49), QStringList{"49 0a 1b 2c 3d 00 00 00"});
    EXPECT_EQ(Controller.Packets(0x50), QStringList{"50 03 b1 52 00 00 00 00"});
    EXPECT_GE(Controller.MomentOf(0x50) - Controller.MomentOf(0x49), 495);
    const QStringList log = Home.LogMessages("actionlog.log");
    const int added = log.indexOf("Added 0A1B2C3D to DB");
    ASSERT_GE(added, 0);
    EXPECT_EQ(log.mid(added, 3), (QStringList{"Added 0A1B2C3D to DB", "Added 0A1B2C3D to server", "Updated card 0A1B2C3D"}));
    // The list that opened the editor shows the new card holder; the editor closed itself.
    Eventually([&] { return Editors(*w).isEmpty(); });
    EXPECT_TRUE(Editors(*w).isEmpty());
    ASSERT_EQ(list->Model()->rowCount(), 1);
    EXPECT_EQ(list->Model()->Row(0).CardNumber, "0A1B2C3D");
}

namespace {
// Opens the card holder the way every view does and returns its editor once the controller's
// answer about the card is shown.
TfrmCardHolder* OpenAndWait(TTestStation& w, const QString& card)
{
    OpenCardHolder(w.Workstation(), w, card);
    TfrmCardHolder* editor = nullptr;
    for (QMdiSubWindow* sub : w.ChildViews())
        if (auto* e = qobject_cast<TfrmCardHolder*>(sub->widget()))
            editor = e;
    if (!editor)
        return nullptr;
    Eventually([&] {
        const QString status = editor->findChild<QLabel*>("lblCardStatusVal")->text();
        return !status.isEmpty() && status != "Checking status...";
    });
    return editor;
}
} // namespace

// Editing on either engine: UPDATE with the validity date or NULL, local nodes in step, and only
// the properties sent when the controller already knows the card.
class CardHolderEngineTest : public CardHolderTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CardHolderEngineTest, ExistingCardIsUpdatedAndSentPropertiesOnly)
{
    Setup << LocalNode("0a1f", "Front desk") << LocalNode("0b20", "Garage")
          << "INSERT INTO Department (DepName) VALUES(\"Sales\")" << "INSERT INTO Department (DepName) VALUES(\"Admin\")"
          << Holder(2, 3, "12345678", "Piet") << "INSERT INTO LocalCardHolders (CardNumber, NodeNumber) VALUES (\"12345678\", \"0b20\")";
    auto w = Start(GetParam());
    ASSERT_TRUE(w);
    Controller.Known["12345678"] = 1;
    TfrmCardHolder* editor = OpenAndWait(*w, "12345678");
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->Editing());
    EXPECT_EQ(StatusOf(editor), "Card already in database");
    EXPECT_EQ(Child<QComboBox>(editor, "cboDepartment")->currentText(), "Admin"); // DepID 2
    EXPECT_EQ(Child<QComboBox>(editor, "cboAG")->currentIndex(), 2);
    EXPECT_FALSE(Child<QWidget>(editor, "txtCustomCardNumber")->isVisible());
    auto* nodes = Child<QListWidget>(editor, "lstLocalNodes");
    EXPECT_EQ(nodes->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(nodes->item(1)->checkState(), Qt::Checked);

    // First save: limited to the first of March 2024, Front desk added, Garage removed.
    Child<QLineEdit>(editor, "txtCardHolder")->setText("Piet Jansen");
    Child<QCheckBox>(editor, "chkLimited")->setChecked(true);
    Child<QDateEdit>(editor, "dtpValidTill")->setDate(QDate(2024, 3, 1));
    nodes->item(0)->setCheckState(Qt::Checked);
    nodes->item(1)->setCheckState(Qt::Unchecked);
    Controller.Clear();
    Click(editor, "cmdOK");
    EXPECT_EQ(Column("SELECT CardHolder FROM CardHolders WHERE CardNumber = \"12345678\""), QStringList{"Piet Jansen"});
    EXPECT_EQ(Column("SELECT CardInactive FROM CardHolders WHERE CardNumber = \"12345678\"").value(0).left(10), "2024-03-01");
    EXPECT_EQ(Column("SELECT NodeNumber FROM LocalCardHolders WHERE CardNumber = \"12345678\""), QStringList{"0a1f"});
    ASSERT_TRUE(Eventually([&] { return !Controller.Packets(0x50).isEmpty(); }));
    EXPECT_EQ(Controller.Packets(0x49), QStringList{});
    EXPECT_EQ(Controller.Packets(0x50), QStringList{"50 03 01 83 00 00 00 00"});
    EXPECT_EQ(Controller.Packets(0x60), (QStringList{"60 00 80 08 0a 1f 56 78", "60 00 80 09 0b 20 56 78"}));
    EXPECT_TRUE(Home.LogMessages("actionlog.log").contains("Updated cardholder 12345678"));
    Eventually([&] { return Editors(*w).isEmpty(); });

    // Second save without a validity date: NULL, not a zero date.
    editor = OpenAndWait(*w, "12345678");
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(Child<QCheckBox>(editor, "chkLimited")->isChecked());
    Child<QCheckBox>(editor, "chkLimited")->setChecked(false);
    Click(editor, "cmdOK");
    EXPECT_EQ(Column("SELECT CardInactive FROM CardHolders WHERE CardNumber = \"12345678\""), QStringList{"NULL"});
}

INSTANTIATE_TEST_SUITE_P(Engines, CardHolderEngineTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "MySQL" : "Embedded"; });

TEST_F(CardHolderEditorTest, ReplacingACardTakesTheNumberOfADeletedRowAndMovesLocalCards)
{
    Setup << LocalNode("0a1f", "Front desk") << Holder(0, 1, "11111111", "Old card")
          << Holder(0, 2, "22222222", "Long gone", 1)
          << "INSERT INTO LocalCardHolders (CardNumber, NodeNumber) VALUES (\"11111111\", \"0a1f\")";
    auto w = Start();
    Controller.Known["11111111"] = 1;
    TfrmCardHolder* editor = OpenAndWait(*w, "11111111");
    ASSERT_NE(editor, nullptr);

    // A second card the controller already knows cannot take the card holder over.
    Controller.Known["33333333"] = 1;
    ASSERT_TRUE(PresentAndWait(Controller, editor, "33333333"));
    EXPECT_EQ(StatusOf(editor), "Card already in database");
    Click(editor, "cmdOK");
    EXPECT_EQ(Dialogs.Calls.last().Text, "Supply a valid card first");
    EXPECT_EQ(Column("SELECT CardNumber FROM CardHolders WHERE NOT Deleted"), QStringList{"11111111"});

    // A free card, but the operator says No: nothing changes.
    ASSERT_TRUE(PresentAndWait(Controller, editor, "22222222"));
    EXPECT_EQ(StatusOf(editor), "OK");
    Dialogs.Answers = {TAnswer::No};
    Controller.Clear();
    Click(editor, "cmdOK");
    EXPECT_EQ(Dialogs.Calls.last().Text,
              "Are you sure you want to replace the card? Old card will be deleted and replaced with the current one!");
    EXPECT_EQ(Column("SELECT CardNumber FROM CardHolders ORDER BY CardNumber"), (QStringList{"11111111", "22222222"}));
    EXPECT_EQ(Editors(*w).size(), 1);

    // Yes: the old card leaves the controller, the deleted row of the new number goes first.
    Dialogs.Answers = {TAnswer::Yes};
    Click(editor, "cmdOK");
    EXPECT_EQ(Column("SELECT CardNumber FROM CardHolders"), QStringList{"22222222"});
    EXPECT_EQ(Column("SELECT CardHolder FROM CardHolders"), QStringList{"Old card"});
    EXPECT_EQ(Column("SELECT Deleted FROM CardHolders"), QStringList{"0"});
    EXPECT_EQ(Column("SELECT CardNumber FROM LocalCardHolders"), QStringList{"22222222"});
    ASSERT_TRUE(Eventually([&] { return !Controller.Packets(0x50).isEmpty(); }));
    EXPECT_EQ(Controller.Packets(0x4A), QStringList{"4a 11 11 11 11 00 00 00"});
    EXPECT_EQ(Controller.Packets(0x60), (QStringList{"60 00 80 09 0a 1f 11 11", "60 00 80 08 0a 1f 22 22"}));
    EXPECT_EQ(Controller.Packets(0x49), QStringList{"49 22 22 22 22 00 00 00"});
    EXPECT_TRUE(Home.LogMessages("actionlog.log").contains("Replacing card 11111111 -> 22222222"));
}

// A save the database does not take is told as an error; the editor stays with what was typed,
// and neither the controller nor the photograph hears of it.
TEST_F(CardHolderEditorTest, ASaveTheDatabaseDoesNotTakeIsShownAndChangesNothing)
{
    Setup << LocalNode("0a1f", "Front desk") << Holder(0, 1, "12345678", "Piet");
    auto w = Start();
    Controller.Known["12345678"] = 1;
    TfrmCardHolder* editor = OpenAndWait(*w, "12345678");
    ASSERT_NE(editor, nullptr);
    QImage picture(40, 60, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(Home.File("piet.png"), "PNG"));
    Dialogs.FileNames = {Home.File("piet.png")};
    Click(editor, "cmdLoadImage");
    Child<QLineEdit>(editor, "txtCardHolder")->setText("Piet Jansen");
    Child<QListWidget>(editor, "lstLocalNodes")->item(0)->setCheckState(Qt::Checked);
    Controller.Clear();

    auto* file = dynamic_cast<TMyMSAccess*>(w->Workstation().DBConnector());
    ASSERT_NE(file, nullptr);
    file->SimulateFullDisk(true);
    Click(editor, "cmdOK");
    file->SimulateFullDisk(false);
    EXPECT_EQ(Dialogs.Calls.last().Kind, "error");
    EXPECT_TRUE(Dialogs.Calls.last().Text.startsWith("The card holder was not saved.\n")) << Dialogs.Calls.last().Text.toStdString();
    EXPECT_EQ(Editors(*w).size(), 1);
    EXPECT_EQ(Column("SELECT CardHolder FROM CardHolders"), QStringList{"Piet"});
    EXPECT_EQ(Column("SELECT NodeNumber FROM LocalCardHolders"), QStringList{});
    EXPECT_FALSE(QFile::exists(CardHolderImageFile(w->Workstation(), "12345678")));
    EXPECT_TRUE(Controller.Received.empty());

    // OK again once the database takes it.
    Click(editor, "cmdOK");
    EXPECT_EQ(Column("SELECT CardHolder FROM CardHolders"), QStringList{"Piet Jansen"});
    EXPECT_EQ(Column("SELECT NodeNumber FROM LocalCardHolders"), QStringList{"0a1f"});
    EXPECT_TRUE(QFile::exists(CardHolderImageFile(w->Workstation(), "12345678")));
    EXPECT_EQ(Controller.Packets(0x60), QStringList{"60 00 80 08 0a 1f 56 78"});
    EXPECT_TRUE(Eventually([&] { return Editors(*w).isEmpty(); }));
}

TEST_F(CardHolderEditorTest, NothingIsWrittenWithoutAValidCard)
{
    auto w = Start();
    auto* editor = new TfrmCardHolder(w->Workstation(), *w);
    w->AddChildView(editor);
    // An old photograph of the number that is about to be enrolled.
    const QString photo = CardHolderImageFile(w->Workstation(), "44444444");
    QDir().mkpath(QFileInfo(photo).absolutePath());
    QImage(4, 4, QImage::Format_RGB32).save(photo, "JPG");
    const quint64 statements = w->Workstation().DBConnector()->StatementCount();

    Click(editor, "cmdOK"); // still waiting for a card
    EXPECT_TRUE(Dialogs.Calls.isEmpty());
    EXPECT_EQ(w->Workstation().DBConnector()->StatementCount(), statements);

    // Custom numbers that are not eight hexadecimal digits are refused, and no request goes out.
    for (const char* number : {"1234567", "1234567G"}) {
        Child<QLineEdit>(editor, "txtCustomCardNumber")->setText(number);
        Click(editor, "cmdCustomNumberCheck");
        EXPECT_EQ(Dialogs.Calls.last().Text, "A card number consists of 8 hexadecimal digits (0-9, A-F)") << number;
    }
    EXPECT_EQ(w->Workstation().Dispatcher()->LastPresentedCard, "");
    EXPECT_EQ(Child<QLabel>(editor, "lblCardNumberVal")->text(), "Waiting for card");

    // A typed number the controller does not answer about stays "Checking status...".
    Controller.AnswerStatus = false;
    Child<QLineEdit>(editor, "txtCustomCardNumber")->setText("44444444");
    Click(editor, "cmdCustomNumberCheck");
    ASSERT_TRUE(Eventually([&] { return !Controller.Packets(0x48).isEmpty(); }));
    EXPECT_EQ(StatusOf(editor), "Checking status...");
    Click(editor, "cmdLoadDefault");
    EXPECT_EQ(editor->ImageAction(), 2);
    Click(editor, "cmdOK");
    EXPECT_EQ(Dialogs.Calls.last().Text, "Supply a valid card first");
    EXPECT_EQ(Column("SELECT CardNumber FROM CardHolders"), QStringList{});
    EXPECT_TRUE(QFile::exists(photo)); // "Use default" on a new card deletes nothing
}

TEST_F(CardHolderEditorTest, CreditsAreSetAndShownFromTheControllersAnswer)
{
    Setup << Holder(0, 1, "12345678", "Piet");
    auto w = Start();
    Controller.Known["12345678"] = 1;
    TfrmCardHolder* editor = OpenAndWait(*w, "12345678");
    ASSERT_NE(editor, nullptr);
    auto* pages = Child<QTabWidget>(editor, "PageControl");
    ASSERT_TRUE(pages->isTabEnabled(3));
    Controller.Clear();
    pages->setCurrentIndex(3);
    Child<QLineEdit>(editor, "txtCreditsNewLeft")->setText("12");
    Child<QLineEdit>(editor, "txtCreditsNewRight")->setText("50");
    Click(editor, "cmdCreditsSet");
    Child<QLineEdit>(editor, "txtCreditsNewLeft")->setText("700");
    Click(editor, "cmdCreditsSet"); // 70000 does not fit in the packet
    EXPECT_EQ(Dialogs.Calls.last().Text, "Credits must be an amount from 0,00 to 655,35");
    ASSERT_TRUE(Eventually([&] { return Controller.Packets(0x5B).size() == 2; }));
    EXPECT_EQ(Controller.Packets(0x52), QStringList{"52 04 e2 00 00 00 00 00"});
    EXPECT_EQ(Controller.Sequence({0x5B, 0x52}), "5b 52 5b"); // the tab asks, the set asks again

    Controller.Send({0x5B, 0x04, 0xE2});
    ASSERT_TRUE(Eventually([&] { return Child<QLabel>(editor, "lblCreditsCurrentVal")->text() != "0"; }));
    EXPECT_EQ(Child<QLabel>(editor, "lblCreditsCurrentVal")->text(), QLocale().toCurrencyString(12.5));
}

TEST_F(CardHolderEditorTest, OpeningACardWhoseOnlyRowIsDeletedOffersToAddItAgain)
{
    Setup << Holder(0, 5, "0000ABCD", "Gone", 1);
    auto w = Start();

    // A row without a card number (a fire message) opens nothing and offers nothing.
    OpenCardHolder(w->Workstation(), *w, "");
    EXPECT_TRUE(Dialogs.Calls.isEmpty());
    Dialogs.Answers = {TAnswer::No};
    OpenCardHolder(w->Workstation(), *w, "0000ABCD");
    EXPECT_EQ(Dialogs.Calls.last().Text, "Card not found in local database, would you like to add this card?");
    EXPECT_TRUE(Editors(*w).isEmpty());
    EXPECT_EQ(Column("SELECT CardHolder FROM CardHolders"), QStringList{"Gone"});

    // Double click in the live list goes the same way; Yes replaces the deleted row.
    Dialogs.Answers = {TAnswer::Yes};
    ASSERT_TRUE(w->Mutations()->OpenCardHolder);
    w->Mutations()->OpenCardHolder("0000ABCD");
    EXPECT_EQ(Column("SELECT CardHolder FROM CardHolders"), QStringList{"0000ABCD"});
    EXPECT_EQ(Column("SELECT AGID FROM CardHolders"), QStringList{"1"});
    EXPECT_EQ(Column("SELECT Deleted FROM CardHolders"), QStringList{"0"});
    ASSERT_EQ(Editors(*w).size(), 1);
    EXPECT_TRUE(Editors(*w).first()->Editing());
    EXPECT_TRUE(Editors(*w).first()->isEnabled());
}

TEST_F(CardHolderEditorTest, PhotographIsStoredAsJpegUnderTheProfileAndRemovedByUseDefault)
{
    Setup << Holder(0, 1, "12345678", "Piet");
    auto w = Start();
    Controller.Known["12345678"] = 1;
    QImage picture(40, 60, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(Home.File("piet.png"), "PNG"));
    Home.WriteText("notapicture.png", "plain text");
    const QString stored = Home.File("data/main/userimages/12345678.jpg");
    ASSERT_EQ(CardHolderImageFile(w->Workstation(), "12345678"), stored);

    TfrmCardHolder* editor = OpenAndWait(*w, "12345678");
    ASSERT_NE(editor, nullptr);
    Dialogs.FileNames = {Home.File("notapicture.png"), Home.File("piet.png")};
    Click(editor, "cmdLoadImage"); // not a picture: ignored
    EXPECT_EQ(editor->ImageAction(), 0);
    Click(editor, "cmdLoadImage");
    EXPECT_EQ(editor->ImageAction(), 1);
    Click(editor, "cmdOK");
    QImageReader reader(stored);
    EXPECT_EQ(reader.format(), "jpeg");
    EXPECT_EQ(reader.size(), QSize(40, 60));

    // Shown when the card holder is opened again; "Use default" deletes the file on OK.
    Eventually([&] { return Editors(*w).isEmpty(); });
    editor = OpenAndWait(*w, "12345678");
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(Child<QLabel>(editor, "imgUser")->pixmap().isNull());
    Click(editor, "cmdLoadDefault");
    Click(editor, "cmdOK");
    EXPECT_FALSE(QFile::exists(stored));
}

// A card number that comes back in other letters (the reader's capitals for a number stored from
// an event in small letters) keeps its photograph.
TEST_F(CardHolderEditorTest, PhotographFollowsItsCardWhateverTheLetterCase)
{
    Setup << Holder(0, 1, "0a1b2c3d", "Piet");
    auto w = Start();
    Controller.Known["0A1B2C3D"] = 1;
    QImage picture(40, 60, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QDir().mkpath(Home.File("data/main/userimages"));
    const QString old = Home.File("data/main/userimages/0a1b2c3d.jpg");
    ASSERT_TRUE(picture.save(old, "JPG"));

    TfrmCardHolder* editor = OpenAndWait(*w, "0a1b2c3d");
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(Child<QLabel>(editor, "imgUser")->pixmap().isNull());
    ASSERT_TRUE(PresentAndWait(Controller, editor, "0A1B2C3D"));
    Click(editor, "cmdOK");
    EXPECT_EQ(Column("SELECT CardNumber FROM CardHolders"), QStringList{"0A1B2C3D"});

    Eventually([&] { return Editors(*w).isEmpty(); });
    editor = OpenAndWait(*w, "0A1B2C3D");
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(Child<QLabel>(editor, "imgUser")->pixmap().isNull());
    // A new picture replaces the old one under one name; "Use default" removes it.
    ASSERT_TRUE(picture.save(Home.File("new.png"), "PNG"));
    Dialogs.FileNames = {Home.File("new.png")};
    Click(editor, "cmdLoadImage");
    Click(editor, "cmdOK");
    EXPECT_EQ(QDir(Home.File("data/main/userimages")).entryList(QDir::Files), QStringList{"0A1B2C3D.jpg"});
    Eventually([&] { return Editors(*w).isEmpty(); });
    editor = OpenAndWait(*w, "0a1b2c3d");
    ASSERT_NE(editor, nullptr);
    Click(editor, "cmdLoadDefault");
    Click(editor, "cmdOK");
    EXPECT_TRUE(QDir(Home.File("data/main/userimages")).entryList(QDir::Files).isEmpty());
}
