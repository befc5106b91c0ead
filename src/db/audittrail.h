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

// Records who changed what in the administration: the watched rows are read before and after
// the change and every field that differs becomes one row of table AuditTrail, written in the
// same transaction as the change where the engine gives one. Secret fields (passwords) are
// recorded only as "changed". The trail is never trimmed.
//
//     TAuditTrail audit(db, operatorName);
//     audit.Watch("Department", "SELECT DepID, DepName FROM Department WHERE DepID = 3");
//     audit.Begin();
//     ... the change's statements ...
//     audit.Commit();
//
// No event loop may run between Begin and Commit: the event path shares the connection and
// must not find a transaction of ours open. Controller sends come after Commit.
class TAuditTrail {
public:
    TAuditTrail(TMyDBConnector* db, const QString& operatorName);
    // An unfinished change is committed: the views' statements were never undone on failure,
    // and what reached the database is recorded.
    ~TAuditTrail();
    TAuditTrail(const TAuditTrail&) = delete;
    TAuditTrail& operator=(const TAuditTrail&) = delete;

    // Rows of a kind read by a SELECT whose first column is the key and whose other columns are
    // the fields (named as the columns).
    void Watch(const QString& kind, const QString& select, const QStringList& secretFields = {});
    // Rows of a kind read by the caller (several tables, lists folded into one field).
    void Watch(const QString& kind, std::function<TAuditRows()> read, const QStringList& secretFields = {});

    // Starts the change: a transaction when the engine can start one now (else the change runs
    // as before and its audit rows follow it), and the watched rows as they are.
    void Begin();
    bool InTransaction() const { return FInTransaction; }
    // Reads the watched rows again, writes a row per changed field and commits; false when the
    // commit failed (then the change and its audit rows are undone together). True when
    // nothing was begun.
    bool Commit();
    // Undoes the change (when in a transaction) and records nothing.
    void Rollback();

    // A change made outside the database (the program settings file), recorded at once.
    bool Record(const QString& kind, const TAuditRows& before, const TAuditRows& after, const QStringList& secretFields = {});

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

private:
    struct TWatch {
        QString Kind;
        std::function<TAuditRows()> Read;
        QStringList Secret;
        TAuditRows Before;
    };
    bool Write(const QVector<TAuditChange>& changes);

    TMyDBConnector* FDB;
    QString FOperator;
    QVector<TWatch> FWatches;
    bool FStarted = false;
    bool FInTransaction = false;
};
