#pragma once
#include <QDate>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

#include <functional>

class TMyDBConnector;

// The fields of some rows as an operator sees them: per key, the fields in order with their
// values as text.
using TAuditFields = QVector<QPair<QString, QString>>;
using TAuditRows = QMap<QString, TAuditFields>;

// What the audit trail view lists: empty texts and null dates do not filter.
struct TAuditFilter {
    QString Operator; // exactly
    QString Kind;     // exactly
    QString Key;      // anywhere in the key
    QDate From;       // both days whole
    QDate To;
};

// One field of one row that an operator changed.
struct TAuditChange {
    QString Kind;
    QString Key;
    QString Field;
    QString Before;
    QString After;
    bool operator==(const TAuditChange&) const = default;
};

// Who changed what in the administration: the rows a change touches are read before and after
// it, every field that differs becomes one row of table AuditTrail, written in the change's own
// transaction (the stores' unit of work), so a change and its record commit together. Secret
// fields (passwords) are recorded only as "changed". The trail is never trimmed.
class TAuditTrail {
public:
    // The changes between two pictures of the same rows. A key only after is an addition (its
    // non-empty fields with nothing before), a key only before a removal.
    static QVector<TAuditChange> Compare(const QString& kind, const TAuditRows& before, const TAuditRows& after,
                                         const QStringList& secretFields = {});
    // The rows of a SELECT: first column the key, the other columns the fields.
    static TAuditRows ReadRows(TMyDBConnector& db, const QString& select, const QVariantList& values = {});
    // Writes one row of AuditTrail per change, in the name of operatorName; false when the
    // database refused one (the caller's transaction then undoes the change with it).
    static bool Write(TMyDBConnector& db, const QString& operatorName, const QVector<TAuditChange>& changes);
    // The text that stands for a secret's value.
    static QString ChangedText() { return QStringLiteral("changed"); }

    // The newest rows that pass the filter (at most limit), newest first: AuditDate,
    // AuditOperator, AuditKind, AuditKey, AuditField, AuditBefore, AuditAfter. The filter's
    // values go apart from the text, into values.
    static QString SelectStatement(const TAuditFilter& filter, int limit, QVariantList& values);

    // The table (Access form) and its index on the date.
    static QString TableStatement();
    static QString IndexStatement();
    // Creates the table in a database that lacks it (whatever its version); tables: the
    // database's tables as the caller listed them.
    static void AddTable(TMyDBConnector& db, const QStringList& tables);
};
