// The controller model: status reports, the command table, loading the policy tables in both
// dialects, and uploading them packet by packet.
#include "linktestutil.h"

#include "common/zepactionlog.h"
#include "link/zepserver.h"
#include "support/programhome.h"

#include <gtest/gtest.h>

namespace {

// Members are built in declaration order. Home exists before Log opens a file in it, and the link,
// database, log and messages all exist before Server takes their addresses. The server's
// constructor writes its first log line.
class ZEPServerTest : public ::testing::Test {
protected:
    ZEPServerTest()
        : Log(Home.File("actionlog.log"))
        , Server(&Link, &DB, &Log, &Messages)
    {
    }
    // Rereads the log file on each call, so each call shows every line written up to that moment.
    QStringList Lines() const { return Home.LogMessages("actionlog.log"); }

    TProgramHome Home;
    TZEPActionLog Log;
    TPacketRecorder Link;
    TFakeDB DB;
    TRecordedMessages Messages;
    TZEPServer Server;
};

// A status report is 0x6C followed by: hardware major (shown times 100), hardware minor, firmware
// major, firmware minor, and optionally the status flags and two more status bytes. A five-byte
// report is accepted.
TEST_F(ZEPServerTest, StatusReportSetsVersionsAndModel)
{
    EXPECT_EQ(Lines(), QStringList{"Loaded ZEPServer object, HW: 500.0, FW: 1.0"});
    struct TCase {
        TZEPPacket Report;
        int ModelIndex;
        QString Line;
    };
    const TCase cases[] = {
        {{0x6C, 0x05, 0x00, 0x02, 0x05, 0x01, 0x00, 0x00}, 1, "Updated ZEPServer status: HW:500.0, FW: 2.5"},
        {{0x6C, 0x05, 0x00, 0x02, 0x04}, 0, "Updated ZEPServer status: HW:500.0, FW: 2.4"},
        // The larger model needs a major above 1 and a minor above 4, each on its own: a 3.0
        // controller is the smaller one, a 3.5 the larger.
        {{0x6C, 0x06, 0x01, 0x03, 0x00}, 0, "Updated ZEPServer status: HW:600.1, FW: 3.0"},
        {{0x6C, 0x06, 0x00, 0x03, 0x05}, 1, "Updated ZEPServer status: HW:600.0, FW: 3.5"},
        {{0x6C, 0x05, 0x00, 0x01, 0x09}, 0, "Updated ZEPServer status: HW:500.0, FW: 1.9"},
    };
    int statusEvents = 0;
    // Counts how many reports raise OnStatus: each 0x6C report does.
    Server.OnStatus = [&] { ++statusEvents; };
    for (const TCase& c : cases) {
        Server.HandleStatus(c.Report);
        EXPECT_EQ(Server.ModelIndex, c.ModelIndex) << c.Line.toStdString();
        EXPECT_EQ(Lines().last(), c.Line);
    }
    EXPECT_EQ(statusEvents, 5);

    Server.HandleStatus({0x6C, 0x05, 0x00, 0x02, 0x05, 0x03, 0x07, 0x08});
    EXPECT_EQ(Server.StatusFlags, 0x03);
    // FireMode is derived from StatusFlags, and 0x03 sets it.
    EXPECT_TRUE(Server.FireMode());
    EXPECT_EQ(Server.StatusByte6, 0x07);
    EXPECT_EQ(Server.StatusByte7, 0x08);

    // Another packet type changes nothing and raises nothing, but the line is written.
    Server.HandleStatus({0x6B, 0x09, 0x09, 0x09, 0x09});
    EXPECT_EQ(Server.HardwareMajor, 500);
    EXPECT_EQ(statusEvents, 6);
    EXPECT_EQ(Lines().last(), "Updated ZEPServer status: HW:500.0, FW: 2.5");
}

TEST_F(ZEPServerTest, EveryCommandSendsItsPacketAndWritesItsLine)
{
    // The commands that change an open state are followed by a status request, so the controller's
    // new state is read back at once.
    const TZEPPacket status{0x6C};
    struct TCase {
        void (TZEPServer::*Command)();
        QList<TZEPPacket> Packets;
        QStringList Lines;
    };
    // Open and reset commands use 0x46 0x00 0x08 plus a code. Ping uses 0x46 0x00 0x10 0x08. Table
    // clears use 0x45 plus 1 to 5, and the anti-passback reset is the single byte 0x4C.
    const TCase cases[] = {
        {&TZEPServer::RequestStatus, {status}, {"Requesting ZEP Server status"}},
        {&TZEPServer::ServiceOpen, {{0x46, 0x00, 0x08, 0x0A}, status}, {"Sent service open command", "Requesting ZEP Server status"}},
        {&TZEPServer::ServiceReset, {{0x46, 0x00, 0x08, 0x0B}, status}, {"Sent service reset command", "Requesting ZEP Server status"}},
        {&TZEPServer::FireOpen, {{0x46, 0x00, 0x08, 0x08}, status}, {"Sent fire open command", "Requesting ZEP Server status"}},
        {&TZEPServer::FireReset, {{0x46, 0x00, 0x08, 0x09}, status}, {"Sent fire reset command", "Requesting ZEP Server status"}},
        {&TZEPServer::PingNodes, {{0x46, 0x00, 0x10, 0x08}}, {"Sent ping nodes command"}},
        {&TZEPServer::ClearCardHolders, {{0x45, 0x01}}, {"!RESET! - Clearing cardholders"}},
        {&TZEPServer::ClearMutations, {{0x45, 0x02}}, {"!RESET! - Clearing mutations"}},
        {&TZEPServer::ResetAccessGroups, {{0x45, 0x03}}, {"!RESET! - Reset accessgroups"}},
        {&TZEPServer::ResetAccessProfiles, {{0x45, 0x04}}, {"!RESET! - Reset accessprofiles"}},
        {&TZEPServer::ResetOpenProfiles, {{0x45, 0x05}}, {"!RESET! - Reset timed-open profiles"}},
        {&TZEPServer::ResetAntiPassback, {{0x4C}}, {"!RESET! - Reset anti-passback"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Lines.first().toStdString());
        Link.Sent.clear();
        // Records where the log ended before the command, so that only the lines this command
        // wrote are compared.
        const int from = int(Lines().size());
        (Server.*c.Command)();
        EXPECT_EQ(Link.Sent, c.Packets);
        EXPECT_EQ(Lines().mid(from), c.Lines);
    }

    // Without a link the packets are dropped; the lines are written all the same.
    Server.SetLink(nullptr);
    Server.PingNodes();
    EXPECT_EQ(Lines().last(), "Sent ping nodes command");
}

// Canned tables in the statement form of the dialect.
void FillTables(TFakeDB& db, bool mysql, int groupLimit)
{
    // Gives each canned statement in the dialect's own form: MySQL puts LIMIT at the end, Access
    // puts TOP after SELECT. A result is found only when the server's statement matches this text
    // exactly.
    auto first = [mysql](const QString& columns, const QString& rest, int n) {
        return mysql ? "SELECT " + columns + rest + QString(" LIMIT %1").arg(n)
                     : QString("SELECT TOP %1 ").arg(n) + columns + rest;
    };
    // Node groups are read 20 at a time. The second name is longer than 20 characters, to show it
    // being cut.
    db.Results[first("NGID, NGName", " FROM NodeGroup ORDER BY NGID ASC", 20)] = {
        {"NGID", "NGName"}, {{1, "Main entrance"}, {2, "A name longer than twenty characters"}}};
    // The access group limit depends on the controller model, so the caller passes it in.
    db.Results[first("AGID, AGName", " FROM AccessGroup ORDER BY AGID ASC", groupLimit)] = {
        {"AGID", "AGName"}, {{1, "Staff"}, {2, "Visitors"}}};
    const QString ruleColumns = "AGID, NGID, ProfileID, AGOptions1, AGOptions2, AGOptions3, AGOptions4";
    // Only group 1 has canned rules. Its first rule's AGOptions1 of 0x109 shows the cut to 8 bits.
    db.Results[first(ruleColumns, " FROM AGRules WHERE AGID = 1", 20)] = {
        {"AGID", "NGID", "ProfileID", "AGOptions1", "AGOptions2", "AGOptions3", "AGOptions4"},
        {{1, 2, 0, 0x109, 4, 5, 6}, {1, 1, 3, 0, 0, 0, 0}}};
    // The rules of group 2 fail: the group is left without rules.
    db.Results[first("ProfileID, ProfileName, ProfileData", " FROM AccessProfile ORDER BY ProfileID ASC", 25)] = {
        {"ProfileID", "ProfileName", "ProfileData"}, {{1, "Office hours", "080017301F"}}};
    // Open profiles are read 8 at a time, and the second one has empty data.
    db.Results[first("ProfileID, ProfileName, ProfileData", " FROM OpenProfile ORDER BY ProfileID ASC", 8)] = {
        {"ProfileID", "ProfileName", "ProfileData"}, {{1, "Shop", "090018007F"}, {2, "Night", ""}}};
}

TEST_F(ZEPServerTest, LoadSettingsReadsTheFourTablesInEitherDialect)
{
    struct TCase {
        const char* Type;
        int ModelIndex;
        QString GroupQuery;
    };
    // The larger model (index 1) reads 40 access groups instead of 20. The model does not change
    // the MySQL statements shown here.
    const TCase cases[] = {
        {"access", 0, "SELECT TOP 20 AGID, AGName FROM AccessGroup ORDER BY AGID ASC"},
        {"access", 1, "SELECT TOP 40 AGID, AGName FROM AccessGroup ORDER BY AGID ASC"},
        {"mysql", 0, "SELECT AGID, AGName FROM AccessGroup ORDER BY AGID ASC LIMIT 20"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.GroupQuery.toStdString());
        const bool mysql = QString(c.Type) == "mysql";
        TFakeDB db;
        db.Type = c.Type;
        FillTables(db, mysql, c.ModelIndex ? 40 : 20);
        TZEPServer server(&Link, &db, &Log);
        // The model index is set before loading because it picks the access group limit.
        server.ModelIndex = c.ModelIndex;
        server.LoadSettings();
        EXPECT_EQ(Lines().last(), "Loading ZEPServer settings from database");
        // The node group query comes first, so the access group query is the second statement
        // issued.
        EXPECT_EQ(db.Statements.value(1), c.GroupQuery);
        EXPECT_EQ(db.Statements.last(),
                  mysql ? "SELECT ProfileID, ProfileName, ProfileData FROM OpenProfile ORDER BY ProfileID ASC LIMIT 8"
                        : "SELECT TOP 8 ProfileID, ProfileName, ProfileData FROM OpenProfile ORDER BY ProfileID ASC");
        ASSERT_EQ(server.NodeGroups.size(), 2);
        EXPECT_EQ(server.NodeGroups[1].NGName, "A name longer than t");
        ASSERT_EQ(server.AccessGroups.size(), 2);
        ASSERT_EQ(server.AccessGroups[0].Rules.size(), 2);
        const TAccessGroupRule& rule = server.AccessGroups[0].Rules[0];
        EXPECT_EQ(rule.NGID, 2);
        EXPECT_EQ(rule.AGOptions1, 0x09); // low 8 bits
        EXPECT_EQ(rule.AGOptions4, 6);
        // When a group's rule query fails, that group keeps an empty rule list, and the other
        // groups still load.
        EXPECT_TRUE(server.AccessGroups[1].Rules.isEmpty());
        ASSERT_EQ(server.AccessProfiles.size(), 1);
        EXPECT_EQ(server.AccessProfiles[0].ProfileData, "080017301F");
        EXPECT_EQ(server.OpenProfiles.size(), 2);
    }
}

TEST_F(ZEPServerTest, LoadSettingsLeavesTheTablesAloneWhenItCannotRead)
{
    Server.NodeGroups = {{1, "Kept"}};
    // With no connection, or an unknown database type, no statement is issued at all.
    DB.Connected = false;
    Server.LoadSettings();
    EXPECT_TRUE(DB.Statements.isEmpty());
    DB.Connected = true;
    DB.Type = "none";
    Server.LoadSettings();
    EXPECT_TRUE(DB.Statements.isEmpty());
    // With no canned results every query fails. Four statements go out, and the tables already
    // held are kept.
    DB.Type = "access"; // every query fails
    Server.LoadSettings();
    EXPECT_EQ(DB.Statements.size(), 4);
    ASSERT_EQ(Server.NodeGroups.size(), 1);
    EXPECT_EQ(Server.NodeGroups[0].NGName, "Kept");
}

TEST_F(ZEPServerTest, AccessGroupUploadFillsAllTwentyRuleSlots)
{
    // The group ID 0x102 and the rule NGID 0x203 are cut to their low bytes, 0x02 and 0x03, in the
    // packets.
    Server.AccessGroups = {{0x102, "Staff", {{0x102, 1, 0, 0x01}, {0x102, 0x203, 2, 0x08}, {0x102, 3, 25, 0x07}}}};
    Server.UploadAccessGroups();
    // A group always takes 20 rule slots. The three rules fill slots 1 to 3, and each remaining
    // slot gets a packet with only the header and its slot number.
    ASSERT_EQ(Link.Sent.size(), 3 + 17);
    // Rule packet layout: 0x58, group, slot, NGID, ProfileID, AGOptions1.
    EXPECT_EQ(Link.Sent[0], (TZEPPacket{0x58, 0x02, 1, 1, 0, 0x01}));
    EXPECT_EQ(Link.Sent[1], (TZEPPacket{0x58, 0x02, 2, 0x03, 2, 0x08}));
    EXPECT_EQ(Link.Sent[2], (TZEPPacket{0x58, 0x02, 3, 3, 25, 0x07}));
    for (int k = 4; k <= 20; ++k)
        EXPECT_EQ(Link.Sent[k - 1], (TZEPPacket{0x58, 0x02, uint8_t(k)}));
    EXPECT_EQ(Lines().last(), "Saved accessgroups to ZEP");
}

TEST_F(ZEPServerTest, ProfileUploadSendsSevenWindowsPerProfileByPosition)
{
    QString ninety;
    for (int i = 0; i < 9; ++i)
        ninety += "0" + QString::number(i) + "001" + QString::number(i) + "301F"; // 0i:00 to 1i:30, Mon-Fri
    Server.AccessProfiles = {{7, "Short", "0800170001"}, {9, "Long", ninety}, {12, "Empty", ""}};
    EXPECT_TRUE(Server.UploadAccessProfiles());
    // Every profile gets exactly seven window packets: 3 × 7 = 21. Missing windows are sent empty,
    // and windows beyond the seventh are dropped.
    ASSERT_EQ(Link.Sent.size(), 21);
    // The second byte is the profile's position in the list (1, 2, 3), not its ProfileID (7, 9,
    // 12).
    EXPECT_EQ(Link.Sent[0], (TZEPPacket{0x57, 1, 1, 0x08, 0x00, 0x17, 0x00, 0x01}));
    for (int k = 2; k <= 7; ++k)
        EXPECT_EQ(Link.Sent[k - 1], (TZEPPacket{0x57, 1, uint8_t(k)}));
    for (int k = 1; k <= 7; ++k) // only windows 1 to 7 of the nine
        EXPECT_EQ(Link.Sent[6 + k], (TZEPPacket{0x57, 2, uint8_t(k), uint8_t(k - 1), 0x00, uint8_t(0x10 + k - 1), 0x30, 0x1F}));
    // The empty profile still gets its seven empty window packets; this is the first of them.
    EXPECT_EQ(Link.Sent[14], (TZEPPacket{0x57, 3, 1}));
    EXPECT_EQ(Lines().last(), "Saved accessprofiles to ZEP");

    Link.Sent.clear();
    Server.OpenProfiles = {{1, "Shop", "090018007F"}};
    EXPECT_TRUE(Server.UploadOpenProfiles());
    ASSERT_EQ(Link.Sent.size(), 7);
    // Open profiles use the same layout as access profiles, under 0x59.
    EXPECT_EQ(Link.Sent[0], (TZEPPacket{0x59, 1, 1, 0x09, 0x00, 0x18, 0x00, 0x7F}));
    EXPECT_EQ(Lines().last(), "Saved timed-open profiles to ZEP");
}

TEST_F(ZEPServerTest, ProfileUploadWithANonHexWindowSendsNothing)
{
    // Every window is checked before anything is sent, so the valid first profile is held back
    // along with the bad second one.
    Server.OpenProfiles = {{1, "Good", "080017001F"}, {2, "Bad", "080017001F08001700G1"}};
    EXPECT_FALSE(Server.UploadOpenProfiles());
    EXPECT_TRUE(Link.Sent.isEmpty());
    ASSERT_EQ(Messages.Errors.size(), 1);
    EXPECT_TRUE(Messages.Errors[0].contains("08001700G1"));
    // The error names the failing window and the hex pair that did not parse.
    EXPECT_TRUE(Messages.Errors[0].contains("'$G1' is not a valid integer value"));
    EXPECT_EQ(Lines().last(), "Timed-open profiles not sent to ZEP: '$G1' is not a valid integer value");

    // Given a refusal, the caller hears why instead of the operator.
    QString refusal;
    // When a refusal text is passed in, the reason goes there instead of to Messages. The message
    // count stays at 1, and still nothing is sent.
    EXPECT_FALSE(Server.UploadOpenProfiles(refusal));
    EXPECT_EQ(refusal, Messages.Errors[0]);
    EXPECT_EQ(Messages.Errors.size(), 1);
    EXPECT_TRUE(Link.Sent.isEmpty());
}

} // namespace
