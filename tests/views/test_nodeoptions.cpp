// The option pages of the nodes view: what each control shows of the option bytes, what a save
// writes to the database and downloads to the controller, and the input a save refuses.
#include "nodesfixture.h"

#include <QLocale>

namespace {
// The stored option bytes 1 to 32 as "k=v" for the non-zero ones, in hexadecimal.
QString Options(const QStringList& stored)
{
    // Option k sits in column 2 + k of the stored row, so k = 1 to 32 reads columns 3 to 34; zero
    // and non-numeric entries are left out. Example: 12 in column 4 gives "2=0c".
    QStringList parts;
    for (int k = 1; k <= 32; ++k)
        if (const int v = stored.value(2 + k).toInt())
            parts << QString("%1=%2").arg(k).arg(v, 2, 16, QLatin1Char('0'));
    return parts.join(' ');
}
// Each page has its own hour, minute and second spin boxes, named by the page prefix, for example
// "udProxNodeAPBHour".
void SetAntiPassback(TfrmNodes* view, const QString& page, int h, int m, int s)
{
    view->findChild<QSpinBox*>("ud" + page + "NodeAPBHour")->setValue(h);
    view->findChild<QSpinBox*>("ud" + page + "NodeAPBMinute")->setValue(m);
    view->findChild<QSpinBox*>("ud" + page + "NodeAPBSecond")->setValue(s);
}
// The parts are not zero-padded, so 9320 s reads "2:35:20".
QString AntiPassbackShown(TfrmNodes* view, const QString& page)
{
    return QString("%1:%2:%3")
        .arg(view->findChild<QSpinBox*>("ud" + page + "NodeAPBHour")->value())
        .arg(view->findChild<QSpinBox*>("ud" + page + "NodeAPBMinute")->value())
        .arg(view->findChild<QSpinBox*>("ud" + page + "NodeAPBSecond")->value());
}
} // namespace

using NodeOptionsTest = NodesTest;

// Loading shows each bit of the stored options, a save writes and downloads them, an anti-passback
// time above 8:53:20 is refused as a whole, and the saved values come back after a reload.
TEST_F(NodeOptionsTest, ClockDataPageShowsAndSavesEveryBitAndTheAntiPassbackTime)
{
    // Electronic release off (bit 0) and a stray bit 5; a relay time of 0; timed-open profile 12
    // of a list of 8; all report bits; a stray bit in NodeOption10 and a stray NodeOption12.
    Setup << NodeRow("0010", "Main entrance", 1, 1, false,
                     {{1, 0}, {2, 12}, {3, 0x21}, {4, 0}, {5, 0x12}, {6, 0x34}, {7, 0x55}, {9, 0x0F}, {10, 0x03}, {12, 7}})
          << NodeRow("0011", "Back door", 1, 2);
    auto w = Start();
    ASSERT_TRUE(w);
    TfrmNodes* view = Open(*w);
    view->SelectNodeByNumber("0010");
    TZEPNode* node = FindNode(w->Workstation().NodeList(), "0010");

    auto* relay = Child<QComboBox>(view, "cboProxNodeRelaisTime");
    // Relay item i stands for (i + 1) * 0.25 s, so the stored 0 selects item 3, "1.00", and the
    // node's option 1 then reads 4.
    EXPECT_EQ(relay->currentText(), "1.00") << "a stored 0 means 1 s";
    EXPECT_EQ(node->Option(1), 4);
    // Profile 12 lies beyond the list's eight profiles and its "No timed open" entry, so nothing
    // is selected.
    EXPECT_EQ(Child<QComboBox>(view, "cboProxNodeTimedOpenProfile")->currentIndex(), -1);
    EXPECT_FALSE(Child<QCheckBox>(view, "chkProxNodeElectronicRelease")->isChecked());
    for (const char* box : {"chkProxNodeReportTimedOpen", "chkProxNodeReportTimedOpenReset", "chkProxNodeReportOpen",
                            "chkProxNodeReportOpenReset", "chkProxNodeEmergency", "chkProxNodeEmergencyService",
                            "chkProxNodeFailSafe", "chkProxNodeReportReadContact", "chkProxNodeTimeAttendance"})
        EXPECT_TRUE(Child<QCheckBox>(view, box)->isChecked()) << box;
    for (const char* box : {"chkProxNodeFireOpen", "chkProxNodeServiceOpen", "chkProxNodeLocal", "chkProxNodeAttendance",
                            "chkProxNodeAlarmSwitch"})
        EXPECT_FALSE(Child<QCheckBox>(view, box)->isChecked()) << box;
    // Read-contact item i stands for 21 + i s; the stored 0 shows 21, and the list is enabled
    // because its report box is checked.
    auto* readContact = Child<QComboBox>(view, "cboProxNodeReadContactTimer");
    EXPECT_EQ(readContact->currentText(), "21");
    EXPECT_TRUE(readContact->isEnabled());
    // (0x12 * 256 + 0x34) * 2 = 9320 s.
    EXPECT_EQ(AntiPassbackShown(view, "Prox"), "2:35:20");

    // Electronic release on, anti-passback at its maximum; the stored timed-open profile that
    // the list cannot show is kept, the stray bits go.
    Child<QCheckBox>(view, "chkProxNodeElectronicRelease")->setChecked(true);
    // 8:53:20 is 32000 s; halved to 16000 = 0x3E80 it becomes option 5 = 3e and option 6 = 80, the
    // largest time the check accepts.
    SetAntiPassback(view, "Prox", 8, 53, 20);
    Click(view, "cmdSaveProx");
    EXPECT_TRUE(Dialogs.Calls.isEmpty()) << DialogTexts().join('\n').toStdString();
    // Option 3 goes from 21 to 0, option 10 from 03 to 01, option 12 from 07 to 0, and option 4
    // from 0 to 01; option 2 keeps 0c.
    EXPECT_EQ(Options(Stored("0010")), "1=04 2=0c 4=01 5=3e 6=80 7=55 9=0f 10=01");
    EXPECT_EQ(Home.LogMessages("actionlog.log").last(), "Saving Clock/data node 0010: Main entrance -> Main entrance");
    // The save downloads nine option packets for the node; the comparison waits until all nine
    // have arrived.
    ASSERT_TRUE(Eventually([&] { return Downloads().size() == 9; }));
    EXPECT_EQ(Downloads(), (QStringList{"60 00 98 08 00 10 02 00", "60 00 98 08 00 10 03 01", "60 00 98 08 00 10 04 04",
                                        "60 00 98 08 00 10 05 00", "60 00 98 08 00 10 06 01", "60 00 98 08 00 10 07 3e",
                                        "60 00 98 08 00 10 08 80", "60 00 98 08 00 10 0a 55", "60 00 98 08 00 10 0c 0f"}));

    // One second more is refused: nothing changes anywhere.
    Controller.Clear();
    // The stored row and the node's options are taken before the refused save, to show afterwards
    // that neither changed.
    const QStringList stored = Stored("0010");
    const auto options = node->NodeOptions;
    // 32001 s exceeds the maximum by one, and the name change made before the same save is refused
    // with it.
    SetAntiPassback(view, "Prox", 8, 53, 21);
    Child<QLineEdit>(view, "txtProxNodeName")->setText("Front");
    Click(view, "cmdSaveProx");
    EXPECT_EQ(DialogTexts(), QStringList{"information: Anti-passback time exceeds the maximum time"});
    EXPECT_EQ(Stored("0010"), stored);
    EXPECT_EQ(node->NodeOptions, options);
    EXPECT_EQ(node->NodeName, "Main entrance");
    EXPECT_FALSE(Home.LogMessages("actionlog.log").last().contains("Front"));
    // Flushing lets any queued download go out before checking that none was sent.
    Flush(*w);
    EXPECT_TRUE(Downloads().isEmpty());

    // 1 s is stored as 0 and shows as 0 s; electronic release off again sets bit 0; the
    // operator's own timed-open profile replaces the stored one; read contact 21 s stores 1
    // without its report; relay 0.25 stores 1.
    Dialogs.Calls.clear();
    // 1 s halves to 0, stored as options 5 and 6 both 0, and reloads as 0:0:0.
    SetAntiPassback(view, "Prox", 0, 0, 1);
    Child<QCheckBox>(view, "chkProxNodeElectronicRelease")->setChecked(false);
    Child<QComboBox>(view, "cboProxNodeTimedOpenProfile")->setCurrentIndex(2);
    Child<QCheckBox>(view, "chkProxNodeReportReadContact")->setChecked(false);
    EXPECT_FALSE(readContact->isEnabled());
    relay->setCurrentIndex(0);
    Click(view, "cmdSaveProx");
    EXPECT_TRUE(Dialogs.Calls.isEmpty());
    // Tracing the changes: relay item 0 stores 1=01, profile item 2 stores 2=02, release off gives
    // 3=01, the zero time drops 5 and 6, and the unchecked report clears one bit of option 9, from
    // 0f to 07.
    EXPECT_EQ(Options(Stored("0010")), "1=01 2=02 3=01 4=01 7=55 9=07 10=01");
    EXPECT_EQ(node->NodeName, "Front");
    EXPECT_EQ(Stored("0010").at(2), "Front");
    // Selecting another node and then this one again reloads the page from the saved values.
    view->SelectNodeByNumber("0011");
    view->SelectNodeByNumber("0010");
    EXPECT_EQ(AntiPassbackShown(view, "Prox"), "0:0:0");
    EXPECT_EQ(relay->currentText(), "0.25");
    EXPECT_EQ(Child<QComboBox>(view, "cboProxNodeTimedOpenProfile")->currentText(), "Timed-open profile 2");
}

// Types 4 and 6 both save from the DOW page and type 3 from the pay page; each page cuts the name
// to 20 characters before it is stored, logged and set on the node.
TEST_F(NodeOptionsTest, EachTypeIsSavedFromItsPageWithItsLogPrefixAndANameOfTwentyCharacters)
{
    Setup << NodeRow("0040", "Showcase", 1, 4) << NodeRow("0030", "Till", 1, 3) << NodeRow("0060", "Six", 1, 6);
    auto w = Start();
    ASSERT_TRUE(w);
    TfrmNodes* view = Open(*w);
    const struct {
        const char* Node;
        const char* Prefix;
        const char* Save;
        const char* Name;
    } cases[] = {
        {"0040", "Saving DOW node ", "cmdSaveDow", "txtDowNodeName"},
        {"0030", "Saving Pay node ", "cmdSavePayNode", "txtPayNodeName"},
        {"0060", "Saving DOW node ", "cmdSaveDow", "txtDowNodeName"},
    };
    for (const auto& c : cases) {
        view->SelectNodeByNumber(c.Node);
        const QString old = FindNode(w->Workstation().NodeList(), c.Node)->NodeName;
        // 26 characters go in; the first 20, "A name of twenty-fiv", come out.
        Child<QLineEdit>(view, c.Name)->setText("A name of twenty-five char");
        Click(view, c.Save);
        EXPECT_EQ(Home.LogMessages("actionlog.log").last(),
                  QString(c.Prefix) + c.Node + ": " + old + " -> A name of twenty-fiv");
        EXPECT_EQ(Stored(c.Node).at(2), "A name of twenty-fiv");
        EXPECT_EQ(FindNode(w->Workstation().NodeList(), c.Node)->NodeName, "A name of twenty-fiv");
    }
    // Three saves of nine packets each.
    ASSERT_TRUE(Eventually([&] { return Downloads().size() == 27; }));
}

TEST_F(NodeOptionsTest, IOPageListensToAChosenNodeAndRefusesANumberThatIsNotHexadecimal)
{
    Setup << NodeRow("0050", "Lights", 1, 5) << NodeRow("0a1f", "Hall", 2, 2) << NodeRow("0b00", "Attic", 1, 1, true)
          << NodeRow("0G1F", "Broken", 3, 1) << NodeRow("0051", "Kept", 1, 5, false, {{13, 0x99}, {14, 0x01}})
          << NodeRow("0052", "Gate", 1, 5, false, {{13, 0x0A}, {14, 0x1F}});
    auto w = Start();
    ASSERT_TRUE(w);
    TfrmNodes* view = Open(*w);
    view->SelectNodeByNumber("0050");
    auto* listen = Child<QComboBox>(view, "cboZEP150ListenNode");
    QStringList items;
    for (int i = 0; i < listen->count(); ++i)
        items << listen->itemText(i);
    // The listen list starts with "Selecteer..." and holds every node that is not deleted, the
    // selected node included, sorted by name with the number in brackets; the deleted Attic is
    // absent.
    EXPECT_EQ(items, (QStringList{"Selecteer...", "Broken (0G1F)", "Gate (0052)", "Hall (0a1f)", "Kept (0051)", "Lights (0050)"}));
    EXPECT_EQ(listen->currentIndex(), 0);
    // Only the IO page has a listen list.
    EXPECT_EQ(view->findChild<QComboBox*>("cboProxListenNode"), nullptr);
    EXPECT_EQ(view->findChild<QComboBox*>("cboDowListenNode"), nullptr);

    listen->setCurrentIndex(items.indexOf("Hall (0a1f)"));
    Click(view, "cmdSaveZEP150");
    EXPECT_EQ(Home.LogMessages("actionlog.log").last(), "Saving IO node 0050: Lights -> Lights");
    // Hall's number 0a1f splits into option 13 = 0a and option 14 = 1f.
    EXPECT_EQ(Options(Stored("0050")), "1=04 4=01 13=0a 14=1f");
    // Eleven downloads: the nine that every page sends plus two for options 13 and 14, which come
    // last.
    ASSERT_TRUE(Eventually([&] { return Downloads().size() == 11; }));
    EXPECT_EQ(Downloads().mid(9), (QStringList{"60 00 98 08 00 50 80 0a", "60 00 98 08 00 50 81 1f"}));

    // The stored 0A1F is found whatever the letter case of the number.
    view->SelectNodeByNumber("0052");
    EXPECT_EQ(listen->currentText(), "Hall (0a1f)");

    // A listen node that the list does not hold is kept on save.
    view->SelectNodeByNumber("0051");
    // The stored 99 and 01 name node 9901, which no entry shows, so "Selecteer..." stays current.
    EXPECT_EQ(listen->currentIndex(), 0);
    Click(view, "cmdSaveZEP150");
    EXPECT_EQ(Options(Stored("0051")), "1=04 4=01 13=99 14=01");
    // ... until the operator chooses: "Selecteer..." after another entry means none.
    listen->setCurrentIndex(1);
    // Moving to another entry and back to index 0 counts as the operator's choice of no listen
    // node.
    listen->setCurrentIndex(0);
    Click(view, "cmdSaveZEP150");
    EXPECT_EQ(Options(Stored("0051")), "1=04 4=01");

    // A number that is not hexadecimal: the operator is told which, nothing is saved or sent.
    Flush(*w);
    Controller.Clear();
    Dialogs.Calls.clear();
    view->SelectNodeByNumber("0050");
    const QStringList stored = Stored("0050");
    listen->setCurrentIndex(items.indexOf("Broken (0G1F)"));
    Child<QLineEdit>(view, "txtZEP150NodeName")->setText("Other");
    Click(view, "cmdSaveZEP150");
    ASSERT_EQ(Dialogs.Calls.size(), 1);
    EXPECT_EQ(Dialogs.Calls[0].Kind, "error");
    // The error names the bad number, and the save stops before the database, the node and the log
    // are touched.
    EXPECT_EQ(Dialogs.Calls[0].Text, "The listen node number \"0G1F\" is not a hexadecimal number. Nothing was saved or sent.");
    EXPECT_EQ(Stored("0050"), stored);
    EXPECT_EQ(FindNode(w->Workstation().NodeList(), "0050")->NodeName, "Lights");
    // The log is compared with the line this save would have written.
    EXPECT_NE(Home.LogMessages("actionlog.log").last(), "Saving IO node 0050: Lights -> Other");
    Flush(*w);
    EXPECT_TRUE(Downloads().isEmpty());
}

TEST_F(NodeOptionsTest, WithoutTheControllerTheSaveWarnsAndWritesTheDatabaseOnly)
{
    Setup << NodeRow("0011", "Back door", 1, 2);
    auto w = Start();
    ASSERT_TRUE(w);
    TfrmNodes* view = Open(*w);
    Controller.Vanish();
    // The link is awaited as disconnected before the save, so the warning is the one shown.
    ASSERT_TRUE(Eventually([&] { return !w->Workstation().Link()->IsConnected(); }));
    view->SelectNodeByNumber("0011");
    Child<QCheckBox>(view, "chkDowNodeFireOpen")->setChecked(true);
    Click(view, "cmdSaveDow");
    EXPECT_EQ(DialogTexts(),
              QStringList{"warning: There is no connection with the ZEP server, changes will only be saved into the database!"});
    // Fire open on the DOW page sets bit 1 of option 3, giving 3=02 beside the defaults 1=04 and
    // 4=01, all written although nothing is sent.
    EXPECT_EQ(Options(Stored("0011")), "1=04 3=02 4=01");
}

TEST_F(NodeOptionsTest, ListsFollowTheLocaleAndTheControllerModel)
{
    Setup << NodeRow("0010", "Main entrance", 1, 1);
    auto w = Start();
    ASSERT_TRUE(w);
    const struct {
        QLocale Locale;
        QString First, Fourth, Last;
    } locales[] = {{QLocale(QLocale::English, QLocale::UnitedStates), "0.25", "1.00", "63.75"},
                   {QLocale(QLocale::Dutch, QLocale::Netherlands), "0,25", "1,00", "63,75"}};
    const QLocale previous;
    // Each locale opens a new view; the old one is closed and awaited gone first, so the next Open
    // builds its lists afresh.
    for (const auto& l : locales) {
        QLocale::setDefault(l.Locale);
        TfrmNodes* view = Open(*w);
        auto* relay = Child<QComboBox>(view, "cboPayNodeRelaisTime");
        // 255 relay items from 0.25 to 63.75 in steps of 0.25, with the decimal sign of the
        // locale.
        EXPECT_EQ(relay->count(), 255);
        EXPECT_EQ(relay->itemText(0), l.First);
        EXPECT_EQ(relay->itemText(3), l.Fourth);
        EXPECT_EQ(relay->itemText(254), l.Last);
        view->parentWidget()->close();
        Eventually([&] { return !w->FindView(TfrmNodes::staticMetaObject, false); });
    }
    // The default locale is restored before the remaining checks, which expect plain numbers.
    QLocale::setDefault(previous);

    TfrmNodes* view = Open(*w);
    auto* readContact = Child<QComboBox>(view, "cboDowNodeReadContactTimer");
    // Read-contact items run from 21 to 275, one second apart.
    EXPECT_EQ(readContact->count(), 255);
    EXPECT_EQ(readContact->itemText(0), "21");
    EXPECT_EQ(readContact->itemText(254), "275");
    auto* profiles = Child<QComboBox>(view, "cboDowNodeTimedOpenProfile");
    // Nine items: "No timed open" and profiles 1 to 8.
    EXPECT_EQ(profiles->count(), 9);
    EXPECT_EQ(profiles->itemText(0), "No timed open");
    EXPECT_EQ(profiles->itemText(8), "Timed-open profile 8");
}
