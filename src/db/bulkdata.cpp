/*
 * Fills a database with generated test data inside one transaction: six departments, the requested
 * card holders and nodes, then per-day door events with matching TimeAttendance stays, and on the
 * last day some holders still present in Attendance. TBatch gathers value tuples and sends them as
 * multi-row INSERTs, so Fill writes through a few large statements. CreateBulkData checks the
 * counts. On the embedded engine it also drops the indexes of Mutations and TimeAttendance before
 * filling and recreates them afterwards.
 */
#include "bulkdata.h"

#include "dbschema.h"
#include "mydbconnector.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QStringList>
#include <QSet>
#include <QVector>

namespace {

// Rows go in as multi-row INSERTs of this many rows: few statements, each well within what
// either engine takes at once.
constexpr int RowsPerStatement = 400;

// Collects value tuples behind one INSERT head. Flush must be called at the end to send the last
// partial batch.
class TBatch {
public:
    TBatch(TMyDBConnector& db, QString head) : FDb(db), FHead(std::move(head)) {}
    bool Add(const QString& values, QString& error)
    {
        FRows << values;
        // Add returns true until 400 tuples are held; after that the flush result decides.
        return FRows.size() < RowsPerStatement || Flush(error);
    }
    bool Flush(QString& error)
    {
        if (FRows.isEmpty())
            return true;
        const bool ok = FDb.ExecuteAny(FHead + FRows.join(QLatin1Char(',')));
        // The rows are dropped even when the statement fails, and the error is taken from the
        // connection.
        FRows.clear();
        if (!ok)
            error = FDb.GetLastError();
        return ok;
    }

private:
    TMyDBConnector& FDb;
    QString FHead;
    QStringList FRows;
};

QString Stamp(const QDateTime& moment)
{
    // Values are built as literal text, with the stamp in double quotes.
    return QLatin1Char('"') + moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char('"');
}

struct THolder {
    QString Card;
    QString Name;
    int DepID;
};

bool Fill(TMyDBConnector& db, const TBulkCounts& counts, QString& error)
{
    // A fixed seed makes every run produce the same data for the same counts.
    QRandomGenerator random(20091010);
    const QStringList departments = {QStringLiteral("Management"), QStringLiteral("Sales"), QStringLiteral("Production"),
                                     QStringLiteral("Warehouse"), QStringLiteral("Cleaning"), QStringLiteral("Research")};
    for (const QString& name : departments)
        if (!db.ExecuteAny(QStringLiteral("INSERT INTO Department (DepName) VALUES(%1)").arg(db.Quote(name)))) {
            error = db.GetLastError();
            return false;
        }
    const QStringList first = {QStringLiteral("Anna"), QStringLiteral("Bram"), QStringLiteral("Carla"), QStringLiteral("Daan"),
                               QStringLiteral("Eva"),  QStringLiteral("Finn"), QStringLiteral("Gina"),  QStringLiteral("Hugo"),
                               QStringLiteral("Iris"), QStringLiteral("Joost"), QStringLiteral("Kim"),  QStringLiteral("Lars")};
    const QStringList last = {QStringLiteral("de Vries"), QStringLiteral("Jansen"), QStringLiteral("Bakker"), QStringLiteral("Visser"),
                              QStringLiteral("Smit"), QStringLiteral("Meijer"), QStringLiteral("de Boer"), QStringLiteral("Mulder")};
    // Every card holder gets the same added and last-edit stamp: 09:00, Days days before LastDay.
    const QString added = Stamp(QDateTime(counts.LastDay.addDays(-counts.Days), QTime(9, 0)));
    QVector<THolder> holders;
    TBatch cards(db, QStringLiteral("INSERT INTO CardHolders (CardNumber, CardHolder, DepID, AGID, CardCustom1, CardAdded, "
                                    "CardLastEdit, Deleted) VALUES"));
    for (int i = 0; i < counts.CardHolders; ++i) {
        // Card numbers are eight hex digits, so holder 0 gets 20000000 and holder 1 gets 200001f3.
        // Names cycle through the first names, then the last names, with the holder number
        // appended so every name differs. DepID ranges from 1 to the department count.
        const THolder holder{QStringLiteral("%1").arg(0x20000000u + unsigned(i) * 0x1f3u, 8, 16, QLatin1Char('0')),
                             first[i % first.size()] + QLatin1Char(' ') + last[(i / first.size()) % last.size()]
                                 + QStringLiteral(" %1").arg(i + 1),
                             1 + int(random.bounded(departments.size()))};
        holders << holder;
        if (!cards.Add(QStringLiteral("(%1, %2, %3, %4, %5, %6, %6, 0)")
                           .arg(db.Quote(holder.Card), db.Quote(holder.Name))
                           .arg(holder.DepID)
                           .arg(1 + i % 20)
                           .arg(db.Quote(QStringLiteral("Employee %1").arg(10001 + i)), added),
                       error))
            return false;
    }
    if (!cards.Flush(error))
        return false;
    QStringList nodes, nodeNames;
    TBatch nodeRows(db, QStringLiteral("INSERT INTO Node (NGID, NodeNumber, NodeName, Deleted, NodeOption1, HardwareVersion, "
                                       "SoftwareVersion) VALUES"));
    for (int i = 0; i < counts.Nodes; ++i) {
        // Node numbers are four hex digits counting up from 0100.
        nodes << QStringLiteral("%1").arg(0x0100 + i, 4, 16, QLatin1Char('0'));
        nodeNames << QStringLiteral("Door %1").arg(i + 1);
        if (!nodeRows.Add(QStringLiteral("(%1, %2, %3, 0, 1, 2, 14)").arg(1 + i % 20).arg(db.Quote(nodes.last()), db.Quote(nodeNames.last())),
                          error))
            return false;
    }
    if (!nodeRows.Flush(error))
        return false;

    // A working day of a card holder: in at one door in the morning, out at one in the
    // afternoon; the events of a day are spread over its card holders so that the total comes
    // out at the count asked for.
    TBatch mutations(db, QStringLiteral("INSERT INTO Mutations (CardNumber, MutDate, MutType, MutDirection, MutReason, NodeNr) VALUES"));
    TBatch stays(db, QStringLiteral("INSERT INTO TimeAttendance (CardNumber, DepID, InDate, InNodeNr, OutDate, OutNodeNr) VALUES"));
    TBatch present(db, QStringLiteral("INSERT INTO Attendance (CardNumber, CardHolder, DepID, LastSeen, LastNodeNumber, LastLocation) VALUES"));
    const auto mutation = [&](const QString& card, const QDateTime& when, int type, int direction, int reason, const QString& node) {
        return mutations.Add(QStringLiteral("(%1, %2, %3, %4, %5, %6)")
                                 .arg(db.Quote(card), Stamp(when))
                                 .arg(type)
                                 .arg(direction)
                                 .arg(reason)
                                 .arg(db.Quote(node)),
                             error);
    };
    // A Days of 0 or less still makes one day, ending at LastDay.
    const int days = qMax(1, counts.Days);
    qint64 written = 0;
    QSet<QString> inside; // present at the end
    // Stops early once the requested total has been written.
    for (int d = 0; d < days && written < counts.Mutations; ++d) {
        const QDate day = counts.LastDay.addDays(d - days + 1);
        // Events still to write, shared over the days left.
        const qint64 today = (counts.Mutations - written + (days - d) - 1) / (days - d);
        qint64 dayEvents = 0;
        const bool lastDay = d == days - 1;
        // Each card holder comes once a day, in an order of the day, before anyone comes twice.
        int next = int(random.bounded(holders.size()));
        while (dayEvents < today) {
            const THolder& holder = holders[next];
            next = (next + 1) % int(holders.size());
            const QDateTime in(day, QTime(6 + int(random.bounded(4)), int(random.bounded(60)), int(random.bounded(60))));
            const QDateTime out = in.addSecs(4 * 3600 + int(random.bounded(6 * 3600)));
            const QString inNode = nodes[int(random.bounded(nodes.size()))];
            const QString outNode = nodes[int(random.bounded(nodes.size()))];
            const int kind = int(random.bounded(100));
            // A normal visit writes two events. When only one event is left for the day, a single
            // refusal is written instead, so the day's total is never exceeded.
            if (kind < 4 || today - dayEvents < 2) { // a refusal, a fire message or a door contact alert: one event
                const bool refusal = kind < 3 || today - dayEvents < 2;
                // Messages not tied to a holder use card 00000000 and reason 0; half of them get
                // type 4 and the rest type 6.
                if (!(refusal ? mutation(holder.Card, in, 1, 1, 1 + int(random.bounded(5)), inNode)
                              : mutation(QStringLiteral("00000000"), in, kind == 3 && random.bounded(2) ? 4 : 6, int(random.bounded(2)), 0, inNode)))
                    return false;
                ++dayEvents;
                continue;
            }
            // Only on the last day, about one visit in four leaves the holder inside, at most once
            // per holder. Such a visit writes just the in event, an open stay and an Attendance
            // row.
            const bool stillIn = lastDay && random.bounded(4) == 0 && !inside.contains(holder.Card);
            if (!mutation(holder.Card, in, 2, 1, 0, inNode))
                return false;
            ++dayEvents;
            if (stillIn) {
                inside.insert(holder.Card);
                if (!stays.Add(QStringLiteral("(%1, %2, %3, %4, NULL, NULL)").arg(db.Quote(holder.Card)).arg(holder.DepID).arg(Stamp(in), db.Quote(inNode)),
                               error)
                    || !present.Add(QStringLiteral("(%1, %2, %3, %4, %5, %6)")
                                        .arg(db.Quote(holder.Card), db.Quote(holder.Name))
                                        .arg(holder.DepID)
                                        .arg(Stamp(in), db.Quote(inNode), db.Quote(nodeNames[nodes.indexOf(inNode)].left(20))),
                                    error))
                    return false;
                continue;
            }
            if (!mutation(holder.Card, out, 2, 0, 0, outNode)
                || !stays.Add(QStringLiteral("(%1, %2, %3, %4, %5, %6)")
                                  .arg(db.Quote(holder.Card))
                                  .arg(holder.DepID)
                                  .arg(Stamp(in), db.Quote(inNode), Stamp(out), db.Quote(outNode)),
                              error))
                return false;
            ++dayEvents;
        }
        written += dayEvents;
    }
    // The three batches are flushed in order; the first failure skips the rest, and its error is
    // kept.
    return mutations.Flush(error) && stays.Flush(error) && present.Flush(error);
}

// The indexes of the tables the bulk fills, as the schema makes them.
QStringList BigTableIndexes()
{
    QStringList list;
    // Picks out the schema's index statements on the two big tables by their ON clause.
    for (const QString& index : SchemaIndexStatements())
        if (index.contains(QLatin1String(" ON Mutations ")) || index.contains(QLatin1String(" ON TimeAttendance ")))
            list << index;
    return list;
}

} // namespace

bool CreateBulkData(TMyDBConnector& db, const TBulkCounts& counts, QString& error)
{
    // The node limit keeps the last node number, 0100 plus the count minus one, at most ffff and
    // so within four hex digits.
    if (counts.CardHolders < 1 || counts.Nodes < 1 || counts.Nodes > 0xFF00 || counts.Mutations < 0) {
        error = QStringLiteral("Bulk data needs at least one card holder and one node");
        return false;
    }
    const bool embedded = db.GetDBType() == QLatin1String("access");
    // The embedded engine: a large page cache for the transaction, and the indexes of the big
    // tables built once from the finished tables instead of row by row (all within the
    // transaction, so a failure leaves the database as it was).
    const QStringList indexes = embedded ? BigTableIndexes() : QStringList();
    if (embedded)
        db.ExecuteAny(QStringLiteral("PRAGMA cache_size = -262144"));
    return db.RunInTransaction(
        [&](QString& failure) {
            for (const QString& index : indexes)
                db.ExecuteAny(QStringLiteral("DROP INDEX ") + index.section(QLatin1Char(' '), 2, 2));
            if (!Fill(db, counts, failure))
                return false;
            // If any index cannot be recreated, the whole transaction fails.
            for (const QString& index : indexes)
                if (!db.ExecuteAny(index)) {
                    failure = db.GetLastError();
                    return false;
                }
            return true;
        },
        error);
}
