#include "cardholderfixture.h"

#include "link/zepserver.h"
#include "ui/viewmessageevent.h"

#include <QImage>
#include <QLineEdit>
#include <QLocale>

using CardHolderEditorTest = CardHolderTest;

namespace {
// Presents a card at the enrolment reader and waits until the editor shows the controller's answer.
bool PresentAndWait(TTestController& controller, TfrmCardHolder* editor, const QString& card)
{
    controller.Present(card);
    return WaitUntil([&] {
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
    Click(editor, "cmdOK");

    EXPECT_EQ(Column("SELECT CardHolder FROM CardHolders WHERE CardNumber = \"0A1B2C3D\""), QStringList{"Jan \"de\" Vries"});
    EXPECT_EQ(Column("SELECT AGID FROM CardHolders WHERE CardNumber = \"0A1B2C3D\""), QStringList{"3"});
    EXPECT_EQ(Column("SELECT DepID FROM CardHolders WHERE CardNumber = \"0A1B2C3D\""), QStringList{"0"});
    EXPECT_EQ(Column("SELECT CardCustom8 FROM CardHolders WHERE CardNumber = \"0A1B2C3D\""),
              QStringList{"x'; DROP TABLE CardHolders; --"});
    EXPECT_EQ(Column("SELECT CardInactive FROM CardHolders WHERE CardNumber = \"0A1B2C3D\"").value(0).left(10), "2012-12-31");
    EXPECT_EQ(Column("SELECT NodeNumber FROM LocalCardHolders WHERE CardNumber = \"0A1B2C3D\""), QStringList{"0a1f"});
    ASSERT_TRUE(WaitUntil([&] { return !Controller.Packets(0x50).isEmpty(); }));
    EXPECT_EQ(Controller.Packets(0x60), QStringList{"60 00 80 08 0a 1f 2c 3d"});
    EXPECT_EQ(Controller.Packets(0x49), QStringList{"49 0a 1b 2c 3d 00 00 00"});
    EXPECT_EQ(Controller.Packets(0x50), QStringList{"50 03 b1 52 00 00 00 00"});
    EXPECT_GE(Controller.MomentOf(0x50) - Controller.MomentOf(0x49), 495);
    const QStringList log = Home.LogMessages("actionlog.log");
    const int added = log.indexOf("Added 0A1B2C3D to DB");
    ASSERT_GE(added, 0);
    EXPECT_EQ(log.mid(added, 3), (QStringList{"Added 0A1B2C3D to DB", "Added 0A1B2C3D to server", "Updated card 0A1B2C3D"}));
    // The list that opened the editor shows the new card holder; the editor closed itself.
    WaitUntil([&] { return Editors(*w).isEmpty(); });
    EXPECT_TRUE(Editors(*w).isEmpty());
    ASSERT_EQ(list->Model()->rowCount(), 1);
    EXPECT_EQ(list->Model()->Row(0).CardNumber, "0A1B2C3D");
}
