#include "common/functionlib.h"
#include "common/mylogger.h"
#include "common/zepactionlog.h"
#include "support/programhome.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

TEST(Logger, CreatesMissingFileEmptyAndAppendsCrLfEntries)
{
    TProgramHome home;
    const QString path = home.File("actionlog.log");
    TZEPActionLog log(path);
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(QFileInfo(path).size(), 0);

    log.Log("Application start");
    log.Log("Zoë \"quoted\" text");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    EXPECT_TRUE(content.endsWith("Zoë \"quoted\" text\r\n"));
    EXPECT_EQ(content.count("\r\n"), 2);
    EXPECT_EQ(content.count('\n'), 2);
    EXPECT_EQ(home.LogMessages("actionlog.log"), QStringList({"Application start", "Zoë \"quoted\" text"}));
    EXPECT_EQ(log.GetFileName(), path);
}

TEST(Logger, TimestampLeavesTimeOutAtExactlyMidnight)
{
    const QDateTime midnight(QDate(2011, 3, 24), QTime(0, 0));
    const QDateTime afternoon(QDate(2011, 3, 24), QTime(14, 5, 9));
    const QString date = TMyLogger::FormatTimestamp(midnight);
    EXPECT_TRUE(date.contains("2011")) << date.toStdString();
    EXPECT_FALSE(date.contains(' ')) << date.toStdString();
    const QString full = TMyLogger::FormatTimestamp(afternoon);
    EXPECT_TRUE(full.startsWith(date + ' ')) << full.toStdString();
    EXPECT_TRUE(full.contains("14:05:09")) << full.toStdString();
    EXPECT_TRUE(TMyLogger::FormatTimestamp(midnight.addSecs(1)).contains("00:00:01"));
}

TEST(Logger, UnwritableLogRaisesAClearError)
{
    if (geteuid() == 0) {
        // root writes anywhere; a folder in place of the file still cannot be appended to.
    }
    TProgramHome home;
    const QString path = home.File("actionlog.log");
    TZEPActionLog log(path);
    QFile::remove(path);
    ASSERT_EQ(::mkdir(path.toUtf8().constData(), 0755), 0);
    try {
        log.Log("lost?");
        FAIL() << "no error raised";
    } catch (const TLogError& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(path));
    }
    EXPECT_THROW(TZEPActionLog(home.File("no/such/folder/actionlog.log")), TLogError);
}

TEST(TrimLog, KeepsTheNewestLinesAndReportsHowManyWentAway)
{
    TProgramHome home;
    const QString path = home.File("log.txt");
    const struct {
        int Lines;
        int Max;
        int Removed;
    } cases[] = {{20000, 20000, 0}, {20001, 20000, 1}, {5, 2, 3}, {0, 2, 0}};
    for (const auto& c : cases) {
        QByteArray content;
        for (int i = 0; i < c.Lines; ++i)
            content += "line " + QByteArray::number(i) + "\r\n";
        home.WriteText("log.txt", content);
        EXPECT_EQ(TrimLog(path, c.Max), c.Removed) << c.Lines;
        const QStringList lines = home.Lines("log.txt");
        EXPECT_EQ(lines.size(), std::min(c.Lines, c.Max));
        if (c.Lines > 0) {
            EXPECT_EQ(lines.last(), QString("line %1").arg(c.Lines - 1));
        }
        if (c.Removed > 0) {
            EXPECT_EQ(lines.first(), QString("line %1").arg(c.Removed));
        }
    }
    EXPECT_EQ(TrimLog(home.File("missing.txt"), 10), 0);
}

// A program that runs for months: the log is trimmed to its limit at once and again each time it
// has grown to twice the limit, keeping the newest lines; each trim while running is reported.
TEST(Logger, LineLimitKeepsTheLogBoundedWhileRunning)
{
    TProgramHome home;
    QByteArray old;
    for (int i = 0; i < 25; ++i)
        old += "old " + QByteArray::number(i) + (i % 2 ? "\r\n" : "\n"); // mixed line ends come out as CR LF
    home.WriteText("datalog.log", old);
    TZEPActionLog log(home.File("datalog.log"));
    std::vector<int> trims;
    EXPECT_EQ(log.SetLineLimit(10, [&](int removed) { trims.push_back(removed); }), 15);
    EXPECT_EQ(home.Lines("datalog.log").first(), "old 15");

    for (int i = 0; i < 9; ++i)
        log.Log(QString("new %1").arg(i));
    EXPECT_TRUE(trims.empty());
    EXPECT_EQ(home.Lines("datalog.log").size(), 19);
    log.Log("new 9");
    EXPECT_EQ(trims, std::vector<int>{10});
    QStringList lines = home.Lines("datalog.log");
    ASSERT_EQ(lines.size(), 10);
    EXPECT_TRUE(lines.first().endsWith("new 0"));
    EXPECT_TRUE(lines.last().endsWith("new 9"));
    QFile file(home.File("datalog.log"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().count("\r\n"), 10);
}

// With a write-error handler the log never stops its caller: entries wait in memory and are
// written in order once the file can be written again; the handler hears of the failure once
// and of the recovery once; what did not fit in memory is counted, not silently dropped.
TEST(Logger, UnwritableLogKeepsItsEntriesAndTellsOnce)
{
    TProgramHome home;
    const QString path = home.File("datalog.log");
    TZEPActionLog log(path);
    QStringList told;
    log.SetWriteErrorHandler([&](const QString& problem) { told << problem; });
    QFile::remove(path);
    ASSERT_EQ(::mkdir(path.toUtf8().constData(), 0755), 0); // a folder cannot be appended to

    EXPECT_NO_THROW(log.Log("first"));
    EXPECT_NO_THROW(log.Log("second"));
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().contains(path));
    EXPECT_TRUE(log.Failing());

    ASSERT_EQ(::rmdir(path.toUtf8().constData()), 0);
    log.Log("third");
    EXPECT_EQ(told.size(), 2);
    EXPECT_TRUE(told.last().isEmpty());
    EXPECT_FALSE(log.Failing());
    QStringList lines = home.Lines("datalog.log");
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith(": first"));
    EXPECT_TRUE(lines[2].endsWith(": third"));

    // More than the memory keeps while failing: the oldest go and their number is written.
    QFile::remove(path);
    ASSERT_EQ(::mkdir(path.toUtf8().constData(), 0755), 0);
    const QString big(100 * 1024, QChar('x'));
    for (int i = 0; i < 12; ++i)
        log.Log(QString::number(i) + big);
    ASSERT_EQ(::rmdir(path.toUtf8().constData()), 0);
    log.Log("back");
    lines = home.Lines("datalog.log");
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().contains(QRegularExpression(": \\d+ log entries lost while the log could not be written$")))
        << lines.first().left(120).toStdString();
    EXPECT_TRUE(lines.last().endsWith(": back"));
    EXPECT_LT(lines.size(), 14);
    EXPECT_GT(lines.size(), 3);
}
