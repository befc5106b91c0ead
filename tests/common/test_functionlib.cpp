/*
 * Checks the numeric, text and date helpers against fixed inputs. The edge cases include
 * non-decimal BCD nibbles, padding narrower than the number, an empty split input and ISO weeks
 * that cross a year boundary.
 */
#include "common/functionlib.h"

#include <gtest/gtest.h>

TEST(FunctionLib, NumberHelpers)
{
    EXPECT_EQ(BcdToInt(0x09), 9);
    EXPECT_EQ(BcdToInt(0x10), 10);
    EXPECT_EQ(BcdToInt(0x59), 59);
    // A nibble above 9 in either position is not valid BCD, and the result is 0.
    EXPECT_EQ(BcdToInt(0x1A), 0);
    EXPECT_EQ(BcdToInt(0xA1), 0);
    EXPECT_EQ(PadNumber(7, 3), "007");
    EXPECT_EQ(PadNumber(1234, 3), "1234");
    EXPECT_EQ(PadNumber(0, 2), "00");
    EXPECT_EQ(IntToBcd(23), 0x23);
    EXPECT_EQ(IntToBcd(2011 - 2000), 0x11);
    EXPECT_EQ(IntToBcd(0), 0x00);
    int seconds = 3725;
    // 3725 seconds is 62 minutes and 5 seconds; the leftover seconds are written back into the
    // argument.
    EXPECT_EQ(SplitMinutes(seconds), 62);
    EXPECT_EQ(seconds, 5);
}

TEST(FunctionLib, TextHelpers)
{
    // Uppercase letters and spaces are dropped rather than lowered, so "M" and "O" disappear.
    EXPECT_EQ(KeepDigitsAndLowercase("Main Office 2"), "ainffice2");
    EXPECT_EQ(KeepDigitsAndLowercase(QString("Main Office 2").toLower()), "mainoffice2");
    QStringList parts;
    EXPECT_EQ(SplitString(parts, ".", "2.4.11.0"), 4);
    EXPECT_EQ(parts, QStringList({"2", "4", "11", "0"}));
    EXPECT_EQ(SplitString(parts, ".", ""), 1);
    EXPECT_EQ(parts, QStringList({""}));
    // The separator is the whole string ", ", so "b,c" stays one part.
    EXPECT_EQ(SplitString(parts, ", ", "a, b,c"), 2);
    EXPECT_TRUE(StrInArray("Abc", {"x", "Abc"}));
    EXPECT_FALSE(StrInArray("abc", {"x", "Abc"}));
    EXPECT_TRUE(IntInArray(3, {1, 2, 3}));
    EXPECT_FALSE(IntInArray(4, {}));
    EXPECT_TRUE(GetTempFolder().endsWith('/'));
}

TEST(FunctionLib, IsoWeek)
{
    const struct {
        QDate Date;
        int Week;
        int Year;
    } cases[] = {
        {QDate(2010, 1, 1), 53, 2009},  {QDate(2010, 1, 4), 1, 2010},   {QDate(2008, 12, 29), 1, 2009},
        {QDate(2011, 4, 3), 13, 2011},  {QDate(2020, 12, 31), 53, 2020}, {QDate(2021, 1, 3), 53, 2020},
    };
    // 2010-01-01 is a Friday, so it belongs to week 53 of 2009; each case must also agree with
    // QDate::weekNumber.
    for (const auto& c : cases) {
        const TIsoWeek w = IsoWeek(c.Date);
        EXPECT_EQ(w.Week, c.Week) << c.Date.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(w.Year, c.Year) << c.Date.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(w.Week, c.Date.weekNumber());
    }
}
