/*
 * Drives the Status & Service admin view against a simulated controller and records which packets
 * reach it and which dialogs the fixture's dialog stub was asked to show. Confirmation answers are
 * queued in Dialogs.Answers, and the tests rely on them being used in click order, so a No then
 * Yes pair checks both branches with two clicks. Sent packets are compared as the hex text of
 * Controller.Received. The database test runs once per engine and checks the Database tab's counts
 * and clean-ups against the table contents.
 */
#include "adminfixture.h"

#include "link/zepserver.h"
#include "views/admin/frmstatusandservice.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QTabWidget>

namespace {
// Returns the text of the QLabel child with that object name; the label must exist, since
// findChild returns null otherwise and the result is used without a check.
QString Text(QWidget* view, const char* label)
{
    return view->findChild<QLabel*>(label)->text();
}
} // namespace

using StatusServiceTest = AdminTest;

// Opening with the controller there: "Requesting status..." with a status request, then the
// timer shows the versions of the last report. Service, fire and ping commands go out at once;
// the resets only after Yes; "Upload all cardholders" answered No clears nothing.
TEST_F(StatusServiceTest, CommandsAndResetsReachTheController)
{
    auto w = Start();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->OpenRegistered("cmdStatusAndService"));
    // The newest child view is the one just opened; qobject_cast gives null for any other class,
    // which the next assertion catches.
    auto* view = qobject_cast<TfrmStatusAndService*>(w->ChildViews().last()->widget());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->windowTitle(), "Status & Service");
    EXPECT_EQ(Unnamed(view), QStringList{});
    EXPECT_EQ(Child<QTabWidget>(view, "PageControl")->currentWidget()->objectName(), "tabService");
    EXPECT_EQ(Text(view, "lblStatusHardware"), "Requesting status...");
    EXPECT_EQ(Text(view, "lblStatusFirmware"), "Requesting status...");
    EXPECT_TRUE(view->StatusTimerActive());
    // Exactly one packet with first byte 0x6C must arrive, which is the status request sent on
    // opening.
    ASSERT_TRUE(Eventually([&] { return Controller.Packets(0x6C).size() == 1; }));
    // Hands a status report straight to the server object, as if the controller had answered; the
    // labels only change when the view's status timer next reads it, hence the 20-second wait.
    w->Workstation().ZEPServer()->HandleStatus({0x6C, 0x06, 0x01, 0x02, 0x05, 0x00, 0x00, 0x00});
    EXPECT_TRUE(Eventually([&] { return Text(view, "lblStatusHardware") == "ZEP600.1"; }, 20000));
    EXPECT_EQ(Text(view, "lblStatusFirmware"), "V 2.5");

    // The first four buttons are each followed by a status request, while the last two are not.
    const struct {
        const char* Button;
        QStringList Packets; // sent, in order, as "46 00 08 0a ..." (status requests included)
    } commands[] = {
        {"cmdServiceServiceOpen", {"46 00 08 0a 00 00 00 00", "6c 00 00 00 00 00 00 00"}},
        {"cmdServiceServiceReset", {"46 00 08 0b 00 00 00 00", "6c 00 00 00 00 00 00 00"}},
        {"cmdServiceFire", {"46 00 08 08 00 00 00 00", "6c 00 00 00 00 00 00 00"}},
        {"cmdServiceFireReset", {"46 00 08 09 00 00 00 00", "6c 00 00 00 00 00 00 00"}},
        {"cmdServiceNodes", {"46 00 10 08 00 00 00 00"}},
        {"cmdResetAPB", {"4c 00 00 00 00 00 00 00"}},
    };
    // Rebuilds the list from Controller.Received on every call, so it can be polled inside
    // Eventually while packets are still arriving.
    auto sent = [&] {
        QStringList out;
        for (const TZEPPacket& p : Controller.Received)
            out << QString::fromLatin1(p.ToByteArray().toHex(' '));
        return out;
    };
    // Cleared once before the loop, so the check after it covers all six buttons; none of them is
    // expected to ask anything.
    Dialogs.Calls.clear();
    for (const auto& c : commands) {
        Controller.Clear();
        Click(view, c.Button);
        // Waits for at least the expected count, then compares the lists exactly, so an extra or
        // reordered packet still fails.
        EXPECT_TRUE(Eventually([&] { return sent().size() >= c.Packets.size(); })) << c.Button;
        EXPECT_EQ(sent(), c.Packets) << c.Button;
    }
    EXPECT_EQ(DialogTexts(), QStringList{});

    const struct {
        const char* Button;
        const char* Question;
        const char* Packet;
    } resets[] = {
        {"cmdRemoveCards", "Are you sure you want to remove all cards from the server?", "45 01 00 00 00 00 00 00"},
        {"cmdRemoveMut", "Are you sure you want to clear the mutation stack?", "45 02 00 00 00 00 00 00"},
        {"cmdRemoveAG", "Are you sure you want to clear all accessgroups?", "45 03 00 00 00 00 00 00"},
        {"cmdRemoveAccessProfiles", "Are you sure you want to clear all accessprofiles?", "45 04 00 00 00 00 00 00"},
        {"cmdRemoveTimedOpenProfiles", "Are you sure you want to clear all timed-open profiles?", "45 05 00 00 00 00 00 00"},
    };
    for (const auto& r : resets) {
        Controller.Clear();
        Dialogs.Calls.clear();
        // Two answers for two clicks: the first click gets No and must send nothing, the second
        // gets Yes, hence two identical questions but only one packet.
        Dialogs.Answers = {TAnswer::No, TAnswer::Yes};
        Click(view, r.Button);
        Click(view, r.Button);
        EXPECT_EQ(DialogTexts(), (QStringList{QString("confirmation: ") + r.Question, QString("confirmation: ") + r.Question}));
        EXPECT_TRUE(Eventually([&] { return !sent().isEmpty(); })) << r.Button;
        EXPECT_EQ(sent(), QStringList{r.Packet}) << r.Button;
    }

    // "Upload all cardholders" answered No: no clearing, no upload dialog.
    Controller.Clear();
    Dialogs.Calls.clear();
    Dialogs.Answers = {TAnswer::No};
    int execs = 0;
    // Counts any dialog executed through the stub; it must stay 0, because answering No skips the
    // upload dialog.
    Dialogs.OnExec = [&](QDialog&) { ++execs; return 0; };
    Click(view, "cmdServiceUploadCardHolders");
    EXPECT_EQ(DialogTexts(), QStringList{"confirmation: Are you sure you want to remove all cards and upload from database?"});
    // Seeing only this ping afterwards proves the No sent no clearing packet.
    Click(view, "cmdServiceNodes"); // a packet after it: what was sent before has arrived
    ASSERT_TRUE(Eventually([&] { return !sent().isEmpty(); }));
    EXPECT_EQ(sent(), QStringList{"46 00 10 08 00 00 00 00"});
    EXPECT_EQ(execs, 0);

    // The uploads report what they sent.
    Dialogs.Calls.clear();
    // With the controller connected, each upload reports one information dialog, in click order.
    Click(view, "cmdUploadAccessProfiles");
    Click(view, "cmdUploadTimedOpenProfiles");
    Click(view, "cmdServiceUploadAG");
    EXPECT_EQ(DialogTexts(), (QStringList{"information: Saved all access profiles", "information: Saved all timed open profiles",
                                          "information: Saved all access groups"}));
    EXPECT_TRUE(Child<QPushButton>(view, "cmdServiceUploadAG")->isEnabled());
    // An upload the controller model refuses (a time window that is not hexadecimal) is not
    // reported as saved.
    ASSERT_FALSE(w->Workstation().ZEPServer()->AccessProfiles.isEmpty());
    // Changed in the server's in-memory model only, so the upload reads the bad window straight
    // from the model.
    w->Workstation().ZEPServer()->AccessProfiles[0].ProfileData = "08001700zz";
    Dialogs.Calls.clear();
    Click(view, "cmdUploadAccessProfiles");
    // Not even an error dialog is expected here, only the absence of the saved message.
    EXPECT_EQ(DialogTexts(), QStringList{});
    EXPECT_TRUE(Child<QPushButton>(view, "cmdUploadAccessProfiles")->isEnabled());

    // Closing the view's parent window is what produces the closing line in the action log.
    view->parentWidget()->close();
    const QStringList log = Home.LogMessages("actionlog.log");
    EXPECT_TRUE(log.contains("Service form loaded"));
    EXPECT_TRUE(log.contains("Service form closing..."));
}

// Without the controller at opening the labels say so and stay so; the timer is off.
TEST_F(StatusServiceTest, NoConnectionAtOpening)
{
    auto w = Start();
    ASSERT_TRUE(w);
    // The wait below makes sure the link has noticed the loss before the view opens, so the view
    // sees no connection at opening.
    Controller.Vanish();
    ASSERT_TRUE(Eventually([&] { return !w->Workstation().Link()->IsConnected(); }));
    auto* view = w->OpenView<TfrmStatusAndService>();
    EXPECT_EQ(Text(view, "lblStatusHardware"), "No connection");
    EXPECT_EQ(Text(view, "lblStatusFirmware"), "No connection");
    // With no timer running, the labels are never refreshed and keep saying "No connection".
    EXPECT_FALSE(view->StatusTimerActive());
    // The debug entry does nothing without the controller; a short text of the wrong length is
    // still refused.
    Child<QLineEdit>(view, "txtCommandText")->setText("0A010203");
    Click(view, "cmdSendCommand");
    Child<QLineEdit>(view, "txtCommandText")->setText("0A0102");
    Click(view, "cmdSendCommand");
    // Only information dialogs are compared: the 8-character text raises none, while the
    // 6-character text is still refused as incorrect.
    EXPECT_EQ(DialogTexts().filter("information"), QStringList{"information: Incorrect command"});
}

// The debug entry: the short form behind 60 00 98 08, the full form as typed, a wrong length,
// a pair that is not hexadecimal, and No.
TEST_F(StatusServiceTest, DebugEntrySendsOneRawPacket)
{
    auto w = Start();
    ASSERT_TRUE(w);
    auto* view = w->OpenView<TfrmStatusAndService>();
    ASSERT_TRUE(Eventually([&] { return !Controller.Packets(0x6C).isEmpty(); })); // the opening's status request
    // Every case is asked this first, even those later refused for length or for a non-hexadecimal
    // pair, so the text is only checked after the Yes.
    const QString ask = "confirmation: Are you sure you want to send this command?\r\n\r\nUse this function only when instructed!";
    // Short texts are four hex pairs sent behind the fixed prefix 60 00 98 08, for example
    // "0A010203" becomes 60 00 98 08 0a 01 02 03. Full texts are eight pairs sent as the whole
    // packet. A full text of the wrong length shows nothing, and a bad pair shows the integer
    // conversion error with a '$' prefix.
    const struct {
        bool Full;
        const char* Text;
        TAnswer Answer;
        const char* Packet; // "" = nothing sent
        QString Shown;      // after the question; "" = nothing
    } cases[] = {
        {false, "0A010203", TAnswer::Yes, "60 00 98 08 0a 01 02 03", "information: Command has been sent"},
        {false, "0a0102f", TAnswer::Yes, "", "information: Incorrect command"},
        {false, "0A01G203", TAnswer::Yes, "", "error: '$G2' is not a valid integer value"},
        {true, "4600080A00000000", TAnswer::Yes, "46 00 08 0a 00 00 00 00", "information: Command has been sent"},
        {true, "4600080A0000000", TAnswer::Yes, "", ""},
        {true, "4600080A000000-1", TAnswer::Yes, "", "error: '$-1' is not a valid integer value"},
        {false, "0A010203", TAnswer::No, "", ""},
    };
    for (const auto& c : cases) {
        Controller.Clear();
        Dialogs.Calls.clear();
        Dialogs.Answers = {c.Answer};
        // Both controls are set on every pass, so the checkbox state of one case does not carry
        // into the next.
        Child<QCheckBox>(view, "chkFullCommand")->setChecked(c.Full);
        Child<QLineEdit>(view, "txtCommandText")->setText(c.Text);
        Click(view, "cmdSendCommand");
        QStringList expected{ask};
        if (!c.Shown.isEmpty())
            expected << c.Shown;
        EXPECT_EQ(DialogTexts(), expected) << c.Text;
        // A ping after it: what the entry sent has arrived before it.
        w->Workstation().ZEPServer()->PingNodes();
        ASSERT_TRUE(Eventually([&] { return !Controller.Packets(0x46).filter("46 00 10 08").isEmpty(); }));
        QStringList sent;
        for (const TZEPPacket& p : Controller.Received)
            sent << QString::fromLatin1(p.ToByteArray().toHex(' '));
        // The ping is removed so that only the entry's own packet remains; a case that sends
        // nothing leaves an empty list.
        sent.removeAll("46 00 10 08 00 00 00 00");
        EXPECT_EQ(sent, *c.Packet ? QStringList{c.Packet} : QStringList{}) << c.Text;
    }
}

using StatusDatabaseTest = AdminEngineTest;

// The counts of the Database tab and the three clean-ups on either engine: mutations before the
// chosen day go (the day's own stay), whatever the locale's date order; deleted nodes and card
// holders go.
TEST_P(StatusDatabaseTest, CountsAndCleanUps)
{
    // One stamp lies just before midnight on 6 March and three on or after 7 March 00:00, so
    // cleaning with 7 March removes one row and leaves three.
    for (const char* when : {"2011-03-06 23:59:59", "2011-03-07 00:00:00", "2011-03-07 18:30:00", "2011-03-08 08:00:00"})
        Setup << QString("INSERT INTO Mutations (CardNumber, MutDate, MutType, MutDirection, MutReason, NodeNr) "
                         "VALUES(\"12345678\", \"%1\", 2, 1, 0, \"002a\")")
                     .arg(when);
    // Back is marked deleted, and the extra 1 given to Bram and Carla matches the deleted counts
    // below: one active and one deleted node, one live and two deleted card holders.
    Setup << LocalNode("0a1f", "Front") << LocalNode("0b20", "Back") << "UPDATE Node SET Deleted = 1 WHERE NodeNumber = \"0b20\""
          << Holder(0, 1, "00000001", "Anna") << Holder(0, 1, "00000002", "Bram", 1) << Holder(0, 1, "00000003", "Carla", 1);
    auto w = Start(GetParam());
    ASSERT_TRUE(w);
    // A Dutch default locale writes short dates day first; the scope guard restores the previous
    // default even when an ASSERT returns early.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Dutch, QLocale::Netherlands));
    auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
    auto* view = w->OpenView<TfrmStatusAndService>();
    auto* pages = Child<QTabWidget>(view, "PageControl");
    auto* picker = Child<QDateEdit>(view, "dtpDBMut");
    pages->setCurrentWidget(Child<QWidget>(view, "tabDatabase"));
    // On showing the tab, the picker starts 31 days before today rather than at any stored
    // mutation.
    EXPECT_EQ(picker->date(), QDate::currentDate().addDays(-31));
    EXPECT_EQ(Text(view, "lblDBMutVal"), "4 records");
    EXPECT_EQ(Text(view, "lblDBNodesVal"), "1 active nodes, 1 deleted");
    EXPECT_EQ(Text(view, "lblDBCardholdersVal"), "1 cardholders, 2 deleted");
    // Shown again: the picker goes back to today minus 31 days.
    picker->setDate(QDate(2000, 1, 1));
    pages->setCurrentWidget(Child<QWidget>(view, "tabService"));
    pages->setCurrentWidget(Child<QWidget>(view, "tabDatabase"));
    EXPECT_EQ(picker->date(), QDate::currentDate().addDays(-31));

    picker->setDate(QDate(2011, 3, 7));
    Dialogs.Calls.clear();
    // No for the first clean-up, which leaves all four rows, and Yes for the second.
    Dialogs.Answers = {TAnswer::No, TAnswer::Yes};
    Click(view, "cmdDBMutClean");
    EXPECT_EQ(Column("SELECT COUNT(*) FROM Mutations"), QStringList{"4"});
    picker->setDate(QDate(2011, 3, 7));
    Click(view, "cmdDBMutClean");
    // The expected question is built with the current default locale, so the "07-03" check proves
    // the day-month order reached the question.
    const QString question = "confirmation: Are you sure you want to remove all records older then "
        + QLocale().toString(QDate(2011, 3, 7), QLocale::ShortFormat) + "?";
    EXPECT_EQ(DialogTexts(), (QStringList{question, question}));
    EXPECT_TRUE(question.contains("07-03")) << question.toStdString();
    EXPECT_EQ(Column("SELECT MutDate FROM Mutations ORDER BY MutDate").size(), 3);
    // The stamps compare as text: "2011-03-06 23:59:59" sorts before "2011-03-07" and "2011-03-07
    // 00:00:00" after it, so this counts only rows older than the chosen day.
    EXPECT_EQ(Column("SELECT COUNT(*) FROM Mutations WHERE MutDate < \"2011-03-07\""), QStringList{"0"});
    EXPECT_EQ(Text(view, "lblDBMutVal"), "3 records");

    Dialogs.Calls.clear();
    // No answers are queued for these two clicks; the table checks below show that both deletions
    // took place.
    Click(view, "cmdDBNodesClean");
    Click(view, "cmdDBCardholders");
    EXPECT_EQ(DialogTexts(), (QStringList{"confirmation: Are you sure you want to remove all nodes that have the status Deleted?",
                                          "confirmation: Are you sure you want to remove all cardholders that have the status Deleted?"}));
    EXPECT_EQ(Column("SELECT NodeNumber FROM Node"), QStringList{"0a1f"});
    EXPECT_EQ(Column("SELECT CardNumber FROM CardHolders"), QStringList{"00000001"});
    EXPECT_EQ(Text(view, "lblDBNodesVal"), "1 active nodes, 0 deleted");
    EXPECT_EQ(Text(view, "lblDBCardholdersVal"), "1 cardholders, 0 deleted");
}

// Instantiates the database test once for each engine the fixture macro supplies.
ZEP_ADMIN_ENGINES(StatusDatabaseTest);
