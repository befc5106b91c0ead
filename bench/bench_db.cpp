// Database layer figures (see docs/performance.md):
//  - durable single-row mutation inserts through the connector's Execute against raw
//    sqlite3_exec inserts of the same rows on the same file (WAL, synchronous=FULL);
//  - a realistic access event stored as the workstation stores it (mutation, event key,
//    attendance and time attendance in one transaction) against those raw inserts;
//  - Query of 100 000 mutations and reading every field of every row;
//  - replaying a journal of realistic events into the database until it is empty.
#include "db/dbschema.h"
#include "db/mymsaccess.h"
#include "db/sqlitekey.h"
#include "events/eventjournal.h"
#include "events/eventstore.h"
#include "events/mutationrow.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <memory>

namespace {

// One database file for the whole run, made with the template schema.
struct TBenchDatabase {
    QTemporaryDir Dir;
    QString Path;
    TBenchDatabase()
    {
        Path = Dir.filePath(QStringLiteral("bench.accdb"));
        QString error;
        if (!TMyMSAccess::CreateDatabaseFile(Path, error))
            qFatal("%s", qPrintable(error));
        TMyMSAccess db(Path);
        if (!db.Connect() || !CreateSchema(db, error))
            qFatal("%s", qPrintable(error + db.GetLastError()));
    }
    static TBenchDatabase& Instance()
    {
        static TBenchDatabase database;
        return database;
    }
};

QString MutationInsert(const TMyDBConnector& db, qint64 n)
{
    const QString card = QStringLiteral("%1").arg(n & 0xffffffff, 8, 16, QLatin1Char('0'));
    const QString moment = QDateTime(QDate(2024, 1, 1), QTime(0, 0)).addSecs(n).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return QStringLiteral("INSERT INTO Mutations (CardNumber, MutDate, MutType, MutDirection, MutReason, NodeNr) "
                          "VALUES(%1, \"%2\", 2, 1, 0, \"002a\")")
        .arg(db.Quote(card), moment);
}

void BM_ExecuteInsertMutation(benchmark::State& state)
{
    TMyMSAccess db(TBenchDatabase::Instance().Path);
    if (!db.Connect())
        state.SkipWithError(qPrintable(db.GetLastError()));
    qint64 n = 0;
    for (auto _ : state) {
        const QString sql = MutationInsert(db, n++);
        if (!db.Execute(sql)) {
            state.SkipWithError(qPrintable(db.GetLastError()));
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ExecuteInsertMutation)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();

// The same statements in the engine's own form, handed straight to sqlite3_exec.
void BM_RawSqliteInsertMutation(benchmark::State& state)
{
    sqlite3* raw = nullptr;
    TCipherScheme scheme;
    QString error;
    OpenKeyedFile(TBenchDatabase::Instance().Path, TMyMSAccess::DatabasePassword, SQLITE_OPEN_READWRITE, raw, scheme, error);
    sqlite3_exec(raw, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
    TMyMSAccess quoting; // for the same text values
    qint64 n = 1000000000;
    for (auto _ : state) {
        const QByteArray sql = MutationInsert(quoting, n++).replace(QLatin1Char('"'), QLatin1Char('\'')).toUtf8();
        if (sqlite3_exec(raw, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            state.SkipWithError(sqlite3_errmsg(raw));
            break;
        }
    }
    sqlite3_close(raw);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RawSqliteInsertMutation)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();

// A granted card at a node that keeps attendance and time attendance.
TStoredEvent GrantedEvent(const QString& card, const QDateTime& moment, int direction)
{
    TStoredEvent event;
    event.CardNumber = card;
    event.MutDate = moment;
    event.MutType = MutGranted;
    event.MutDirection = direction;
    event.MutReason = 0;
    event.NodeNr = QStringLiteral("0010");
    event.NodeName = QStringLiteral("Entrance");
    event.CardHolder = QStringLiteral("Card holder %1").arg(card);
    event.DepID = 1;
    event.Attendance = true;
    event.TimeAttendance = true;
    return event;
}

// A card holder granted in and out in turn at a node that keeps attendance and time
// attendance, events a minute apart: what the workstation stores for a busy entrance.
void BM_StoreRealisticEvent(benchmark::State& state)
{
    TMyMSAccess db(TBenchDatabase::Instance().Path);
    if (!db.Connect())
        state.SkipWithError(qPrintable(db.GetLastError()));
    TEventContext context;
    context.DB = &db;
    TEventStore store(context);
    constexpr int Cards = 200;
    const QDateTime start(QDate(2025, 1, 1), QTime(6, 0));
    qint64 n = 0;
    for (auto _ : state) {
        const TStoredEvent event = GrantedEvent(QStringLiteral("%1").arg(0x00c00000 + n % Cards, 8, 16, QLatin1Char('0')),
                                                start.addSecs(60 * n), (n / Cards) % 2 == 0 ? 1 : 0);
        if (!store.Store(event) || store.Waiting() > 0) {
            state.SkipWithError(qPrintable(store.Problem()));
            break;
        }
        ++n;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreRealisticEvent)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();

// One card's in and out after range(0) earlier stays: what a day at the door costs once the
// card has years of history. The cost should not grow with the history.
void BM_InAndOutAfterHistory(benchmark::State& state)
{
    TMyMSAccess db(TBenchDatabase::Instance().Path);
    if (!db.Connect())
        state.SkipWithError(qPrintable(db.GetLastError()));
    const qint64 history = state.range(0);
    const QString card = QStringLiteral("%1").arg(0x00d00000 + history, 8, 16, QLatin1Char('0'));
    const QDateTime start(QDate(2020, 1, 1), QTime(8, 0));
    QString error;
    const bool made = db.RunInTransaction([&](QString&) {
        for (qint64 day = 0; day < history; ++day)
            if (!db.Execute(QStringLiteral("INSERT INTO TimeAttendance (CardNumber, DepID, InDate, OutDate, InNodeNr, OutNodeNr) "
                                           "VALUES(?, 1, ?, ?, \"0010\", \"0010\")"),
                            {card, start.addDays(day), start.addDays(day).addSecs(8 * 3600)}))
                return false;
        return true;
    }, error);
    if (!made)
        state.SkipWithError(qPrintable(error + db.GetLastError()));
    TEventContext context;
    context.DB = &db;
    TEventStore store(context);
    qint64 day = history;
    for (auto _ : state) {
        const QDateTime in = start.addDays(day++);
        if (!store.Store(GrantedEvent(card, in, 1)) || !store.Store(GrantedEvent(card, in.addSecs(8 * 3600), 0))
            || store.Waiting() > 0) {
            state.SkipWithError(qPrintable(store.Problem()));
            break;
        }
    }
    state.SetItemsProcessed(2 * state.iterations());
}
BENCHMARK(BM_InAndOutAfterHistory)->Arg(10)->Arg(2000)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();

// A journal of range(0) realistic events left by a time without the database, replayed until it
// is empty: the replay's cost should grow with the events, not with their square.
void BM_ReplayJournal(benchmark::State& state)
{
    TMyMSAccess db(TBenchDatabase::Instance().Path);
    if (!db.Connect())
        state.SkipWithError(qPrintable(db.GetLastError()));
    const int events = int(state.range(0));
    const QDateTime start(QDate(2024, 6, 1), QTime(6, 0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("replay.journal"));
    static qint64 n = 0; // events new to the database in every run
    for (auto _ : state) {
        state.PauseTiming();
        {
            // Written in one go: how the lines came is no part of the replay.
            QByteArray lines;
            for (int i = 0; i < events; ++i, ++n) {
                TStoredEvent event = GrantedEvent(QStringLiteral("%1").arg(0x00e00000 + n % 200, 8, 16, QLatin1Char('0')),
                                                  start.addSecs(60 * n), (n / 200) % 2 == 0 ? 1 : 0);
                event.Key = QStringLiteral("replay-%1").arg(n);
                lines += TEventJournal::Encode(event) + '\n';
            }
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(lines) != lines.size()) {
                state.SkipWithError("cannot write the journal");
                break;
            }
        }
        TEventContext context;
        context.DB = &db;
        TEventStore store(context);
        state.ResumeTiming();
        store.SetJournalFile(path);
        while (store.Waiting() > 0 && store.Replay() > 0) {
        }
        if (store.Waiting() > 0) {
            state.SkipWithError(qPrintable(store.Problem()));
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * events);
}
BENCHMARK(BM_ReplayJournal)->Arg(1000)->Arg(5776)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_QueryReadMutations(benchmark::State& state)
{
    const int rows = int(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("read.accdb"));
    QString error;
    TMyMSAccess::CreateDatabaseFile(path, error);
    TMyMSAccess db(path);
    if (!db.Connect() || !CreateSchema(db, error)) {
        state.SkipWithError("cannot create the database");
        return;
    }
    db.ExecuteAny(QStringLiteral("BEGIN"));
    for (int i = 0; i < rows; ++i)
        db.Execute(MutationInsert(db, i));
    db.ExecuteAny(QStringLiteral("COMMIT"));
    qint64 checksum = 0;
    for (auto _ : state) {
        std::unique_ptr<TMyQuery> q;
        if (!db.Query(QStringLiteral("SELECT TOP %1 CardNumber, MutDate, MutType, MutDirection, MutReason, NodeNr FROM Mutations "
                                     "ORDER BY MutDate DESC")
                          .arg(rows),
                      q)
            || q->RecordCount() != rows) {
            state.SkipWithError(qPrintable(db.GetLastError()));
            break;
        }
        for (q->First(); !q->Eof(); q->Next()) {
            checksum += q->FieldAsString(QStringLiteral("CardNumber")).size();
            checksum += q->FieldAsDateTime(QStringLiteral("MutDate")).isValid();
            checksum += q->FieldAsInteger(QStringLiteral("MutType")) + q->FieldAsInteger(QStringLiteral("MutDirection"))
                + q->FieldAsInteger(QStringLiteral("MutReason"));
            checksum += q->FieldAsString(QStringLiteral("NodeNr")).size();
        }
        db.FreeQuery(q);
    }
    benchmark::DoNotOptimize(checksum);
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_QueryReadMutations)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
