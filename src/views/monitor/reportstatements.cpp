/*
 * Builds the SQL text for the mutation history and time-attendance reports, writing each statement
 * in the MySQL form when the connector reports "mysql" and in the Access form otherwise. Anonymous
 * helpers choose the date literal, quote lists of values through the connector and turn the report
 * period into a WHERE condition; the public builders join these into whole statements. Each
 * builder only returns text and runs nothing. MutationHistoryStatement returns an empty string
 * when a typed time cannot be read, so a caller has to test for that before executing it.
 */
#include "reportstatements.h"

#include "db/mydbconnector.h"
#include "db/sqldialect.h"

#include <QRegularExpression>
#include <QTime>

namespace {

// Any type name other than exactly "mysql" takes the Access forms below.
bool IsMySQL(const TMyDBConnector& db)
{
    return db.GetDBType() == QLatin1String("mysql");
}

// A day as the engine's date literal: #mm/dd/yyyy# (Access) or "yyyy-mm-dd" (MySQL).
QString DayLiteral(const TMyDBConnector& db, const QDate& day)
{
    return IsMySQL(db) ? QLatin1Char('"') + day.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('"')
                       : QLatin1Char('#') + day.toString(QStringLiteral("MM/dd/yyyy")) + QLatin1Char('#');
}

// Each value passes through the connector's Quote before the comma join; an empty list yields an
// empty string, which is why callers test the list before adding an IN clause.
QString QuotedList(const TMyDBConnector& db, const QStringList& values)
{
    QStringList quoted;
    for (const QString& value : values)
        quoted << db.Quote(value);
    return quoted.join(QLatin1Char(','));
}

// The period's condition on a stay's start; week mode without a week selects nothing.
QString PeriodCondition(const TMyDBConnector& db, const TReportPeriod& period)
{
    // In week mode From and To play no part: only the week number of InDate is compared with
    // period.Week, computed by the dialect helper on MySQL and by DATEPART on Access.
    if (period.WeekMode) {
        const QString week = QString::number(period.Week);
        return IsMySQL(db) ? QStringLiteral("(%1 = %2) ").arg(WeekOfYearFromFirstJanuaryMySQL(QStringLiteral("InDate"), 2), week)
                           : QStringLiteral("(DATEPART(\"ww\",InDate,2,1) = %1) ").arg(week);
    }
    // The whole "To" day: a stay counts when it ends before the next day begins. A stay starts
    // before it ends, so its start lies before that day too: said outright, the engine reads
    // only the stays of the period instead of every stay in card order.
    const QString end = DayLiteral(db, period.To.addDays(1));
    // With To on the 31st, the bound is the 1st of the next month, so a stay ending at 23:59 on
    // the 31st is included and one ending exactly at midnight is not. The same bound fills both %2
    // places.
    return QStringLiteral("(InDate >= %1) AND (InDate < %2) AND (%2 > OutDate) ").arg(DayLiteral(db, period.From), end);
}

} // namespace

// Accepts only H:MM or HH:MM with optional surrounding spaces, and the numbers must form a valid
// QTime, so "24:00" or "9:60" give an empty string, as does any other text. seconds fills the
// seconds field: "8:05" with 59 gives "08:05:59".
QString TimeOfDayText(const QString& typed, int seconds)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*(\d{1,2}):(\d{2})\s*$)"));
    const QRegularExpressionMatch m = pattern.match(typed);
    if (!m.hasMatch())
        return {};
    const QTime time(m.captured(1).toInt(), m.captured(2).toInt(), seconds);
    return time.isValid() ? time.toString(QStringLiteral("HH:mm:ss")) : QString();
}

QString MutationHistoryStatement(const TMyDBConnector& db, const QDate& from, const QDate& to, const TMutationFilter& filter)
{
    const bool mysql = IsMySQL(db);
    const QString fromText = from.toString(QStringLiteral("yyyy-MM-dd"));
    const QString toText = to.toString(QStringLiteral("yyyy-MM-dd"));
    const QString columns = QStringLiteral("CardNumber, MutDate, MutType, MutDirection, MutReason, NodeNr FROM Mutations ");
    // The start is compared inclusively against the whole timestamp, and the end against its date
    // part alone, so every mutation of the To day counts. On Access the row cap goes in front as
    // TOP.
    QString sql = mysql ? QStringLiteral("SELECT ") + columns
                              + QStringLiteral("WHERE (MutDate >= \"%1\") AND (DATE(MutDate) <= \"%2\") ").arg(fromText, toText)
                        : QStringLiteral("SELECT TOP %1 ").arg(HistoryRowLimit) + columns
                              + QStringLiteral("WHERE (MutDate >= #%1#) AND (DateValue(MutDate) <= #%2#) ").arg(fromText, toText);
    if (filter.TimeFilter) {
        // Both minutes whole, and the times written alike whatever was typed ("8:00" and
        // "08:00"), so that they compare as times on either engine.
        const QString start = TimeOfDayText(filter.TimeFrom, 0);
        const QString end = TimeOfDayText(filter.TimeTo, 59);
        // An unreadable From or To abandons the whole statement rather than running it without the
        // time condition.
        if (start.isEmpty() || end.isEmpty())
            return {};
        sql += mysql ? QStringLiteral("AND (TIME(MutDate) >= \"%1\") AND (TIME(MutDate) <= \"%2\") ").arg(start, end)
                     : QStringLiteral("AND (TimeValue(MutDate) >= \"%1\") AND (TimeValue(MutDate) <= \"%2\") ").arg(start, end);
    }
    if (!filter.Types.isEmpty()) {
        QStringList types;
        // Types are integers, so they are written as plain numbers without quoting.
        for (const int type : filter.Types)
            types << QString::number(type);
        sql += QStringLiteral("AND (MutType IN (%1)) ").arg(types.join(QLatin1Char(',')));
    }
    if (!filter.Nodes.isEmpty())
        sql += QStringLiteral("AND (NodeNr IN (%1)) ").arg(QuotedList(db, filter.Nodes));
    if (!filter.Cards.isEmpty())
        sql += QStringLiteral("AND (CardNumber IN (%1)) ").arg(QuotedList(db, filter.Cards));
    sql += QStringLiteral("ORDER BY MutDate ASC");
    // On MySQL the row cap is a LIMIT clause, which has to follow ORDER BY, so it is appended
    // last.
    if (mysql)
        sql += QStringLiteral(" LIMIT %1").arg(HistoryRowLimit);
    return sql;
}

QString TimeAttendanceCardStatement(const TMyDBConnector& db, const TReportPeriod& period, int depId)
{
    // DISTINCT over card, department id and name gives one row per card and department among the
    // closed stays of the period; a card whose stays carry two departments yields two rows. The
    // LEFT JOIN keeps cards whose department is not in the Department table, with a null name.
    QString sql = QStringLiteral("SELECT DISTINCT CardNumber, TimeAttendance.DepID, Department.DepName FROM TimeAttendance "
                                 "LEFT JOIN Department ON TimeAttendance.DepID=Department.DepID WHERE ")
        + PeriodCondition(db, period) + QStringLiteral("AND (NOT (OutDate Is Null)) ");
    // A depId of 0 or below adds no department condition.
    if (depId > 0)
        sql += QStringLiteral("AND (TimeAttendance.DepID = %1) ").arg(depId);
    return sql + QStringLiteral("ORDER BY CardNumber");
}

QString TimeAttendanceStayStatement(const TMyDBConnector& db, const TReportPeriod& period)
{
    // Unlike the card statement this one has no department condition and no ORDER BY, so the stays
    // come back in whatever order the engine chooses.
    return QStringLiteral("SELECT CardNumber, InDate, InNodeNr, OutDate, OutNodeNr FROM TimeAttendance WHERE ")
        + PeriodCondition(db, period) + QStringLiteral("AND (NOT (OutDate Is Null))");
}

QString TimeAttendanceDeleteStatement(const TMyDBConnector& db, const QString& card, const QDateTime& in,
                                      const QString& inNode, const QDateTime& out, const QString& outNode)
{
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    // A stay is identified by all five columns, the times written to the second; every row with
    // these five values is removed, so exact duplicates go together. Access needs the DELETE *
    // form.
    return (IsMySQL(db) ? QStringLiteral("DELETE FROM ") : QStringLiteral("DELETE * FROM "))
        + QStringLiteral("TimeAttendance WHERE (CardNumber = %1) AND (InDate = \"%2\") AND (InNodeNr = %3) "
                         "AND (OutDate = \"%4\") AND (OutNodeNr = %5)")
              .arg(db.Quote(card), in.toString(format), db.Quote(inNode), out.toString(format), db.Quote(outNode));
}
