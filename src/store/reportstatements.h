#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

class TMyDBConnector;

// The statements of the mutation history, attendance and time-attendance reports, in the form
// of the connected engine: the embedded database takes the Access form, a MySQL server its own.
// Every value goes apart from the text, one ? each.

// A statement and its values, in the order of its ?.
struct TReportStatement {
    QString Sql;
    QVariantList Values;

    bool IsEmpty() const { return Sql.isEmpty(); }
    bool operator==(const TReportStatement&) const = default;
};

// What the history lists besides its date range; empty lists and no time filter: everything.
struct TMutationFilter {
    QVector<int> Types;  // MutType values
    QStringList Nodes;   // NodeNr values
    QStringList Cards;   // CardNumber values
    bool TimeFilter = false;
    QString TimeFrom;    // "hh:mm" as typed (the first digit may be missing)
    QString TimeTo;

    bool operator==(const TMutationFilter&) const = default;
};

// At most this many mutations are listed by one load of the history.
constexpr int HistoryRowLimit = 100000;

// A typed time of day "h:mm" or "hh:mm" as "hh:mm:ss" with the given seconds; empty when it is
// no valid time.
QString TimeOfDayText(const QString& typed, int seconds);

// The history's load: the mutations from the start of `from` to the end of `to`, oldest first,
// at most HistoryRowLimit. The time filter includes both of its minutes whole. Empty when the
// time filter holds a text that is no time (nothing is loaded then).
TReportStatement MutationHistoryStatement(const TMyDBConnector& db, const QDate& from, const QDate& to,
                                          const TMutationFilter& filter);
// The newest `count` mutations, newest first (the live list's start).
TReportStatement NewestMutationsStatement(const TMyDBConnector& db, int count);

// The period of the time-attendance report: a date range (both days whole) or a week of the
// year, counted from the week that holds 1 January with weeks starting on Monday, in every year.
struct TReportPeriod {
    bool WeekMode = false;
    int Week = 0; // 1..53; 0 = none chosen (nothing is selected)
    QDate From;
    QDate To;
};

// Distinct card numbers with department of the closed stays of the period, by card number;
// depId > 0 keeps that department only. Card holders whose department is gone (or who have
// none) are listed too, with an empty department name.
TReportStatement TimeAttendanceCardStatement(const TMyDBConnector& db, const TReportPeriod& period, int depId);
// Every closed stay of the period, of every card, by card number and then by start: the stays
// of all card holders in one statement, grouped per card holder by the report.
TReportStatement TimeAttendanceStayStatement(const TMyDBConnector& db, const TReportPeriod& period);
