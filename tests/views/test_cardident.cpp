/*
 * Checks the card identification view and the upload of all card holders. The view checks a number
 * of exactly 8 hexadecimal characters against the local database and, while the link is up,
 * against the controller with packet 0x48. It shows Found! or Not found! for each side, the card
 * details with an edit button when the database has the card, and an add button when it does not.
 * A card presented at the enrolment reader fills in and identifies itself. The upload sends two
 * packets, 0x49 and then 0x50, for each holder that is not deleted, handles events while it runs,
 * and always ends with a finished message.
 */
#include "cardholderfixture.h"

#include "views/cardholders/frmcardident.h"
#include "views/cardholders/frmuploadcardholders.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QTest>

using CardIdentTest = CardHolderTest;

namespace {
// The visible outcome of one identification; the defaulted == and the << operator let EXPECT_EQ
// compare it and print it.
struct TIdentResult {
    QString Server, Database;
    bool Info, Edit, Add;
    bool operator==(const TIdentResult&) const = default;
};
std::ostream& operator<<(std::ostream& os, const TIdentResult& r)
{
    return os << r.Server.toStdString() << "/" << r.Database.toStdString() << " info=" << r.Info << " edit=" << r.Edit
              << " add=" << r.Add;
}
// isHidden reflects each widget's own hidden flag, so the result does not depend on whether the
// view itself is on screen.
TIdentResult ResultOf(TfrmCardIdent* view)
{
    return {view->findChild<QLabel*>("lblServerVal")->text(), view->findChild<QLabel*>("lblDatabaseVal")->text(),
            !view->findChild<QGroupBox*>("grpCardInfo")->isHidden(), !view->findChild<QWidget*>("cmdEdit")->isHidden(),
            !view->findChild<QWidget*>("cmdAdd")->isHidden()};
}
} // namespace

TEST_F(CardIdentTest, TellsWhatTheControllerAndTheDatabaseKnow)
{
    // Bram's department 9 and access group 77 have no names and show as numbers. Gone is marked
    // deleted, so the database side does not find it.
    Setup << "INSERT INTO Department (DepName) VALUES(\"Sales\")" << Holder(1, 2, "0a1b2c3d", "Anna")
          << Holder(9, 77, "0A1B2C3E", "Bram") << Holder(1, 1, "0A1B2C3F", "Gone", 1);
    auto w = Start();
    auto* view = w->OpenView<TfrmCardIdent>();
    auto* number = Child<QLineEdit>(view, "txtCardnum");
    // 0A1B2C3E is not added here, so the controller reports it as not found.
    Controller.Known["0A1B2C3D"] = 1;
    Controller.Known["0A1B2C3F"] = 1;

    const struct {
        const char* Typed;
        TIdentResult Expected;
        QString Name, Department, AccessGroup;
    } cases[] = {
        {"0a1b2c3d", {"Found!", "Found!", true, true, false}, "Name: Anna", "Department: Sales", "Accessgroup: Access Group 2"},
        {"0A1B2C3E", {"Not found!", "Found!", true, true, false}, "Name: Bram", "Department: 9", "Accessgroup: 77"},
        {"0A1B2C3F", {"Found!", "Not found!", false, false, true}, "", "", ""}, // known to the controller, deleted here
    };
    for (const auto& c : cases) {
        number->setText(c.Typed);
        Click(view, "cmdIdent");
        EXPECT_EQ(ResultOf(view), c.Expected) << c.Typed;
        // The card label repeats the text exactly as typed, lower case included.
        EXPECT_EQ(Child<QLabel>(view, "lblCard")->text(), c.Typed);
        if (c.Expected.Info) {
            EXPECT_EQ(Child<QLabel>(view, "lblName")->text(), c.Name);
            EXPECT_EQ(Child<QLabel>(view, "lblDepartment")->text(), c.Department);
            EXPECT_EQ(Child<QLabel>(view, "lblAccessGroup")->text(), c.AccessGroup);
        }
    }
    // The request carries the four card bytes followed by three zero bytes.
    EXPECT_EQ(Controller.Packets(0x48).first(), "48 0a 1b 2c 3d 00 00 00");

    // Seven characters: the message, and both lines stay empty.
    number->setText("0A1B2C3");
    Click(view, "cmdIdent");
    EXPECT_EQ(Dialogs.Calls.last().Text, "A valid card number consists of 8 characters");
    // Besides the two empty lines, the info group and both buttons are hidden.
    EXPECT_EQ(ResultOf(view), (TIdentResult{"", "", false, false, false}));

    // A card presented at the enrolment reader is identified by itself.
    Controller.Present("0A1B2C3D");
    // The view fills in the number and identifies it, and the dispatcher's last presented card is
    // empty afterwards.
    ASSERT_TRUE(Eventually([&] { return ResultOf(view).Server == "Found!"; }, 3000));
    EXPECT_EQ(number->text(), "0A1B2C3D");
    EXPECT_EQ(w->Workstation().Dispatcher()->LastPresentedCard, "");

    // Add card... offers to add the deleted card through the one way to open a card holder.
    number->setText("0A1B2C3F");
    Click(view, "cmdIdent");
    Dialogs.Answers = {TAnswer::No};
    Click(view, "cmdAdd");
    EXPECT_EQ(Dialogs.Calls.last().Text, "Card not found in local database, would you like to add this card?");

    // Without the controller: no request, and the server line reads "Not found!".
    Controller.Vanish();
    ASSERT_TRUE(Eventually([&] { return !w->Workstation().Link()->IsConnected(); }));
    // The recorded packets are cleared so that the check below sees only the request made while
    // offline.
    Controller.Clear();
    number->setText("0a1b2c3d");
    Click(view, "cmdIdent");
    // The database side is still found while the controller side reads Not found!.
    EXPECT_EQ(ResultOf(view), (TIdentResult{"Not found!", "Found!", true, true, false}));
    EXPECT_TRUE(Controller.Packets(0x48).isEmpty());
}

TEST_F(CardIdentTest, OnlyHexadecimalCharactersCanBeTyped)
{
    auto w = Start();
    auto* view = w->OpenView<TfrmCardIdent>();
    auto* number = Child<QLineEdit>(view, "txtCardnum");
    QTest::keyClicks(number, "0a-G F9z 1b2c3d");
    // The dash, the G, the spaces and the z are dropped. Input stops at 8 characters, and case is
    // kept.
    EXPECT_EQ(number->text(), "0aF91b2c");
    QTest::keyClick(number, Qt::Key_Backspace);
    EXPECT_EQ(number->text(), "0aF91b2c");
    QTest::keyClick(number, Qt::Key_Home);
    QTest::keyClick(number, Qt::Key_Delete);
    // Delete after Home removes the first character.
    EXPECT_EQ(number->text(), "aF91b2c");
}

using UploadTest = CardHolderTest;

TEST_F(UploadTest, EveryCardHolderNotDeletedIsSentInFullOneAfterTheOther)
{
    // Bram is deleted and is not uploaded. Carla has a CardInactive date, which changes her 0x50
    // packet.
    Setup << Holder(0, 3, "0000000A", "Anna") << Holder(0, 4, "0000000B", "Bram", 1) << Holder(0, 5, "0000000C", "Carla")
          << "UPDATE CardHolders SET CardInactive = \"2009-03-05 00:00:00\" WHERE CardNumber = \"0000000C\"";
    auto w = Start();
    QString shownTotal;
    // The dialog must be frameless and named frmUploadCardHolders; its total is read after 300 ms,
    // while it is still running.
    Dialogs.OnExec = [&](QDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), "frmUploadCardHolders");
        EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
        QTimer::singleShot(300, &dialog, [&] { shownTotal = dialog.findChild<QLabel*>("lblTotal")->text(); });
        return dialog.exec();
    };
    // An event that arrives meanwhile is still handled.
    QTimer::singleShot(200, [&] { Controller.Present("12345678"); });
    TfrmUploadCardHolders::Execute(w->Workstation(), *w);
    EXPECT_EQ(shownTotal, "Total: 2");
    // The card presented during the upload reaches the dispatcher.
    EXPECT_EQ(w->Workstation().Dispatcher()->LastPresentedCard, "12345678");
    ASSERT_TRUE(Eventually([&] { return Controller.Packets(0x50).size() == 2; }));
    EXPECT_EQ(Controller.Packets(0x49), (QStringList{"49 00 00 00 0a 00 00 00", "49 00 00 00 0c 00 00 00"}));
    // The second byte is the access group, 03 or 05; only Carla's packet has further non-zero
    // bytes.
    EXPECT_EQ(Controller.Packets(0x50), (QStringList{"50 03 00 00 00 00 00 00", "50 05 45 23 00 00 00 00"}));
    // The second holder's 0x49 follows the first holder's 0x50 by at least 95 ms, so holders are
    // sent one after the other.
    EXPECT_GE(Controller.MomentOf(0x49, 1) - Controller.MomentOf(0x50, 0), 95);
    EXPECT_EQ(Dialogs.Calls.last().Text, "Finished uploading!");
    const QStringList log = Home.LogMessages("actionlog.log");
    const int start = log.indexOf("Uploading all cardholders (2...");
    ASSERT_GE(start, 0);
    // The start entry holds the count, 2, and one "Added " entry follows for each holder.
    EXPECT_EQ(log.mid(start + 1).filter("Added ").size(), 2);
    EXPECT_EQ(log.last(), "Finished uploading");
}

TEST_F(UploadTest, AnEmptyTableStillFinishes)
{
    auto w = Start();
    Dialogs.OnExec = [](QDialog& dialog) { return dialog.exec(); };
    TfrmUploadCardHolders::Execute(w->Workstation(), *w);
    EXPECT_EQ(Dialogs.Calls.last().Text, "Finished uploading!");
    // With no rows the start entry counts 0.
    EXPECT_TRUE(Home.LogMessages("actionlog.log").contains("Uploading all cardholders (0..."));
}
