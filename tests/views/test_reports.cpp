// The mutation history, the attendance list and the time-attendance report on both engines.
#include "cardholderfixture.h"
#include "support/worksheetreader.h"

#include "common/functionlib.h"
#include "common/texttables.h"
#include "store/sitestore.h"
#include "views/monitor/frmattendance.h"
#include "views/monitor/frmmutations.h"
#include "views/monitor/frmmutationsfilter.h"
#include "views/monitor/frmmutationsmanage.h"
#include "views/monitor/frmtimeattendance.h"

#include <QAccessible>
#include <QDateEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTreeView>

namespace {

// Each single-argument arg fills the lowest remaining marker. The pair (card, when) fills %1 and
// %2, then type, direction, reason and node fill %3 to %6. Only card, date and node are quoted.
// Node 0010 is "Main entrance" once StartReports has added the nodes.
QString Mutation(const QString& card, const QString& when, int type, int direction, const QString& node = "0010", int reason = 0)
{
    return QString("INSERT INTO Mutations (CardNumber, MutDate, MutType, MutDirection, MutReason, NodeNr) "
                   "VALUES(\"%1\", \"%2\", %3, %4, %5, \"%6\")")
        .arg(card, when)
        .arg(type)
        .arg(direction)
        .arg(reason)
        .arg(node);
}

// An empty out writes SQL NULL for both OutDate and OutNodeNr, which leaves the stay open.
// Otherwise both are quoted here, which is why %5 and %6 have no quotes in the statement.
QString Stay(const QString& card, int depId, const QString& in, const QString& out, const QString& inNode = "0010",
             const QString& outNode = "0011")
{
    return QString("INSERT INTO TimeAttendance (CardNumber, DepID, InDate, InNodeNr, OutDate, OutNodeNr) "
                   "VALUES(\"%1\", %2, \"%3\", \"%4\", %5, %6)")
        .arg(card)
        .arg(depId)
        .arg(in, inNode, out.isEmpty() ? "NULL" : "\"" + out + "\"", out.isEmpty() ? "NULL" : "\"" + outNode + "\"");
}

// LastNodeNumber is always 0010, while the location text is free. A row can therefore say "Back
// door" at node 0010, as the attendance export check expects.
QString Present(const QString& card, const QString& name, int depId, const QString& when, const QString& location)
{
    return QString("INSERT INTO Attendance (CardNumber, CardHolder, DepID, LastSeen, LastNodeNumber, LastLocation) "
                   "VALUES(\"%1\", \"%2\", %3, \"%4\", \"0010\", \"%5\")")
        .arg(card, name)
        .arg(depId)
        .arg(when, location);
}

// Controls a keyboard or screen reader user cannot name.
QStringList Unnamed(QWidget* root)
{
    // Each entry is "ClassName:objectName" for a control whose accessible name is blank, so a
    // failure message tells which widget to label.
    QStringList out;
    // Spin boxes include date edits, and item views include trees and lists. Labels and other
    // passive widgets are never reported.
    const auto isControl = [](QWidget* w) {
        return qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w)
            || qobject_cast<QAbstractItemView*>(w) || qobject_cast<QLineEdit*>(w);
    };
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!isControl(w))
            continue;
        // The parts of a control (a tree's header, a date field's editor) are named by it.
        bool part = false;
        // Walks up to, but not including, root. A date edit's inner line edit has the date edit
        // above it, so only the date edit itself is checked.
        for (QWidget* up = w->parentWidget(); up && up != root; up = up->parentWidget())
            part = part || isControl(up);
        if (part)
            continue;
        // A widget with no accessible interface counts as unnamed, the same as one whose name is
        // only spaces.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        if (!a || a->text(QAccessible::Name).trimmed().isEmpty())
            out << QString::fromLatin1(w->metaObject()->className()) + ":" + w->objectName();
    }
    return out;
}

} // namespace

// Engine as the parameter: false the embedded file, true MariaDB.
class ReportsTest : public CardHolderTest, public ::testing::WithParamInterface<bool> {
protected:
    // After the two prepends, node 0010 comes first, then 0011, then the rows the test has already
    // queued, so the nodes exist before the rows that name them. GetParam picks the engine.
    std::unique_ptr<TTestStation> StartReports()
    {
        Setup.prepend(LocalNode("0011", "Back door"));
        Setup.prepend(LocalNode("0010", "Main entrance"));
        return Start(GetParam());
    }
    // Runs the event loop until the view's names arrived.
    template <class TView>
    static bool NamesArrive(TView* view)
    {
        // Returns Eventually's result, which is false if the names have not come when Eventually
        // gives up.
        return Eventually([&] { return view->NamesFetched(); });
    }
};

// The name generator gives the suffixes "Access" and "MySQL", so a gtest filter can select one
// engine.
INSTANTIATE_TEST_SUITE_P(Engines, ReportsTest, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "MySQL" : "Access"); });

// Minutes are rounded half to even. 30 s is half a minute and gives 0:00, 90 s gives 0:02 and 150
// s also gives 0:02, while 31 s gives 0:01. Hours do not wrap at 24, so 100 h gives 100:00.
// WholeSeconds drops fractions, so 2.5 s gives 2.
TEST(ReportStatements, DurationsRoundHalfMinutesToEven)
{
    const struct {
        double Seconds;
        const char* Text;
        qint64 Whole;
    } cases[] = {{27000, "7:30", 27000}, {30600, "8:30", 30600}, {29, "0:00", 29}, {30, "0:00", 30}, {31, "0:01", 31},
                 {90, "0:02", 90},       {150, "0:02", 150},     {3661, "1:01", 3661}, {100 * 3600, "100:00", 360000},
                 {2.5, "0:00", 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(TTimeAttendanceModel::DurationText(c.Seconds), c.Text) << c.Seconds;
        EXPECT_EQ(TTimeAttendanceModel::WholeSeconds(c.Seconds), c.Whole) << c.Seconds;
    }
}

TEST_P(ReportsTest, HistoryLoadsTheRangeWithFiltersAndNamesFollow)
{
    // Formatted like the dates in the statements, so each Mutation lands on today or yesterday
    // whatever day the test runs.
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    const QString yesterday = QDate::currentDate().addDays(-1).toString("yyyy-MM-dd");
    // The holders are stored in capitals and the mutations in lower case, yet names still arrive
    // for 0a0b0c0d, so the name lookup matches regardless of case. Yesterday's 23:59:59 row lies
    // outside the default range and today's 23:59:59 row lies inside it.
    Setup << Holder(1, 1, "0A0B0C0D", "Anna") << Holder(1, 1, "11111111", "Bram")
          << Mutation("0a0b0c0d", yesterday + " 23:59:59", 2, 1) << Mutation("0a0b0c0d", today + " 07:59:59", 2, 1)
          << Mutation("11111111", today + " 08:00:00", 1, 0, "0011", 2) << Mutation("00000000", today + " 12:00:00", 4, 1)
          << Mutation("00000000", today + " 13:00:00", 6, 0) << Mutation("11111111", today + " 17:00:30", 5, 0)
          << Mutation("0a0b0c0d", today + " 23:59:59", 2, 0) << Mutation("22222222", today + " 17:01:00", 3, 1);
    auto w = StartReports();
    // The second click must bring back the same view, not open a new one, which the count of open
    // history views checks.
    w->Mutations()->findChild<QPushButton*>("cmdManageMutations")->click();
    auto* history = qobject_cast<TfrmMutationsManage*>(w->FindView(TfrmMutationsManage::staticMetaObject, false));
    ASSERT_NE(history, nullptr);
    w->Mutations()->findChild<QPushButton*>("cmdManageMutations")->click();
    int open = 0;
    for (QMdiSubWindow* sub : w->ChildViews())
        open += qobject_cast<TfrmMutationsManage*>(sub->widget()) != nullptr;
    EXPECT_EQ(open, 1);
    EXPECT_EQ(history->Model()->rowCount(), 0); // nothing until the first apply

    // Today, the whole day, oldest first; the list is there before the names.
    Click(history, "cmdFilterApply");
    // Reads one display column of every loaded row as text.
    const auto column = [&](int col) {
        QStringList out;
        for (int r = 0; r < history->Model()->rowCount(); ++r)
            out << history->Model()->data(history->Model()->index(r, col), Qt::DisplayRole).toString();
        return out;
    };
    // Before the names arrive, the holder column shows the card number. The 12:00 type-4 row on
    // card 00000000 shows an empty holder and no direction, while the 13:00 type-6 row on the same
    // card shows both.
    EXPECT_EQ(column(TMutationListModel::ColCardHolder),
              (QStringList{"0a0b0c0d", "11111111", "", "00000000", "11111111", "22222222", "0a0b0c0d"}));
    EXPECT_EQ(column(TMutationListModel::ColMutation),
              (QStringList{"Access granted (In)", "No access (Out)", "Fire message", "Door contact alert! (Out)",
                           "Payment accepted (Out)", "Local (In)", "Access granted (Out)"}));
    // The node names come from the two LocalNode rows, and the second row used node 0011.
    EXPECT_EQ(column(TMutationListModel::ColNode).mid(0, 2), (QStringList{"Main entrance", "Back door"}));
    // Panel 0 counts the rows, and panel 1 reports the separate fetch of names that follows the
    // load.
    EXPECT_EQ(history->StatusText(0), "Loaded 7 mutations");
    EXPECT_EQ(history->StatusText(1), "Fetching names...");

    // An export before the names writes the card number in column 2.
    const QString file = Home.File("history.xls");
    QString error;
    // Worksheet columns are time, card, holder, mutation, node and reason. Before the names, the
    // holder column repeats the card, and reason 2 exports as "Invalid group".
    ASSERT_TRUE(history->ExportMutations(file, error)) << error.toStdString();
    const QStringList sheet = ReadWorksheet(file);
    ASSERT_EQ(sheet.size(), 7);
    // Builds the time through the model's own formatter, so the check follows the locale.
    EXPECT_EQ(sheet.at(0), TMutationListModel::TimeText(QDateTime(QDate::currentDate(), QTime(7, 59, 59)))
                               + "|0a0b0c0d|0a0b0c0d|Access granted (In)|Main entrance|");
    EXPECT_EQ(sheet.at(1).section('|', 1), "11111111|11111111|No access (Out)|Back door|Invalid group");
    // Unlike the list, the export writes the card and "(In)" for the fire message.
    EXPECT_EQ(sheet.at(2).section('|', 1), "00000000|00000000|Fire message (In)|Main entrance|");

    ASSERT_TRUE(NamesArrive(history));
    EXPECT_EQ(history->StatusText(1), "Fetched all names: ready");
    EXPECT_EQ(column(TMutationListModel::ColCardHolder).mid(0, 2), (QStringList{"Anna", "Bram"}));

    // The filter dialog: time of day, types, cards; "No filter" keeps the dates; Cancel loads nothing.
    const auto filterWith = [&](std::function<int(QDialog&)> exec) {
        Dialogs.OnExec = std::move(exec);
        Click(history, "cmdFilterMore");
    };
    filterWith([](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Mutations filter");
        EXPECT_EQ(dialog.findChild<QListWidget*>("lstCardHolders")->item(0)->text(), "Anna");
        EXPECT_EQ(dialog.findChild<QListWidget*>("lstNodes")->count(), 2);
        dialog.findChild<QCheckBox*>("chkTimeFilter")->setChecked(true);
        // Typed "0800" is stored as "08:00". Rows from 08:00:00 through 13:00 are kept, and the
        // 17:00:30 and later rows fall outside 17:00, which leaves four rows.
        dialog.findChild<QLineEdit*>("txtTimeFrom")->setText("0800");
        dialog.findChild<QLineEdit*>("txtTimeTo")->setText("1700");
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(history->Filter().TimeFrom, "08:00");
    EXPECT_EQ(column(TMutationListModel::ColMutation),
              (QStringList{"No access (Out)", "Fire message", "Door contact alert! (Out)", "Payment accepted (Out)"}));
    filterWith([](QDialog& dialog) {
        auto* types = dialog.findChild<QListWidget*>("lstMutations");
        EXPECT_EQ(types->item(3)->text(), "Fire message");
        // List item i stands for type i + 1, so checking items 3 and 5 gives the types {4, 6}.
        // With the time filter off, only the fire message and the door contact row stay.
        types->item(3)->setCheckState(Qt::Checked);
        types->item(5)->setCheckState(Qt::Checked);
        dialog.findChild<QCheckBox*>("chkTimeFilter")->setChecked(false);
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(history->Filter().Types, (QVector<int>{4, 6}));
    EXPECT_EQ(history->Model()->rowCount(), 2);
    // Rejected keeps the previous filter. The types are still checked when the dialog opens again,
    // and the Anna tick is thrown away.
    filterWith([](QDialog& dialog) {
        EXPECT_EQ(dialog.findChild<QListWidget*>("lstMutations")->item(5)->checkState(), Qt::Checked);
        dialog.findChild<QListWidget*>("lstCardHolders")->item(0)->setCheckState(Qt::Checked); // Anna
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(history->Model()->rowCount(), 2);
    // NoFilter is a third result besides Accepted and Rejected. It clears the types, cards and
    // time window but keeps the dates, so all seven of today's rows come back.
    filterWith([](QDialog&) { return int(TfrmMutationsFilter::NoFilter); });
    EXPECT_TRUE(history->Filter().Types.isEmpty() && history->Filter().Cards.isEmpty() && !history->Filter().TimeFilter);
    EXPECT_EQ(history->Model()->rowCount(), 7);
    filterWith([](QDialog& dialog) {
        dialog.findChild<QListWidget*>("lstCardHolders")->item(0)->setCheckState(Qt::Checked);
        // Anna alone keeps her 07:59:59 and 23:59:59 rows.
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(history->Model()->rowCount(), 2);

    // Yesterday too: the row of 23:59:59 the day before comes first.
    history->findChild<QDateEdit*>("dtpFrom")->setDate(QDate::currentDate().addDays(-1));
    // With the range starting yesterday, Anna's three rows load, the day before's row at the top.
    Click(history, "cmdFilterApply");
    EXPECT_EQ(history->Model()->rowCount(), 3);
    EXPECT_EQ(history->Model()->Row(0)->MutDate, QDateTime(QDate::currentDate().addDays(-1), QTime(23, 59, 59)));
    EXPECT_TRUE(Unnamed(history).isEmpty()) << Unnamed(history).join(' ').toStdString();
}

TEST_P(ReportsTest, HistoryPopupAndDoubleClickOpenOnlyRealCards)
{
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    Setup << Mutation("00000000", today + " 12:00:00", 4, 1) << Mutation("0a0b0c0d", today + " 12:01:00", 2, 1);
    auto w = StartReports();
    auto* history = w->OpenView<TfrmMutationsManage>();
    Click(history, "cmdFilterApply");
    auto* list = history->findChild<QTreeView*>("VSTMutations");
    auto* properties = history->findChild<QAction*>("mnuMutProperties");
    // Row 0 is the 00000000 fire message. A row without a real card gets a disabled "--" entry,
    // and a double-click on it opens no dialog.
    list->selectionModel()->select(history->Model()->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    history->UpdatePopupMenu();
    EXPECT_EQ(properties->text(), "--");
    EXPECT_FALSE(properties->isEnabled());
    emit list->doubleClicked(history->Model()->index(0, 0));
    EXPECT_TRUE(Dialogs.Calls.isEmpty());
    list->selectionModel()->select(history->Model()->index(1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    history->UpdatePopupMenu();
    EXPECT_EQ(properties->text(), "Properties of 0a0b0c0d");
    // 0a0b0c0d has no holder row in this test, so the action offers to add the card instead of
    // showing its properties.
    properties->trigger(); // an unknown card: the offer to add it
    ASSERT_EQ(Dialogs.Calls.size(), 1);
    EXPECT_EQ(Dialogs.Calls.at(0).Text, "Card not found in local database, would you like to add this card?");
}

TEST_P(ReportsTest, AttendanceListsRefreshesOnTheTickAndClears)
{
    Setup << "INSERT INTO Department (DepName) VALUES(\"Sales\")" << Present("0a0b0c0d", "Anna", 1, "2026-03-02 08:15:00", "Main entrance")
          << Present("11111111", "", 7, "2026-03-02 09:00:00", "Back door");
    auto w = StartReports();
    auto* view = w->OpenView<TfrmAttendance>();
    EXPECT_TRUE(view->AutoRefreshing());
    EXPECT_TRUE(view->findChild<QCheckBox*>("chkRefresh")->isChecked());
    auto* rate = view->findChild<QSpinBox*>("updRefreshRate");
    // The refresh rate starts at 20 and is kept within 10 to 360: 5 becomes 10 and 400 becomes
    // 360.
    EXPECT_EQ(rate->value(), 20);
    rate->setValue(5);
    EXPECT_EQ(rate->value(), 10);
    rate->setValue(400);
    EXPECT_EQ(rate->value(), 360);
    rate->setValue(20);
    const auto cells = [&](int row) {
        QStringList out;
        for (int c = 0; c < TAttendanceListModel::ColumnCount; ++c)
            out << view->Model()->data(view->Model()->index(row, c), Qt::DisplayRole).toString();
        return out;
    };
    ASSERT_EQ(view->Model()->rowCount(), 2);
    // The row order is not the same on both engines, so Anna's row is found by card.
    const int anna = view->Model()->Row(0).CardNumber == "0a0b0c0d" ? 0 : 1;
    EXPECT_EQ(cells(anna).mid(0, 4), (QStringList{"0a0b0c0d", "Anna", "Sales", "Main entrance"}));
    // A department number with no Department row is shown as the number. An empty name stays empty
    // in the list.
    EXPECT_EQ(cells(1 - anna).mid(0, 4), (QStringList{"11111111", "", "7", "Back door"}));
    EXPECT_EQ(view->StatusText(0), "Loaded 2 cardholders");

    // A row without a name offers the card number in the popup.
    auto* list = view->findChild<QTreeView*>("VSTAttendance");
    list->selectionModel()->select(view->Model()->index(1 - anna, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->UpdatePopupMenu();
    EXPECT_EQ(view->findChild<QAction*>("mnuMutProperties")->text(), "Properties of 11111111");

    const QString file = Home.File("attendance.xls");
    QString error;
    ASSERT_TRUE(view->ExportAttendance(file, error)) << error.toStdString();
    const QStringList sheet = ReadWorksheet(file);
    ASSERT_EQ(sheet.size(), 2);
    // In the export, an empty name falls back to the card and a missing department falls back to
    // its number. The node number 0010 sits next to the "Back door" location, as Present stored
    // it.
    EXPECT_EQ(sheet.at(1 - anna).section('|', 0, 5), "11111111|11111111|7|7|0010|Back door");

    // Refreshed by the button, the list is next reloaded by the 19th tick, when the count reaches 20.
    Click(view, "cmdRefresh");
    // The button reloads the list and sets the counter to 1. Eighteen more ticks bring it to 19
    // without a reload, and the next tick reaches 20, reloads (3 rows with Carla) and starts again
    // at 1.
    EXPECT_EQ(view->TickCount(), 1);
    Db().ExecuteAny(Present("22222222", "Carla", 1, "2026-03-02 10:00:00", "Main entrance"));
    for (int tick = 2; tick < 20; ++tick)
        view->Tick();
    EXPECT_EQ(view->Model()->rowCount(), 2);
    view->Tick();
    EXPECT_EQ(view->Model()->rowCount(), 3);
    EXPECT_EQ(view->TickCount(), 1);
    view->findChild<QCheckBox*>("chkRefresh")->setChecked(false);
    // Unchecking the box stops the automatic refresh.
    EXPECT_FALSE(view->AutoRefreshing());

    // Clear: No leaves everything; Yes empties table and list and tells the controller, also a
    // second time when the table is empty already.
    Dialogs.Answers = {TAnswer::No};
    Click(view, "cmdClearAttendance");
    EXPECT_EQ(view->Model()->rowCount(), 3);
    Click(view, "cmdClearAttendance");
    Click(view, "cmdClearAttendance");
    EXPECT_EQ(view->Model()->rowCount(), 0);
    EXPECT_EQ(Column("SELECT CardNumber FROM Attendance"), QStringList());
    // One 0x6B packet is sent to the controller for each confirmed clear, including the clear that
    // finds the table already empty.
    ASSERT_TRUE(Eventually([&] { return Controller.Packets(0x6B).size() == 2; }));
    EXPECT_EQ(Controller.Packets(0x6B).first(), "6b 00 00 00 00 00 00 00");
    EXPECT_EQ(Dialogs.Calls.first().Text, "Are you sure you want to clear the attendance list?");
    EXPECT_TRUE(Unnamed(view).isEmpty()) << Unnamed(view).join(' ').toStdString();
}

TEST_P(ReportsTest, TimeAttendanceTreeTotalsPeriodsAndDepartments)
{
    Setup << "INSERT INTO Department (DepName) VALUES(\"Sales\")" << "INSERT INTO Department (DepName) VALUES(\"Admin\")"
          << Holder(1, 1, "0A0B0C0D", "Anna") << Holder(2, 1, "11111111", "Bram")
          // Anna: 1:30 and 2:45 in March, the whole "To" day included.
          << Stay("0a0b0c0d", 1, "2026-03-31 22:29:00", "2026-03-31 23:59:00") << Stay("0a0b0c0d", 1, "2026-03-02 08:00:00", "2026-03-02 10:45:00")
          // Outside March: ends on 1 April at midnight, starts on 28 February; still in.
          << Stay("0a0b0c0d", 1, "2026-03-31 23:00:00", "2026-04-01 00:00:00") << Stay("0a0b0c0d", 1, "2026-02-28 23:00:00", "2026-03-01 01:00:00")
          << Stay("0a0b0c0d", 1, "2026-03-20 08:00:00", "")
          // Bram: 29 s, 31 s and 8:30; a stay under a department that is gone.
          << Stay("11111111", 2, "2026-03-03 08:00:00", "2026-03-03 08:00:29", "0011", "0010")
          << Stay("11111111", 2, "2026-03-03 09:00:00", "2026-03-03 09:00:31") << Stay("11111111", 2, "2026-03-04 08:00:00", "2026-03-04 16:30:00")
          << Stay("22222222", 9, "2026-03-05 08:00:00", "2026-03-05 09:00:00");
    auto w = StartReports();
    auto* view = w->OpenView<TfrmTimeAttendance>();
    auto* week = view->findChild<QComboBox*>("cboWeek");
    // Week 53 has no entry, so in such a week nothing is selected.
    EXPECT_EQ(week->count(), 52);
    const int isoWeek = IsoWeek(QDate::currentDate()).Week;
    EXPECT_EQ(week->currentIndex(), isoWeek <= 52 ? isoWeek - 1 : -1);
    // Admin comes at index 1 although Sales was inserted first.
    EXPECT_EQ(view->findChild<QComboBox*>("cboFilterDepartment")->itemText(1), "Admin");
    view->findChild<QDateEdit*>("dtpFrom")->setDate(QDate(2026, 3, 1));
    view->findChild<QDateEdit*>("dtpTo")->setDate(QDate(2026, 3, 31));
    // The To date counts as a whole day, so the stay ending 31 March 23:59 is in. Anna's total is
    // 1:30 + 2:45 = 4:15. The stay ending 1 April 00:00, the one starting 28 February and the open
    // stay of 20 March are left out.
    Click(view, "cmdFilterApply");
    TTimeAttendanceModel* model = view->Model();
    const auto text = [&](const QModelIndex& index, int column) {
        return model->data(model->index(index.row(), column, index.parent()), Qt::DisplayRole).toString();
    };
    const auto row = [&](int r, int stay = -1) {
        const QModelIndex holder = model->index(r, 0);
        const QModelIndex at = stay < 0 ? holder : model->index(stay, 0, holder);
        QStringList out;
        for (int c = 0; c < TTimeAttendanceModel::ColumnCount; ++c)
            out << text(at, c);
        return out;
    };
    ASSERT_EQ(model->rowCount(), 3);
    // t formats a database time the way the model shows it.
    const auto t = [](const char* when) { return TMutationListModel::TimeText(QDateTime::fromString(when, "yyyy-MM-dd HH:mm:ss")); };
    EXPECT_EQ(row(0), (QStringList{"0a0b0c0d", "Sales", "4:15", t("2026-03-02 08:00:00"), "Main entrance", t("2026-03-31 23:59:00"), "Back door"}));
    EXPECT_EQ(row(0, 0).mid(0, 4), (QStringList{"0a0b0c0d", "Sales", "2:45", t("2026-03-02 08:00:00")}));
    // Bram's 29 s stay shows 0:00, its in node 0011 shows "Back door", and the 31 s stay shows
    // 0:01. His total is 29 + 31 + 30600 s = 511 minutes, shown as 8:31.
    EXPECT_EQ(row(1, 0).mid(2, 3), (QStringList{"0:00", t("2026-03-03 08:00:00"), "Back door"}));
    EXPECT_EQ(row(1, 1)[2], "0:01");
    EXPECT_EQ(row(1)[2], "8:31");
    EXPECT_EQ(row(2)[1], "9"); // its department is gone: listed all the same, by number
    ASSERT_TRUE(NamesArrive(view));
    // Once the names have come, a stay row shows its holder's name too.
    EXPECT_EQ(row(0, 1)[0], "Anna");
    EXPECT_EQ(row(1)[0], "Bram");

    // Sorting: by time ascending, then descending; the node columns keep the order.
    const auto cards = [&] {
        QStringList out;
        for (int r = 0; r < model->rowCount(); ++r)
            out << model->CardHolderAt(r).CardNumber;
        return out;
    };
    // By time the totals run 1:00, 4:15, 8:31, and a second click reverses them. Sorting on the
    // in-node column leaves the order as it was.
    view->SortByColumn(TTimeAttendanceModel::ColTime);
    EXPECT_EQ(cards(), (QStringList{"22222222", "0a0b0c0d", "11111111"}));
    view->SortByColumn(TTimeAttendanceModel::ColTime);
    EXPECT_EQ(cards(), (QStringList{"11111111", "0a0b0c0d", "22222222"}));
    view->SortByColumn(TTimeAttendanceModel::ColInNode);
    EXPECT_EQ(cards(), (QStringList{"11111111", "0a0b0c0d", "22222222"}));
    view->SortByColumn(TTimeAttendanceModel::ColCardHolder); // "" (no name) < Anna < Bram
    EXPECT_EQ(cards(), (QStringList{"22222222", "0a0b0c0d", "11111111"}));
    EXPECT_EQ(row(1, 0)[2], "2:45"); // stays went with their card holder

    // Exports: one line per stay, the worksheet read back by a spreadsheet reader.
    QString error;
    // The text export has no header line: six lines, one for each closed stay, in the tree's
    // current order, so 22222222's stay comes first. The 9900 column is 2:45 in seconds.
    ASSERT_TRUE(view->ExportToText(Home.File("stays.txt"), error)) << error.toStdString();
    QFile lines(Home.File("stays.txt"));
    ASSERT_TRUE(lines.open(QIODevice::ReadOnly));
    const QStringList exported = QString::fromUtf8(lines.readAll()).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(exported.size(), 6);
    EXPECT_EQ(exported.at(1), "0a0b0c0d\tAnna\t" + t("2026-03-02 08:00:00") + "\t" + t("2026-03-02 10:45:00")
                                  + "\t2:45\t9900\t0010\tMain entrance\t0011\tBack door");
    EXPECT_TRUE(exported.at(2).startsWith("0a0b0c0d\tAnna\t"));
    ASSERT_TRUE(view->ExportToWorksheet(Home.File("stays.xls"), error)) << error.toStdString();
    const QStringList sheet = ReadWorksheet(Home.File("stays.xls"));
    ASSERT_EQ(sheet.size(), 6);
    const QLocale locale;
    EXPECT_EQ(sheet.at(3), "11111111|Bram|" + locale.toString(QDate(2026, 3, 3), locale.dateFormat(QLocale::ShortFormat)) + "|"
                               + locale.toString(QTime(8, 0), LongTimeFormat(locale)) + "|"
                               + locale.toString(QDate(2026, 3, 3), locale.dateFormat(QLocale::ShortFormat)) + "|"
                               + locale.toString(QTime(8, 0, 29), LongTimeFormat(locale)) + "|0:00|29|0011|Back door|0010|Main entrance");

    // One department: only its card holders, with all their closed stays of the period.
    auto* departments = view->findChild<QComboBox*>("cboFilterDepartment");
    // Only holders of the chosen department stay, each with all their closed stays in the period.
    departments->setCurrentIndex(departments->findText("Admin"));
    Click(view, "cmdFilterApply");
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->CardHolderAt(0).CardNumber, "11111111");
    EXPECT_EQ(model->CardHolderAt(0).Stays.size(), 3u);
    EXPECT_TRUE(Unnamed(view).isEmpty()) << Unnamed(view).join(' ').toStdString();
}

TEST_P(ReportsTest, TimeAttendanceWeekOfEveryYearAndDeleteOneStay)
{
    // Week 10 counted from the week of 1 January, weeks from Monday: 2026-03-02..08 and
    // 2025-03-03..09; 2026-03-09 is week 11.
    Setup << Stay("0a0b0c0d", 1, "2026-03-02 08:00:00", "2026-03-02 09:00:00") << Stay("0a0b0c0d", 1, "2025-03-09 08:00:00", "2025-03-09 09:00:00")
          << Stay("0a0b0c0d", 1, "2026-03-09 08:00:00", "2026-03-09 09:00:00") << Stay("0a0b0c0d", 1, "2026-03-01 08:00:00", "2026-03-01 09:00:00")
          << Stay("11111111", 1, "2025-03-04 10:00:00", "2025-03-04 10:30:00");
    auto w = StartReports();
    auto* view = w->OpenView<TfrmTimeAttendance>();
    auto* week = view->findChild<QComboBox*>("cboWeek");
    // setCurrentIndex does not emit activated, so the signal is sent by hand to drive the view's
    // reaction to a picked week.
    week->setCurrentIndex(9);
    emit week->activated(9);
    EXPECT_TRUE(view->findChild<QCheckBox*>("chkWeek")->isChecked());
    // With a week chosen, the dates are disabled and week 10 is taken in every year. That matches
    // Anna's stays of 2025-03-09 and 2026-03-02, and Bram's stay of 2025-03-04.
    EXPECT_FALSE(view->findChild<QDateEdit*>("dtpFrom")->isEnabled());
    Click(view, "cmdFilterApply");
    TTimeAttendanceModel* model = view->Model();
    ASSERT_EQ(model->rowCount(), 2);
    const TTimeCardHolder& anna = model->CardHolderAt(0);
    ASSERT_EQ(anna.Stays.size(), 2u);
    EXPECT_EQ(anna.Stays.at(0).InDate, QDateTime(QDate(2025, 3, 9), QTime(8, 0)));
    EXPECT_EQ(anna.Stays.at(1).InDate, QDateTime(QDate(2026, 3, 2), QTime(8, 0)));

    // Delete one stay: exactly that row goes, the total waits for the next apply.
    auto* list = view->findChild<QTreeView*>("VSTTimeAttendance");
    list->selectionModel()->select(model->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->UpdatePopupMenu();
    // A holder row cannot be deleted, only one of its stays.
    EXPECT_FALSE(view->findChild<QAction*>("mnuDeleteRow")->isEnabled());
    // The second stay of the first holder is Anna's stay of 2 March 2026.
    list->selectionModel()->select(model->index(1, 0, model->index(0, 0)), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->UpdatePopupMenu();
    ASSERT_TRUE(view->findChild<QAction*>("mnuDeleteRow")->isEnabled());
    view->findChild<QAction*>("mnuDeleteRow")->trigger();
    EXPECT_EQ(model->rowCount(model->index(0, 0)), 1);
    // Only the stay row goes. The holder's total still shows both hours until the next apply.
    EXPECT_EQ(model->data(model->index(0, TTimeAttendanceModel::ColTime), Qt::DisplayRole).toString(), "2:00");
    // Four stays were stored for Anna, and one of them was deleted in the database as well.
    EXPECT_EQ(Column("SELECT InDate FROM TimeAttendance WHERE CardNumber = \"0a0b0c0d\" ORDER BY InDate").size(), 3);
    EXPECT_EQ(Column("SELECT COUNT(*) FROM TimeAttendance WHERE InDate = \"2026-03-02 08:00:00\""), QStringList{"0"});
    view->findChild<QDateEdit*>("dtpFrom")->setDate(QDate(2026, 1, 1));
    // Changing a date turns the week choice off.
    EXPECT_FALSE(view->findChild<QCheckBox*>("chkWeek")->isChecked());
}

TEST_F(CardHolderTest, LiveListStartsWithOneNameStatement)
{
    Setup << Holder(1, 1, "0A0B0C0D", "Anna");
    // The minute is zero-padded to two digits, so i = 5 gives 08:05. Even i uses 11111111, which
    // has no holder row.
    for (int i = 0; i < 20; ++i)
        Setup << Mutation(i % 2 ? "0a0b0c0d" : "11111111", QString("2026-03-02 08:%1:00").arg(i, 2, 10, QChar('0')), 2, 1);
    auto w = Start();
    TMyDBConnector* db = w->Workstation().DBConnector();
    TfrmMutations live(&w->Workstation().NodeList(), &w->Workstation().TextTables(), 300);
    const quint64 before = db->StatementCount();
    // Rows end up in time order, so row 19 is the 08:19 row on 0a0b0c0d (Anna) and row 18 is the
    // unnamed card. Two statements cover all twenty rows.
    live.LoadInitial([&] { return w->Workstation().Store().Reports().NewestMutations(live.MaxMutations()); }, nullptr);
    EXPECT_EQ(db->StatementCount() - before, 2u); // the mutations and all names, not a query per row
    ASSERT_EQ(live.Model()->rowCount(), 20);
    EXPECT_EQ(live.Model()->Row(19)->CardHolder, "Anna");
    EXPECT_EQ(live.Model()->Row(18)->CardHolder, "");
}

// Renders the report views for docs/screenshots when ZEP_SCREENSHOT_DIR names a folder:
//   ZEP_SCREENSHOT_DIR=docs/screenshots build/<cfg>/test_views --gtest_filter='ReportScreenshots*'
using ReportScreenshots = CardHolderTest;

TEST_F(ReportScreenshots, Render)
{
    const QString folder = qEnvironmentVariable("ZEP_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "ZEP_SCREENSHOT_DIR not set";
    const QString out = QDir(folder).absolutePath();
    const QStringList names = {"Anna de Vries", "Bram Jansen", "Carla Bakker", "Daan Visser", "Eva Smit", "Finn Meijer"};
    Setup << LocalNode("0010", "Main entrance") << LocalNode("0011", "Back door") << LocalNode("0012", "Office")
          << "INSERT INTO Department (DepName) VALUES(\"Management\")" << "INSERT INTO Department (DepName) VALUES(\"Sales\")"
          << "INSERT INTO Department (DepName) VALUES(\"Production\")";
    const QDate today = QDate::currentDate();
    const QString nodes[] = {"0010", "0011", "0012"};
    for (int i = 0; i < names.size(); ++i) {
        // i * 0x111 printed as three hex digits gives 1000a000, 1000a111, 1000a222 and so on.
        const QString card = QString("1000a%1").arg(i * 0x111, 3, 16, QChar('0'));
        Setup << Holder(1 + i % 3, 1, card, names[i]);
        for (int d = 6; d >= 0; --d) {
            const QDate day = today.addDays(-d);
            // Minutes 10 * i + d reach at most 56, so each time stays valid. A stay lasts 8 hours
            // plus 10 minutes per holder index plus one minute per day back.
            const QDateTime in(day, QTime(7 + i % 3, 10 * i + d, 12));
            const QDateTime out = in.addSecs(8 * 3600 + 600 * i + 60 * d);
            // The in node cycles with i + d, and the out node is the next one in the list.
            const QString node = nodes[(i + d) % 3];
            Setup << Mutation(card, in.toString("yyyy-MM-dd HH:mm:ss"), 2, 1, node);
            // On the last day (d == 0), holders with an even index are left inside: an in mutation
            // and an Attendance row, with no out and no stay. Every other day gets an out mutation
            // and a closed stay.
            if (d > 0 || i % 2) {
                Setup << Mutation(card, out.toString("yyyy-MM-dd HH:mm:ss"), 2, 0, nodes[(i + d + 1) % 3])
                      << Stay(card, 1 + i % 3, in.toString("yyyy-MM-dd HH:mm:ss"), out.toString("yyyy-MM-dd HH:mm:ss"), node,
                              nodes[(i + d + 1) % 3]);
            } else {
                Setup << Present(card, names[i], 1 + i % 3, in.toString("yyyy-MM-dd HH:mm:ss"),
                                 node == "0010" ? "Main entrance" : node == "0011" ? "Back door" : "Office");
            }
        }
    }
    const QString noon = QDateTime(today, QTime(12, 30)).toString("yyyy-MM-dd HH:mm:ss");
    // Adds two type-4 fire messages and one type-1 refusal with reason 4 on Bram's card, so the
    // history picture shows more than passes.
    Setup << Mutation("00000000", noon, 4, 1, "0011") << Mutation("1000a111", noon, 1, 1, "0012", 4)
          << Mutation("00000000", QDateTime(today, QTime(12, 45)).toString("yyyy-MM-dd HH:mm:ss"), 4, 0, "0011");
    auto w = Start();
    w->Window().resize(1100, 760);

    auto* history = w->OpenView<TfrmMutationsManage>();
    history->parentWidget()->resize(860, 480);
    history->findChild<QDateEdit*>("dtpFrom")->setDate(today.addDays(-1));
    Click(history, "cmdFilterApply");
    // Waits for the names, so the picture shows names rather than card numbers.
    ASSERT_TRUE(Eventually([&] { return history->NamesFetched(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(history->grab().save(out + "/mutation-history.png"));

    auto* attendance = w->OpenView<TfrmAttendance>();
    attendance->parentWidget()->resize(820, 360);
    QCoreApplication::processEvents();
    EXPECT_TRUE(attendance->grab().save(out + "/attendance.png"));

    auto* report = w->OpenView<TfrmTimeAttendance>();
    report->parentWidget()->resize(900, 520);
    report->findChild<QDateEdit*>("dtpFrom")->setDate(today.addDays(-7));
    Click(report, "cmdFilterApply");
    ASSERT_TRUE(Eventually([&] { return report->NamesFetched(); }));
    // Expanding rows 0 and 2 shows the stays under two holders in the picture.
    report->findChild<QTreeView*>("VSTTimeAttendance")->expand(report->Model()->index(0, 0));
    report->findChild<QTreeView*>("VSTTimeAttendance")->expand(report->Model()->index(2, 0));
    QCoreApplication::processEvents();
    EXPECT_TRUE(report->grab().save(out + "/time-attendance.png"));
}
