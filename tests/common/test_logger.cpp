#include "common/functionlib.h"
#include "common/mylogger.h"
#include "common/zepactionlog.h"
#include "support/programhome.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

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
