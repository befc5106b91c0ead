/*
 * Tests the alarm desk view against a database the fixture fills through Setup. Alarm() builds the
 * rows and Texts() reads back the text column in listed order, so each check compares what is
 * shown. One test runs per database engine and covers sort order, kind colours, acknowledging, the
 * state and kind filters and export. A second test saves the alarm-on-refusal nodes through a
 * dialog answered in OnExec and sets the silence box. A third renders a picture only when
 * ZEP_SCREENSHOT_DIR is set.
 */
#include "adminfixture.h"

#include "events/alarmdesk.h"
#include "support/worksheetreader.h"
#include "views/alarms/frmalarmnodes.h"
#include "views/alarms/frmalarms.h"

#include <QCheckBox>
#include <QFile>
#include <QListWidget>
#include <QTreeWidget>

namespace {

// Builds an INSERT for one alarm; an empty ackBy or ackAt is written as SQL NULL, so the alarm
// stays open, while any other value is quoted. AlarmCard and AlarmNote are always empty strings
// here. For example, Alarm("2026-03-04 10:00:00", TAlarmKind::Fire, "002a", "Hall") inserts an
// open Fire alarm with both acknowledgement columns NULL.
QString Alarm(const QString& raised, TAlarmKind kind, const QString& node, const QString& text, const QString& ackBy = {},
              const QString& ackAt = {})
{
    // The four-argument arg() fills the lowest remaining markers, %3 to %6, in one pass, after %1
    // and %2 have been replaced one by one.
    return QString("INSERT INTO Alarms (AlarmRaised, AlarmKind, AlarmNode, AlarmCard, AlarmText, AlarmAckBy, AlarmAckAt, AlarmNote) "
                   "VALUES(\"%1\", %2, \"%3\", \"\", \"%4\", %5, %6, \"\")")
        .arg(raised)
        .arg(int(kind))
        .arg(node, text, ackBy.isEmpty() ? "NULL" : "\"" + ackBy + "\"", ackAt.isEmpty() ? "NULL" : "\"" + ackAt + "\"");
}

// Column 4 (the text) of every row, in order.
QStringList Texts(TfrmAlarms* view)
{
    QStringList out;
    auto* list = view->findChild<QTreeWidget*>("VSTAlarms");
    for (int r = 0; r < list->topLevelItemCount(); ++r)
        out << list->topLevelItem(r)->text(4);
    return out;
}

} // namespace

using AlarmsViewTest = AdminEngineTest;

// The desk lists open alarms first (newest on top, coloured by kind) and the acknowledged ones
// after them; the logged-in operator acknowledges the selected ones with a note; the filters and
// the export follow what is listed.
TEST_P(AlarmsViewTest, ListAcknowledgeFilterAndExport)
{
    // Only 002a is registered as a node, so the Garage alarm on 002b has no node name to show.
    // "Old" is the only alarm already acknowledged.
    Setup << LocalNode("002a", "Main door")
          << Alarm("2026-03-04 10:00:00", TAlarmKind::Fire, "002a", "Hall")
          << Alarm("2026-03-04 09:00:00", TAlarmKind::DoorContact, "002a", "Old", "ben", "2026-03-04 09:05:00")
          << Alarm("2026-03-04 11:00:00", TAlarmKind::DoorContact, "002b", "Garage");
    auto w = Start(GetParam());
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->OpenRegistered("mnuWindowAlarms"));
    auto* view = qobject_cast<TfrmAlarms*>(w->ChildViews().last()->widget());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->windowTitle(), "Alarms");
    EXPECT_EQ(Unnamed(view), QStringList{});
    // Open alarms come first, newest on top (Garage at 11:00, then Hall at 10:00), and the
    // acknowledged "Old" comes after them even though it is the oldest.
    EXPECT_EQ(Texts(view), (QStringList{"Garage", "Hall", "Old"}));
    auto* list = Child<QTreeWidget>(view, "VSTAlarms");
    EXPECT_EQ(list->topLevelItem(0)->text(1), "Door contact alert");
    EXPECT_EQ(list->topLevelItem(1)->text(2), "Main door"); // the node by its name
    EXPECT_EQ(list->topLevelItem(0)->background(0).color(), TfrmAlarms::KindColour(TAlarmKind::DoorContact));
    EXPECT_EQ(list->topLevelItem(1)->background(0).color(), TfrmAlarms::KindColour(TAlarmKind::Fire));
    EXPECT_NE(TfrmAlarms::KindColour(TAlarmKind::Fire), TfrmAlarms::KindColour(TAlarmKind::DoorContact));
    // The acknowledged row gets no kind colour at all.
    EXPECT_EQ(list->topLevelItem(2)->background(0).style(), Qt::NoBrush);
    EXPECT_EQ(Child<QLabel>(view, "lblOpenAlarms")->text(), "Open alarms: 2");

    // Only open alarms can be acknowledged.
    auto* acknowledge = Child<QPushButton>(view, "cmdAcknowledge");
    // Row 2 is the acknowledged "Old", so the button must stay disabled for it.
    Select(list, 2);
    EXPECT_FALSE(acknowledge->isEnabled());
    Select(list, 1);
    ASSERT_TRUE(acknowledge->isEnabled());
    // The semicolon and quotes check that the note is stored exactly as typed.
    Child<QLineEdit>(view, "txtNote")->setText("Drill; \"all clear\"");
    acknowledge->click();
    // The acknowledgement is signed with the logged-in operator, here "admin".
    EXPECT_EQ(Column("SELECT AlarmAckBy FROM Alarms WHERE AlarmText = \"Hall\""), QStringList{"admin"});
    EXPECT_EQ(Column("SELECT AlarmNote FROM Alarms WHERE AlarmText = \"Hall\""), QStringList{"Drill; \"all clear\""});
    EXPECT_EQ(Column("SELECT COUNT(*) FROM Alarms WHERE AlarmText = \"Hall\" AND AlarmAckAt IS NOT NULL"), QStringList{"1"});
    // Hall keeps its place after acknowledgement, because as the newest acknowledged alarm it
    // still comes right after the open Garage.
    EXPECT_EQ(Texts(view), (QStringList{"Garage", "Hall", "Old"}));
    EXPECT_EQ(list->topLevelItem(1)->text(5), "admin");
    EXPECT_EQ(list->topLevelItem(1)->background(0).style(), Qt::NoBrush);
    EXPECT_EQ(Child<QLabel>(view, "lblOpenAlarms")->text(), "Open alarms: 1");
    // The note box is emptied after a successful acknowledgement, so the next alarm does not
    // inherit the note.
    EXPECT_TRUE(Child<QLineEdit>(view, "txtNote")->text().isEmpty());

    auto* state = Child<QComboBox>(view, "cboState");
    auto* kind = Child<QComboBox>(view, "cboKind");
    // Hall is now acknowledged, so the Open state leaves only Garage.
    state->setCurrentIndex(state->findData(int(TAlarmState::Open)));
    EXPECT_EQ(Texts(view), QStringList{"Garage"});
    state->setCurrentIndex(state->findData(int(TAlarmState::All)));
    // The state goes back to All before the kind filter is set, so Garage and Old remain and Hall,
    // a Fire alarm, drops out.
    kind->setCurrentIndex(kind->findData(int(TAlarmKind::DoorContact)));
    EXPECT_EQ(Texts(view), (QStringList{"Garage", "Old"}));

    // The export holds the listed rows; a CSV file has the column titles above them.
    const QString file = Home.File("alarms.xls");
    // FileNames supplies the name the save dialog returns; the .xls extension gives a worksheet.
    Dialogs.FileNames = {file};
    Click(view, "cmdExport");
    const QStringList sheet = ReadWorksheet(file);
    // If nothing was written, the failure message prints what the view reported in its dialogs.
    ASSERT_FALSE(sheet.isEmpty()) << DialogTexts().join('\n').toStdString();
    EXPECT_TRUE(sheet.join('\n').contains("Garage"));
    EXPECT_FALSE(sheet.join('\n').contains("Hall"));
    const QString csv = Home.File("alarms.csv");
    Dialogs.FileNames = {csv};
    Click(view, "cmdExport");
    QFile text(csv);
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    const QString lines = QString::fromUtf8(text.readAll());
    EXPECT_TRUE(lines.contains("Raised at")) << lines.toStdString();
    EXPECT_TRUE(lines.contains("Garage"));
    EXPECT_FALSE(lines.contains("Hall"));
}

// Runs the parameterized test once for each engine parameter the macro supplies; GetParam() passes
// that parameter to Start().
ZEP_ADMIN_ENGINES(AlarmsViewTest);

// The nodes where a refused card raises an alarm are checked in a list of the nodes and saved
// for every workstation; the silence box is this workstation's own.
TEST_F(AlarmsViewTest, AlarmOnRefusalNodesAndSilence)
{
    Setup << LocalNode("002a", "Main door") << LocalNode("002b", "Back door");
    auto w = Start(false);
    ASSERT_TRUE(w);
    auto* view = w->OpenView<TfrmAlarms>();
    QStringList unnamed;
    // The dialog is shown so its children exist and are laid out before they are checked for
    // unnamed controls. The second of the two nodes, 002b, is checked, and accepting makes exec
    // return the accepted result.
    Dialogs.OnExec = [&](QDialog& dialog) {
        dialog.show();
        unnamed = Unnamed(&dialog);
        auto* nodes = dialog.findChild<QListWidget*>("lstAlarmNodes");
        EXPECT_EQ(nodes->count(), 2);
        nodes->item(1)->setCheckState(Qt::Checked);
        dialog.accept();
        return int(dialog.result());
    };
    Click(view, "cmdAlarmNodes");
    EXPECT_EQ(unnamed, QStringList{});
    EXPECT_EQ(Column("SELECT NodeNumber FROM AlarmNodes"), QStringList{"002b"});
    EXPECT_TRUE(w->Workstation().Alarms()->AlarmOnRefusal("002b"));
    EXPECT_FALSE(w->Workstation().Alarms()->AlarmOnRefusal("002a"));

    // Clicking toggles the box; the expected effect is both the live silence on the workstation
    // and the saved alarms/silent key in the program settings file.
    Child<QCheckBox>(view, "chkSilent")->click();
    EXPECT_TRUE(w->Workstation().AlarmSoundSilenced());
    EXPECT_TRUE(TIniFile(ProgramSettingsFile()).ReadBool("alarms", "silent", false));
}

// Renders the alarm desk for docs/screenshots when ZEP_SCREENSHOT_DIR names a folder:
//   ZEP_SCREENSHOT_DIR=docs/screenshots build/<cfg>/test_views --gtest_filter='AlarmsViewTest.Screenshot'
TEST_F(AlarmsViewTest, Screenshot)
{
    const QString folder = qEnvironmentVariable("ZEP_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "ZEP_SCREENSHOT_DIR not set";
    const QString file = QDir(folder).absoluteFilePath("alarms.png"); // before the login changes the folder
    // Acknowledged alarms with a note mix with open ones of several kinds, so the picture shows
    // both colouring and the acknowledgement columns.
    Setup << LocalNode("0010", "Main entrance") << LocalNode("0011", "Server room") << LocalNode("0012", "Loading dock")
          << Alarm("2026-03-04 08:12:00", TAlarmKind::DoorContact, "0012", "Loading dock", "admin", "2026-03-04 08:20:31")
          << Alarm("2026-03-04 09:40:00", TAlarmKind::LinkLost, "", "No controller link for 30 s", "admin", "2026-03-04 09:45:02")
          << Alarm("2026-03-04 10:02:00", TAlarmKind::EventNotStored, "", "database is locked")
          << Alarm("2026-03-04 10:15:00", TAlarmKind::RefusedCard, "0011", "Bram Jansen: Out of date (Server room)")
          << Alarm("2026-03-04 10:31:00", TAlarmKind::DoorContact, "0010", "Main entrance")
          << Alarm("2026-03-04 10:33:00", TAlarmKind::Fire, "0012", "Loading dock")
          << "UPDATE Alarms SET AlarmNote = \"Door wedged open by a delivery\", AlarmCard = \"\" WHERE AlarmKind = 2 AND AlarmAckBy = \"admin\""
          << "UPDATE Alarms SET AlarmCard = \"1000a111\" WHERE AlarmKind = 3";
    auto w = Start();
    ASSERT_TRUE(w);
    w->Window().resize(1200, 600);
    auto* view = w->OpenView<TfrmAlarms>();
    view->parentWidget()->resize(1120, 420);
    // Selecting a row and typing a note shows the desk in the middle of an acknowledgement.
    Select(Child<QTreeWidget>(view, "VSTAlarms"), 1);
    Child<QLineEdit>(view, "txtNote")->setText("Fire brigade called");
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->grab().save(file)) << file.toStdString();
}
