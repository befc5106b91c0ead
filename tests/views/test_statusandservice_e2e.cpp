// The status and service desk in the main window, with the controller simulator: the service
// mode banner follows the simulator's status, and the controller's card table is rebuilt from
// the database.
#include "adminfixture.h"

#include "zepsim/simtestutil.h"

#include "views/admin/frmstatusandservice.h"

using StatusServiceSimTest = AdminTest;

TEST_F(StatusServiceSimTest, ServiceModeBannerAndCardTableRebuilt)
{
    TSimProcess sim({"--tcp", "127.0.0.1:0", "--nodes", "002a"});
    ASSERT_NE(sim.Port(), 0);
    sim.Command("card add 0badcafe");
    LinkMainProfileTo(sim.Port());
    for (const QString& sql : {Holder(0, 3, "0000000a", "Anna"), Holder(0, 4, "0000000b", "Bram", 1), Holder(0, 5, "0000000c", "Carla"),
                               Holder(0, 1, "0a1b2c3d", "Dirk")})
        ASSERT_TRUE(Db(false).ExecuteAny(sql));

    ScriptLogin({{"admin", "admin"}});
    TfrmMain w;
    ASSERT_TRUE(w.LoginSucceeded());
    w.CompleteStartup(nullptr);
    w.show();
    ASSERT_TRUE(WaitFor([&] { return w.Workstation().Link() && w.Workstation().Link()->IsConnected(); }));
    ASSERT_TRUE(w.findChild<QAction*>("cmdStatusAndService")->isVisible());
    w.findChild<QAction*>("cmdStatusAndService")->trigger();
    auto* view = qobject_cast<TfrmStatusAndService*>(w.ChildViews().last()->widget());
    ASSERT_NE(view, nullptr);
    auto* banner = w.findChild<QWidget*>("pnlMessages");

    // Service open: the yellow banner at once, the simulator's service flag (0x04) follows, and
    // the banner stays through the status report that answers the command.
    Click(view, "cmdServiceServiceOpen");
    EXPECT_FALSE(banner->isHidden());
    EXPECT_EQ(banner->palette().color(QPalette::Window), QColor(255, 255, 0));
    EXPECT_EQ(w.findChild<QLabel*>("lblMessages")->text(), "System is in service-mode!");
    EXPECT_TRUE(WaitFor([&] { return sim.Dump("state").join('\n').contains("status 04"); })) << sim.Dump("state").join('\n').toStdString();
    EXPECT_TRUE(WaitFor([&] { return w.Workstation().ZEPServer()->StatusFlags & 0x04; }));
    EXPECT_FALSE(banner->isHidden());
    Click(view, "cmdServiceServiceReset");
    EXPECT_TRUE(banner->isHidden());
    EXPECT_TRUE(WaitFor([&] { return sim.Dump("state").join('\n').contains("status 00"); })) << sim.Dump("state").join('\n').toStdString();

    // Remove ALL cards, then upload them all: the card table is the card holders not deleted.
    auto cards = [&] {
        QStringList out;
        for (const QString& line : sim.Dump("cards"))
            out << line.section(' ', 1, 1);
        out.sort();
        return out;
    };
    EXPECT_EQ(cards(), QStringList{"0badcafe"});
    Dialogs.Answers = {TAnswer::Yes};
    Click(view, "cmdRemoveCards");
    EXPECT_TRUE(WaitFor([&] { return cards().isEmpty(); })) << cards().join(' ').toStdString();
    Dialogs.Answers = {TAnswer::Yes};
    Dialogs.OnExec = [](QDialog& dialog) { return dialog.exec(); };
    Click(view, "cmdServiceUploadCardHolders");
    EXPECT_EQ(Dialogs.Calls.last().Text, "Finished uploading!");
    EXPECT_TRUE(WaitFor([&] { return cards() == QStringList({"0000000a", "0000000c", "0a1b2c3d"}); }))
        << cards().join(' ').toStdString();
    EXPECT_EQ(cards(), Column("SELECT CardNumber FROM CardHolders WHERE NOT Deleted ORDER BY CardNumber"));
}
