/*
 * Compares two snapshots of the same rows and records every difference in AuditTrail; each
 * snapshot maps key text to its fields as text. ReadRows builds a snapshot from a SELECT whose
 * first column is the key. Compare turns a before and an after snapshot into changes, and Write
 * inserts them under one timestamp. SelectStatement builds the filtered view query with its
 * parameters kept apart from the text. TableStatement, IndexStatement and AddTable create the
 * table when a database lacks it.
 */
#include "audittrail.h"

#include "mydbconnector.h"

#include <QDateTime>

namespace {

// Null becomes empty text, so null and empty compare equal. Dates get a fixed format, so the same
// moment always gives the same text.
QString ValueText(const QVariant& value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    return TMyQuery::ToText(value);
}

// Linear search by name; found tells a missing field apart from one whose value is empty.
QString FieldValue(const TAuditFields& fields, const QString& name, bool& found)
{
    for (const auto& field : fields)
        if (field.first == name) {
            found = true;
            return field.second;
        }
    found = false;
    return {};
}
} // namespace

QVector<TAuditChange> TAuditTrail::Compare(const QString& kind, const TAuditRows& before, const TAuditRows& after,
                                           const QStringList& secretFields)
{
    QVector<TAuditChange> changes;
    // A secret field with a value shows as ChangedText; an empty secret stays empty.
    const auto shown = [&](const QString& field, const QString& value) {
        return secretFields.contains(field, Qt::CaseInsensitive) && !value.isEmpty() ? ChangedText() : value;
    };
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const auto now = after.constFind(it.key());
        for (const auto& field : it.value()) {
            bool found = false;
            // For a removed row each field is compared with empty text, so only its non-empty
            // fields are recorded.
            const QString value = now == after.cend() ? QString() : FieldValue(now.value(), field.first, found);
            if (value == field.second)
                continue;
            // A changed secret never records its values: before stays empty and after is
            // ChangedText, whatever either one was.
            if (secretFields.contains(field.first, Qt::CaseInsensitive))
                changes.push_back({kind, it.key(), field.first, QString(), ChangedText()});
            else
                changes.push_back({kind, it.key(), field.first, field.second, value});
        }
        if (now == after.cend())
            continue;
        // Fields that the row has gained.
        for (const auto& field : now.value()) {
            bool found = false;
            FieldValue(it.value(), field.first, found);
            if (!found && !field.second.isEmpty())
                changes.push_back({kind, it.key(), field.first, QString(), shown(field.first, field.second)});
        }
    }
    // Keys found only after are new rows: each non-empty field becomes a change with an empty
    // before.
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (before.contains(it.key()))
            continue;
        for (const auto& field : it.value())
            if (!field.second.isEmpty())
                changes.push_back({kind, it.key(), field.first, QString(), shown(field.first, field.second)});
    }
    return changes;
}

TAuditRows TAuditTrail::ReadRows(TMyDBConnector& db, const QString& select, const QVariantList& values)
{
    TAuditRows rows;
    std::unique_ptr<TMyQuery> query;
    if (db.Query(select, values, query)) {
        for (query->First(); !query->Eof(); query->Next()) {
            TAuditFields fields;
            for (int c = 1; c < query->FieldCount(); ++c)
                fields.push_back({query->FieldName(c), ValueText(query->Field(c))});
            // QMap insert replaces, so among duplicate keys the last row wins. A failed query
            // leaves rows empty, and the query is freed either way.
            rows.insert(ValueText(query->Field(0)), fields);
        }
    }
    db.FreeQuery(query);
    return rows;
}

bool TAuditTrail::Write(TMyDBConnector& db, const QString& operatorName, const QVector<TAuditChange>& changes)
{
    // Every change of one write shares this timestamp.
    const QDateTime when = QDateTime::currentDateTime();
    // Stops at the first refused insert. Rows written before it are left for the caller's
    // transaction to undo.
    for (const TAuditChange& change : changes)
        if (!db.Execute(QStringLiteral("INSERT INTO AuditTrail (AuditDate, AuditOperator, AuditKind, AuditKey, AuditField, "
                                       "AuditBefore, AuditAfter) VALUES(?, ?, ?, ?, ?, ?, ?)"),
                        {when, operatorName, change.Kind, change.Key, change.Field, change.Before, change.After}))
            return false;
    return true;
}

QString TAuditTrail::SelectStatement(const TAuditFilter& filter, int limit, QVariantList& values)
{
    values.clear();
    QStringList where;
    if (!filter.Operator.isEmpty()) {
        where << QStringLiteral("(AuditOperator = ?)");
        values << filter.Operator;
    }
    if (!filter.Kind.isEmpty()) {
        where << QStringLiteral("(AuditKind = ?)");
        values << filter.Kind;
    }
    if (!filter.Key.isEmpty()) {
        where << QStringLiteral("(AuditKey LIKE ? ESCAPE \"!\")");
        values << TMyDBConnector::LikeContainsPattern(filter.Key);
    }
    if (filter.From.isValid()) {
        where << QStringLiteral("(AuditDate >= ?)");
        values << QDateTime(filter.From, QTime(0, 0));
    }
    if (filter.To.isValid()) {
        where << QStringLiteral("(AuditDate < ?)");
        // To is exclusive from midnight of the following day, so From and To on the same day cover
        // that whole day.
        values << QDateTime(filter.To.addDays(1), QTime(0, 0));
    }
    return QStringLiteral("SELECT TOP %1 AuditDate, AuditOperator, AuditKind, AuditKey, AuditField, AuditBefore, AuditAfter "
                          "FROM AuditTrail%2 ORDER BY AuditID DESC")
        .arg(limit)
        .arg(where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")));
}

QString TAuditTrail::TableStatement()
{
    return QStringLiteral("CREATE TABLE AuditTrail(AuditID COUNTER CONSTRAINT AuditID PRIMARY KEY, AuditDate DATETIME NOT NULL, "
                          "AuditOperator TEXT(50), AuditKind TEXT(50), AuditKey TEXT(100), AuditField TEXT(50), "
                          "AuditBefore MEMO, AuditAfter MEMO)");
}

QString TAuditTrail::IndexStatement()
{
    return QStringLiteral("CREATE INDEX AuditTrailDate ON AuditTrail (AuditDate)");
}

void TAuditTrail::AddTable(TMyDBConnector& db, const QStringList& tables)
{
    if (tables.contains(QStringLiteral("AuditTrail"), Qt::CaseInsensitive))
        return;
    // The index is created only when the table was created.
    if (db.ExecuteAny(TableStatement()))
        db.ExecuteAny(IndexStatement());
}
