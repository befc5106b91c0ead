#pragma once
#include <QString>
#include <QStringList>
#include <QVector>

// Translation of the Access (Jet SQL) statements the workstation issues into the statements
// each engine understands. The MySQL forms the callers write for a MySQL database pass through
// unchanged apart from the Access forms that are issued whatever the engine.

enum class TSqlEngine { SQLite, MySQL };

// One thing the embedded engine has to do for a statement: run SQL text, or rebuild a table
// (SQLite cannot drop a column, nor add or change a key column in place).
struct TSqlStep {
    enum class TKind { Sql, DropColumn, AddKeyColumn, ReplaceColumn };
    TKind Kind = TKind::Sql;
    QString Sql;    // Sql: the statement
    QString Table;  // the others: table,
    QString Column; // column,
    QString Definition; // and the column's new definition in SQLite form
};

struct TSqlTranslation {
    QVector<TSqlStep> Steps;
    QString Error; // set when the statement cannot be translated; Steps is then empty
    bool IsSelect = false;
};

TSqlTranslation TranslateSql(const QString& sql, TSqlEngine engine);

// Splits a column list "a TEXT, b INTEGER, CONSTRAINT x PRIMARY KEY (a, b)" at its top-level commas.
QStringList SplitTopLevel(const QString& text);

// Week of the year with the given first weekday (1 = Sunday, 2 = Monday) where week 1 is the
// week that holds 1 January.
int WeekOfYearFromFirstJanuary(const class QDate& date, int firstDayOfWeek);
// The same week as a MySQL expression of the date expression given.
QString WeekOfYearFromFirstJanuaryMySQL(const QString& dateExpression, int firstDayOfWeek);
