// Access-policy encodings: the options and day texts, time windows in their stored and
// uploaded forms, and rules referring to node groups and profiles by position.
#include "link/policyrecords.h"

#include <gtest/gtest.h>

namespace {

TEST(PolicyRecordsTest, RuleOptionsText)
{
    // Bit 0x08 gives "No out res." and bit 0x01 gives "APB". Bits 0x02 and 0x04 add "Absolute" and
    // "No out res." in parentheses only when APB is set, so 0x06 shows "-" and 0x0E shows only "No
    // out res.".
    const std::pair<uint8_t, const char*> cases[] = {
        {0x00, "-"},          {0x08, "No out res."},        {0x01, "APB"},
        {0x07, "APB (Absolute,No out res.)"}, {0x09, "No out res.,APB"}, {0x03, "APB (Absolute)"},
        {0x05, "APB (No out res.)"},          {0x06, "-"},               {0x0E, "No out res."},
        {0x0B, "No out res.,APB (Absolute)"},
    };
    for (const auto& [options, text] : cases)
        EXPECT_EQ(RuleOptionsText(options), text) << int(options);
}

TEST(PolicyRecordsTest, DayMaskText)
{
    // Bit 0x01 is Monday and bit 0x40 is Sunday. Bits 0x1F read as "Week days", 0x60 as "Weekend"
    // and 0x7F as "All days". The group name comes first, then the remaining single days, as 0x61
    // gives "Weekend,Monday". Bit 0x80 is ignored, so 0xFF is also "All days".
    const std::pair<int, const char*> cases[] = {
        {0x1F, "Week days"}, {0x3F, "Week days,Saturday"}, {0x61, "Weekend,Monday"}, {0x05, "Monday,Wednesday"},
        {0x7F, "All days"},  {0xFF, "All days"},           {0x00, ""},               {0x60, "Weekend"},
        {0x40, "Sunday"},    {0x5F, "Week days,Sunday"},   {0x7E, "Weekend,Tuesday,Wednesday,Thursday,Friday"},
    };
    for (const auto& [mask, text] : cases)
        EXPECT_EQ(DayMaskText(mask), text) << mask;
}

TEST(PolicyRecordsTest, TimeWindowsInStoredAndUploadedForm)
{
    // Stored windows are ten characters each, and the five-character remnant "abcde" is dropped. A
    // count caps the list: 90 zeros with 7 give seven windows, and empty text gives none.
    EXPECT_EQ(ProfileWindows("080017301F1200130060abcde"), (QStringList{"080017301F", "1200130060"}));
    EXPECT_EQ(ProfileWindows("", 7), QStringList());
    EXPECT_EQ(ProfileWindows(QString(90, '0'), 7).size(), 7);

    // A window reads as four digits for the start time, four for the end time, then two hex digits
    // of day mask.
    const TTimeWindow window = ParseTimeWindow("000023591F");
    EXPECT_EQ(window.From, "0000");
    EXPECT_EQ(window.To, "2359");
    EXPECT_EQ(DayMaskText(window.Days), "Week days");
    EXPECT_EQ(TimeWindowText({"0800", "1730", 0x1F}), "080017301F");
    EXPECT_EQ(TimeWindowText({"0000", "2359", 0x60}), "0000235960");

    std::array<uint8_t, 5> bytes{};
    QString error;
    // For upload, each pair of digits is read as a hex byte, so 23:59 becomes 0x23, 0x59. The pair
    // ":0" in "08:017301F" is not hex and fails.
    ASSERT_TRUE(TimeWindowBytes("000023591F", bytes, error));
    EXPECT_EQ(bytes, (std::array<uint8_t, 5>{0x00, 0x00, 0x23, 0x59, 0x1F}));
    ASSERT_TRUE(TimeWindowBytes("080017307f", bytes, error));
    EXPECT_EQ(bytes, (std::array<uint8_t, 5>{0x08, 0x00, 0x17, 0x30, 0x7F}));
    EXPECT_FALSE(TimeWindowBytes("08:017301F", bytes, error));
    EXPECT_EQ(error, "'$:0' is not a valid integer value");
}

TEST(PolicyRecordsTest, RulesReferToGroupsAndProfilesByPosition)
{
    const QVector<TNodeGroup> groups = {{1, "Hall"}, {4, "Garage"}, {9, "Roof"}};
    const QVector<TTimeProfile> profiles = {{3, "Office", ""}, {5, "Night", ""}};
    // Rule numbers are 1-based positions in the list. A position past the end shows "(n)". Zero or
    // a negative number shows the number itself for groups, and "Always" for profiles.
    EXPECT_EQ(RuleNodeGroupText(groups, 3), "Roof"); // the third group, whatever its own NGID
    EXPECT_EQ(RuleNodeGroup(groups, 0), nullptr);
    EXPECT_EQ(RuleNodeGroupText(groups, 4), "(4)");
    EXPECT_EQ(RuleNodeGroupText(groups, 0), "0"); // no group: the number itself
    EXPECT_EQ(RuleNodeGroupText(groups, -2), "-2");
    EXPECT_EQ(RuleProfileText(profiles, -1), "Always");
    EXPECT_EQ(RuleProfileText(profiles, 0), "Always");
    EXPECT_EQ(RuleAccessProfile(profiles, 0), nullptr);
    EXPECT_EQ(RuleProfileText(profiles, 2), "Night");
    EXPECT_EQ(RuleProfileText(profiles, 3), "(3)");
}

} // namespace
