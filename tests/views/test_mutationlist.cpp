/*
 * Checks the mutation list: the model's column texts, colours and locale-dependent time, the
 * view's row limit and the rows it shares out, the popup menu that follows the selection, and the
 * initial load from a database together with the thread that looks up card holder names. Rows come
 * from one helper with a fixed node and time, so each test varies only what it checks. The view
 * tests call Flush so that added rows reach the model before it is read; without it a new row
 * appears only on the view's later refresh.
 */
#include "common/texttables.h"
#include "db/dbschema.h"
#include "db/mymsaccess.h"
#include "link/zepnode.h"
#include "support/programhome.h"
#include "views/monitor/fetchnamesthread.h"
#include "views/monitor/frmmutations.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QBrush>
#include <QCheckBox>
#include <QLocale>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTreeView>

namespace {

// Every row gets node 002a named "Main door" and the same timestamp; callers change MutDate when
// the time itself is under test.
TMutationRow Row(uint8_t type, uint8_t direction, const QString& card, const QString& text, uint8_t reason = 0)
{
    TMutationRow row;
    row.MutType = type;
    row.MutDirection = direction;
    row.CardNumber = card;
    row.MutText = text;
    row.MutReason = reason;
    row.NodeNr = "002a";
    row.NodeText = "Main door";
    row.MutDate = QDateTime(QDate(2011, 4, 3), QTime(14, 5));
    return row;
}

} // namespace

// Direction 1 reads "(In)" and 0 "(Out)" for granted and refused rows, while other types keep
// their text unchanged. The card holder column falls back to the card number, and stays empty for
// the fire, door-contact and card-less rows. Fire rows colour only the node column, red for
// direction 1 and green for 0, with white text there and grey behind the time; a granted row has
// no background at all.
TEST(MutationList, ColumnTextsAndColours)
{
    TMutationListModel model;
    model.Append(Row(MutGranted, 1, "12345678", "Access granted"), 0);
    model.Append(Row(MutNoAccess, 0, "12345678", "No access", 2), 0);
    model.Append(Row(MutFire, 1, "00000000", "Fire message"), 0);
    model.Append(Row(MutFire, 0, "00000000", "Fire message"), 0);
    model.Append(Row(MutDoorContact, 0, "00000000", "Door contact alert!"), 0);
    model.Append(Row(MutPayment, 0, "0a0b0c0d", "Payment accepted"), 0);
    model.Append(Row(0, 0, "", "Door open"), 0);
    const auto text = [&](int row, int col) { return model.data(model.index(row, col)).toString(); };
    EXPECT_EQ(text(0, TMutationListModel::ColMutation), "Access granted (In)");
    EXPECT_EQ(text(1, TMutationListModel::ColMutation), "No access (Out)");
    EXPECT_EQ(text(0, TMutationListModel::ColCardHolder), "12345678");
    EXPECT_EQ(text(2, TMutationListModel::ColCardHolder), "");
    EXPECT_EQ(text(4, TMutationListModel::ColCardHolder), "");
    EXPECT_EQ(text(4, TMutationListModel::ColMutation), "Door contact alert!");
    EXPECT_EQ(text(5, TMutationListModel::ColMutation), "Payment accepted");
    EXPECT_EQ(text(6, TMutationListModel::ColMutation), "Door open");
    EXPECT_EQ(text(6, TMutationListModel::ColCardHolder), "");
    const auto background = [&](int row, int col) {
        return model.data(model.index(row, col), Qt::BackgroundRole).value<QBrush>().color();
    };
    EXPECT_EQ(background(2, TMutationListModel::ColNode), QColor(255, 0, 0));
    EXPECT_EQ(background(3, TMutationListModel::ColNode), QColor(0, 128, 0));
    EXPECT_EQ(background(2, TMutationListModel::ColTime), QColor(192, 192, 192));
    EXPECT_EQ(model.data(model.index(2, TMutationListModel::ColNode), Qt::ForegroundRole).value<QBrush>().color(),
              QColor(Qt::white));
    EXPECT_FALSE(model.data(model.index(2, TMutationListModel::ColTime), Qt::ForegroundRole).isValid());
    EXPECT_FALSE(model.data(model.index(0, TMutationListModel::ColNode), Qt::BackgroundRole).isValid());
}

// The time column reads like the operator's own dates: the locale's short date (two-digit year
// where the locale writes one) and its long time, the time left out at midnight exactly.
TEST(MutationList, TimeColumnFollowsTheLocale)
{
    // The default locale is put back when the test ends, even after a failed expectation, so later
    // tests format as before.
    const QLocale before;
    const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
    const struct {
        const char* Locale;
        QTime Time;
        QString Shown;
    } cases[] = {
        {"en_US", QTime(14, 5), "4/3/11 2:05:00 PM"},
        {"de_DE", QTime(9, 7, 30), "03.04.11 09:07:30"},
        {"nl_NL", QTime(14, 5), "03-04-2011 14:05:00"},
        {"en_US", QTime(0, 0), "4/3/11"},
    };
    // Each case sets the default locale before it creates its model and reads the text; the
    // midnight case shows the date alone.
    for (const auto& c : cases) {
        QLocale::setDefault(QLocale(c.Locale));
        TMutationListModel model;
        TMutationRow row = Row(MutGranted, 1, "12345678", "Access granted");
        row.MutDate = QDateTime(QDate(2011, 4, 3), c.Time);
        model.Append(row, 0);
        EXPECT_EQ(model.data(model.index(0, TMutationListModel::ColTime)).toString(), c.Shown) << c.Locale;
    }
}

// The view holds at most 300 rows. A 301st row added after Flush leaves the count at 300 until the
// view refreshes itself; after that the first row, card 00000000, is gone and the new one is last.
// The shared pointer handed out for that first row can still read its card afterwards.
TEST(MutationList, LimitDropsTheOldestAndSharedRowsOutliveIt)
{
    TNodeList nodes;
    TTextTables texts;
    texts.Fill();
    TfrmMutations view(&nodes, &texts, 300);
    std::shared_ptr<const TMutationRow> first;
    for (int i = 0; i < 300; ++i) {
        // AddMutationRow hands back the row it shares with other views; only the first one is kept
        // here.
        auto shown = view.AddMutationRow(Row(MutGranted, 1, QString::asprintf("%08x", i), "Access granted"));
        if (i == 0)
            first = shown;
    }
    view.Flush();
    EXPECT_EQ(view.Model()->rowCount(), 300);
    view.AddMutationRow(Row(MutGranted, 1, "ffffffff", "Access granted"));
    EXPECT_EQ(view.Model()->rowCount(), 300);
    // The spy is attached after the add, since the refresh only comes later, within the wait.
    QSignalSpy refreshed(view.Model(), &QAbstractItemModel::rowsInserted);
    ASSERT_TRUE(refreshed.wait(1000)); // the list refreshes by itself shortly after
    EXPECT_EQ(view.Model()->Row(0)->CardNumber, "00000001");
    EXPECT_EQ(view.Model()->Row(299)->CardNumber, "ffffffff");
    EXPECT_EQ(first->CardNumber, "00000000"); // a view told about the row can still read it
}

// The properties item names the holder when one is known, otherwise the card number; the fire row
// and the report row without a card show "--" and disable it, while the node item stays enabled
// for all four rows. Double-clicking each row opens a card holder only where properties is
// enabled, so two cards are recorded.
TEST(MutationList, PopupMenuFollowsTheSelectedRow)
{
    TNodeList nodes;
    TTextTables texts;
    texts.Fill();
    TfrmMutations view(&nodes, &texts, 300);
    QStringList opened;
    view.OpenCardHolder = [&](const QString& card) { opened << card; };
    TMutationRow named = Row(MutGranted, 1, "12345678", "Access granted");
    named.CardHolder = "Anna";
    view.AddMutationRow(named);
    view.AddMutationRow(Row(MutGranted, 1, "87654321", "Access granted"));
    view.AddMutationRow(Row(MutFire, 1, "00000000", "Fire message"));
    TMutationRow report = Row(0, 0, "", "Door open");
    view.AddMutationRow(report);
    view.Flush();
    auto* list = view.findChild<QTreeView*>("VSTMutations");
    auto* properties = view.findChild<QAction*>("mnuMutProperties");
    auto* node = view.findChild<QAction*>("mnuNode");
    const struct {
        int Row;
        QString Caption;
        bool Properties;
    } cases[] = {{0, "Properties of Anna", true}, {1, "Properties of 87654321", true}, {2, "--", false}, {3, "--", false}};
    for (const auto& c : cases) {
        list->setCurrentIndex(view.Model()->index(c.Row, 0));
        view.UpdatePopupMenu();
        EXPECT_EQ(properties->text(), c.Caption) << c.Row;
        EXPECT_EQ(properties->isEnabled(), c.Properties) << c.Row;
        EXPECT_TRUE(node->isEnabled()) << c.Row;
        emit list->doubleClicked(view.Model()->index(c.Row, 0));
    }
    EXPECT_EQ(opened, QStringList({"12345678", "87654321"}));
    auto* scroll = view.findChild<QCheckBox*>("chkAutoScroll");
    EXPECT_TRUE(scroll->isChecked());
}

TEST(MutationList, InitialLoadAndNameWorker)
{
    TProgramHome home;
    QString error;
    ASSERT_TRUE(TMyMSAccess::CreateDatabaseFile(home.File("z.accdb"), error));
    TMyMSAccess db("z.accdb");
    ASSERT_TRUE(db.Connect());
    ASSERT_TRUE(CreateSchema(db, error)) << error.toStdString();
    // The holder's card is stored in capitals while the fifth mutation uses lower case, so finding
    // "Zoë" on that row shows the lookup ignores case.
    ASSERT_TRUE(db.ExecuteAny("INSERT INTO CardHolders (CardNumber, CardHolder, DepID, AGID, Deleted) VALUES (\"ABCDEF01\", \"Zoë\", 0, 1, 0)"));
    // Five mutations a minute apart, 14:00 to 14:04, each with reason 2; only the last carries the
    // holder's card.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(db.ExecuteAny(QString("INSERT INTO Mutations (CardNumber, MutDate, MutType, MutDirection, MutReason, NodeNr) "
                                          "VALUES(\"%1\", \"2011-04-03 14:0%2:00\", 1, 1, 2, \"002a\")")
                                      .arg(i == 4 ? "abcdef01" : "11111111")
                                      .arg(i)));
    TNodeList nodes;
    TZEPNode door;
    door.NodeNumber = "002a";
    door.NodeName = "Main door";
    nodes.Add(door);
    TTextTables texts;
    texts.Fill();
    // With a limit of 3 the load yields the mutations of 14:02, 14:03 and 14:04, so row 2 is the
    // holder's; reason 2 reads "Invalid group" through the text tables and the node name comes
    // from the node list.
    TfrmMutations view(&nodes, &texts, 3);
    view.LoadInitial([&] { return LoadNewestMutations(db, view.MaxMutations()); }, nullptr);
    ASSERT_EQ(view.Model()->rowCount(), 3); // the newest three, oldest first
    EXPECT_EQ(view.Model()->Row(0)->MutDate.time(), QTime(14, 2));
    EXPECT_EQ(view.Model()->Row(2)->CardHolder, "Zoë");
    EXPECT_EQ(view.Model()->Row(2)->AlertText, "Invalid group");
    EXPECT_EQ(view.Model()->Row(2)->NodeText, "Main door");

    // A burst larger than the list keeps only the newest rows.
    for (int i = 0; i < 7; ++i)
        view.AddMutationRow(Row(MutGranted, 1, QString::asprintf("%08x", i), "Access granted"));
    view.Flush();
    ASSERT_EQ(view.Model()->rowCount(), 3);
    // Seven new rows into a list of three: rows 00000000 to 00000006 arrive, only 00000004,
    // 00000005 and 00000006 remain, and all three loaded rows are pushed out too.
    EXPECT_EQ(view.Model()->Row(0)->CardNumber, "00000004");
    EXPECT_EQ(view.Model()->Row(2)->CardNumber, "00000006");

    // The worker finds names case-insensitively and hands them over on the window thread.
    TMutationListModel model;
    model.Append(Row(MutGranted, 1, "abcdef01", "x"), 0);
    model.Append(Row(MutGranted, 1, "99999999", "x"), 0);
    // The name index is read from the database up front; the worker searches it for both cards,
    // and 99999999, which has no holder, stays empty.
    auto* worker = new TFetchNamesThread(TCardNameIndex::Read(db), {"abcdef01", "99999999"});
    QObject::connect(worker, &TFetchNamesThread::NamesFetched, &model, &TMutationListModel::ApplyNames);
    // Wait on the model: the names are applied on this thread, after the worker emitted.
    QSignalSpy applied(&model, &TMutationListModel::dataChanged);
    worker->start();
    ASSERT_TRUE(applied.wait(10000));
    EXPECT_EQ(model.Row(0)->CardHolder, "Zoë");
    EXPECT_EQ(model.Row(1)->CardHolder, "");

    // A stopped worker reports nothing.
    auto* stopped = new TFetchNamesThread(TCardNameIndex::Read(db), {"abcdef01"});
    QSignalSpy none(stopped, &TFetchNamesThread::NamesFetched);
    QSignalSpy done(stopped, &QThread::finished);
    // Stopped before it starts, the thread finishes without emitting NamesFetched.
    stopped->Stop();
    stopped->start();
    // The thread may end before the wait begins; the spy has it counted then.
    ASSERT_TRUE(done.count() > 0 || done.wait(10000));
    EXPECT_EQ(none.count(), 0);
}
