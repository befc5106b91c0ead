#include "reportstatements.h"

#include "db/mydbconnector.h"
#include "db/sqldialect.h"

#include <QRegularExpression>
#include <QTime>

namespace {

bool IsMySQL(const TMyDBConnector& db)
{
    return db.GetDBType() == QLatin1String("mysql");
}

// A day as the engines compare it with a stored moment: "yyyy-mm-dd", which sorts before every
// moment of that day.
QVariant Day(const QDate& day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

// "?, ?, ?" for the values, which join the statement's.
QString Marks(const QVariantList& values, QVariantList& into)
{
    into += values;
    return TMyDBConnector::Marks(values.size());
}

QVariantList Texts(const QStringList& texts)
{
    QVariantList values;
    for (const QString& text : texts)
        values << text;
    return values;
}

// The period's condition on a stay's start; week mode without a week selects nothing.
QString PeriodCondition(const TMyDBConnector& db, const TReportPeriod& period, QVariantList& values)
{
    if (period.WeekMode) {
        values << period.Week;
        return IsMySQL(db) ? QStringLiteral("(%1 = ?) ").arg(WeekOfYearFromFirstJanuaryMySQL(QStringLiteral("InDate"), 2))
                           : QStringLiteral("(DATEPART(\"ww\",InDate,2,1) = ?) ");
    }
    // The whole "To" day: a stay counts when it ends before the next day begins. A stay starts
    // before it ends, so its start lies before that day too: said outright, the engine reads
    // only the stays of the period instead of every stay in card order.
    const QVariant end = Day(period.To.addDays(1));
    values << Day(period.From) << end << end;
    return QStringLiteral("(InDate >= ?) AND (InDate < ?) AND (? > OutDate) ");
}

const QString MutationColumns = QStringLiteral("CardNumber, MutDate, MutType, MutDirection, MutReason, NodeNr FROM Mutations ");

} // namespace

QString TimeOfDayText(const QString& typed, int seconds)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*(\d{1,2}):(\d{2})\s*$)"));
    const QRegularExpressionMatch m = pattern.match(typed);
    if (!m.hasMatch())
        return {};
    const QTime time(m.captured(1).toInt(), m.captured(2).toInt(), seconds);
    return time.isValid() ? time.toString(QStringLiteral("HH:mm:ss")) : QString();
}

TReportStatement MutationHistoryStatement(const TMyDBConnector& db, const QDate& from, const QDate& to, const TMutationFilter& filter)
{
    const bool mysql = IsMySQL(db);
    TReportStatement statement;
    QString& sql = statement.Sql;
    QVariantList& values = statement.Values;
    sql = mysql ? QStringLiteral("SELECT ") + MutationColumns + QStringLiteral("WHERE (MutDate >= ?) AND (DATE(MutDate) <= ?) ")
                : QStringLiteral("SELECT TOP %1 ").arg(HistoryRowLimit) + MutationColumns
                      + QStringLiteral("WHERE (MutDate >= ?) AND (DateValue(MutDate) <= ?) ");
    values << Day(from) << Day(to);
    if (filter.TimeFilter) {
        // Both minutes whole, and the times written alike whatever was typed ("8:00" and
        // "08:00"), so that they compare as times on either engine.
        const QString start = TimeOfDayText(filter.TimeFrom, 0);
        const QString end = TimeOfDayText(filter.TimeTo, 59);
        if (start.isEmpty() || end.isEmpty())
            return {};
        sql += mysql ? QStringLiteral("AND (TIME(MutDate) >= ?) AND (TIME(MutDate) <= ?) ")
                     : QStringLiteral("AND (TimeValue(MutDate) >= ?) AND (TimeValue(MutDate) <= ?) ");
        values << start << end;
    }
    if (!filter.Types.isEmpty()) {
        QVariantList types;
        for (const int type : filter.Types)
            types << type;
        sql += QStringLiteral("AND (MutType IN (%1)) ").arg(Marks(types, values));
    }
    if (!filter.Nodes.isEmpty())
        sql += QStringLiteral("AND (NodeNr IN (%1)) ").arg(Marks(Texts(filter.Nodes), values));
    if (!filter.Cards.isEmpty())
        sql += QStringLiteral("AND (CardNumber IN (%1)) ").arg(Marks(Texts(filter.Cards), values));
    sql += QStringLiteral("ORDER BY MutDate ASC");
    if (mysql)
        sql += QStringLiteral(" LIMIT %1").arg(HistoryRowLimit);
    return statement;
}

TReportStatement NewestMutationsStatement(const TMyDBConnector& db, int count)
{
    const QString n = QString::number(count);
    return {IsMySQL(db) ? QStringLiteral("SELECT ") + MutationColumns + QStringLiteral("ORDER BY MutDate DESC LIMIT ") + n
                        : QStringLiteral("SELECT TOP ") + n + QLatin1Char(' ') + MutationColumns + QStringLiteral("ORDER BY MutDate DESC"),
            {}};
}

TReportStatement TimeAttendanceCardStatement(const TMyDBConnector& db, const TReportPeriod& period, int depId)
{
    TReportStatement statement;
    statement.Sql = QStringLiteral("SELECT DISTINCT CardNumber, TimeAttendance.DepID, Department.DepName FROM TimeAttendance "
                                   "LEFT JOIN Department ON TimeAttendance.DepID=Department.DepID WHERE ")
        + PeriodCondition(db, period, statement.Values) + QStringLiteral("AND (NOT (OutDate Is Null)) ");
    if (depId > 0) {
        statement.Sql += QStringLiteral("AND (TimeAttendance.DepID = ?) ");
        statement.Values << depId;
    }
    statement.Sql += QStringLiteral("ORDER BY CardNumber");
    return statement;
}

TReportStatement TimeAttendanceStayStatement(const TMyDBConnector& db, const TReportPeriod& period)
{
    TReportStatement statement;
    statement.Sql = QStringLiteral("SELECT CardNumber, InDate, InNodeNr, OutDate, OutNodeNr FROM TimeAttendance WHERE ")
        + PeriodCondition(db, period, statement.Values) + QStringLiteral("AND (NOT (OutDate Is Null))");
    return statement;
}
