// The roll call with the controller simulator: during a fire the frame's fire panel prints the
// card holders who are inside, by department, and nobody who left or was refused.
#include "adminfixture.h"

#include "zepsim/simtestutil.h"

#include "app/frmmain.h"
#include "views/monitor/frmattendance.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QToolButton>

using RollCallSimTest = AdminTest;

namespace {
// The text of a PDF file as pdftotext reads it (layout kept, so a row stays on one line).
QString PdfText(const QString& file)
{
    QProcess process;
    process.start("pdftotext", {"-layout", file, "-"});
    if (!process.waitForFinished(60000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}
} // namespace

TEST_F(RollCallSimTest, FirePanelPrintsExactlyThoseInsideByDepartment)
{
    TSimProcess sim({"--tcp", "127.0.0.1:0", "--nodes", "002a,003b"});
    ASSERT_NE(sim.Port(), 0);
    // Node 002a keeps attendance, 003b does not; access group 1 may pass node group 1 always.
    for (const char* line : {"node option 002a 3 1", "node option 003b 3 1", "rule 1 1 1 0", "card add 0000000a 1",
                             "card add 0000000b 1", "card add 0000000c 1", "card add 0000000d 1"})
        sim.Command(line);
    QFile::remove(Home.File("profiles/second.ini"));
    TZEPProfile profile(Home.File("profiles/main.ini"));
    ASSERT_TRUE(profile.LoadProfile());
    profile.LinkType = "tcp";
    profile.LinkHost = "127.0.0.1";
    profile.LinkPort = sim.Port();
    ASSERT_TRUE(profile.SaveProfile(profile.FilePath, nullptr));
    for (const QString& sql :
         {QString("INSERT INTO Department (DepName) VALUES(\"Warehouse\")"), QString("INSERT INTO Department (DepName) VALUES(\"Sales\")"),
          Holder(1, 1, "0000000a", "Anna de Vries"), Holder(2, 1, "0000000b", "Bram Jansen"),
          Holder(2, 1, "0000000c", "Carla Left"), Holder(1, 1, "0000000d", "Daan Elsewhere"),
          LocalNode("002a", "Main entrance", 0x10), LocalNode("003b", "Canteen", 0)})
        ASSERT_TRUE(Db(false).ExecuteAny(sql)) << sql.toStdString();

    ScriptLogin({{"admin", "admin"}});
    TfrmMain w;
    ASSERT_TRUE(w.LoginSucceeded());
    w.CompleteStartup(nullptr);
    w.show();
    ASSERT_TRUE(WaitFor([&] { return w.Workstation().Link() && w.Workstation().Link()->IsConnected(); }));

    // Anna and Bram come in, Carla comes in and leaves, Daan passes a node that keeps no
    // attendance, an unknown card is refused.
    for (const char* line : {"present 0000000a 002a in", "present 0000000b 002a in", "present 0000000c 002a in",
                             "present 0000000c 002a out", "present 0000000d 003b in", "present 0badcafe 002a in"})
        sim.Command(line);
    sim.Command("drain");
    ASSERT_TRUE(WaitFor([&] {
        std::unique_ptr<TMyQuery> q;
        const bool ok = Db(false).Query("SELECT COUNT(*) FROM Mutations", q) && q->RecordCount() == 1 && q->Field(0).toInt() >= 6;
        return ok;
    }));
    auto* rollCall = w.findChild<QToolButton*>("btnRollCall");
    ASSERT_NE(rollCall, nullptr);
    EXPECT_TRUE(rollCall->isHidden());

    sim.Command("fire 002a");
    ASSERT_TRUE(WaitFor([&] { return !w.findChild<QWidget*>("pnlMessages")->isHidden() && !rollCall->isHidden(); }));
    EXPECT_EQ(rollCall->text(), "Roll call");

    Dialogs.PrintFile = Home.File("rollcall.pdf");
    rollCall->click();
    ASSERT_TRUE(QFile::exists(Dialogs.PrintFile));
    const QString text = PdfText(Dialogs.PrintFile);
    EXPECT_TRUE(text.contains("2 persons inside")) << text.toStdString();
    for (const char* inside : {"Anna de Vries", "Bram Jansen"})
        EXPECT_TRUE(text.contains(inside)) << inside << "\n" << text.toStdString();
    for (const char* outside : {"Carla", "Daan", "0badcafe"})
        EXPECT_FALSE(text.contains(outside)) << outside << "\n" << text.toStdString();
    // By department: Sales before Warehouse, each name under its own heading, with its node.
    const qsizetype sales = text.indexOf("Sales\n"), warehouse = text.indexOf("Warehouse\n");
    EXPECT_TRUE(sales >= 0 && warehouse > sales) << text.toStdString();
    EXPECT_GT(text.indexOf("Bram Jansen"), sales);
    EXPECT_GT(text.indexOf("Anna de Vries"), warehouse);
    EXPECT_TRUE(text.contains("Main entrance")) << text.toStdString();
    EXPECT_TRUE(Home.LogMessages("actionlog.log").contains("Printed roll call of 2 card holders"));
    // With ZEP_SCREENSHOT_DIR: the fire panel and the printed page for docs/screenshots.
    if (const QString folder = qEnvironmentVariable("ZEP_SCREENSHOT_DIR"); !folder.isEmpty()) {
        w.resize(1000, 500);
        QCoreApplication::processEvents();
        EXPECT_TRUE(w.grab().save(QDir(folder).absoluteFilePath("firepanel-rollcall.png")));
        EXPECT_EQ(QProcess::execute("pdftoppm", {"-png", "-r", "60", "-singlefile", Dialogs.PrintFile,
                                                 QDir(folder).absoluteFilePath("rollcall")}),
                  0);
    }

    // The attendance view offers the same list.
    w.findChild<QAction*>("cmdAttendance")->trigger();
    auto* attendance = qobject_cast<TfrmAttendance*>(w.ChildViews().last()->widget());
    ASSERT_NE(attendance, nullptr);
    Dialogs.PrintFile = Home.File("rollcall2.pdf");
    Click(attendance, "cmdRollCall");
    const QString again = PdfText(Dialogs.PrintFile);
    EXPECT_TRUE(again.contains("Bram Jansen") && again.contains("Anna de Vries")) << again.toStdString();
    EXPECT_FALSE(again.contains("Carla")) << again.toStdString();
}
