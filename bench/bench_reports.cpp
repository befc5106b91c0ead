// The reports on an installation that has run for years (see docs/performance.md):
//   build/release/zepdb --bulk /tmp/bulk.accdb   (2 048 card holders, 200 nodes, 2 000 000 mutations, 730 days)
//   ZEP_BULK_DB=/tmp/bulk.accdb build/release/bench_reports
// Each report is timed as the view does it (statements, rows, model, a painted list) beside
// the same statements stepped through raw by the engine; "heap_MiB" is the memory the view's
// rows and model hold (heap in use before and after, the result kept).
#include "common/texttables.h"
#include "db/mymsaccess.h"
#include "db/sqlitekey.h"
#include "db/sqldialect.h"
#include "link/zepnode.h"
#include "store/reportrows.h"
#include "views/monitor/frmattendance.h"
#include "views/monitor/mutationlistmodel.h"
#include "views/monitor/timeattendancemodel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTreeView>

#include <sqlite3.h>

#include <functional>
#include <malloc.h>

namespace {

struct TBulk {
    std::unique_ptr<TMyMSAccess> Db;
    TTextTables Texts;
    TNodeList Nodes;
    QVector<TDepartment> Departments;
    QDate LastDay; // of the mutations
    QString Card;  // a card holder with events
    static TBulk& Instance()
    {
        static TBulk bulk;
        return bulk;
    }
    bool Ready() const { return Db && Db->IsConnected(); }

private:
    TBulk()
    {
        const QString path = qEnvironmentVariable("ZEP_BULK_DB");
        if (path.isEmpty() || !QFile::exists(path))
            return;
        Db = std::make_unique<TMyMSAccess>(path);
        if (!Db->Connect())
            return;
        Texts.Fill();
        std::unique_ptr<TMyQuery> q;
        if (Db->Query(NodeListQuery(), q))
            for (q->First(); !q->Eof(); q->Next())
                Nodes.Add(LoadNodeFromRow(*q));
        Db->FreeQuery(q);
        Departments = TDepartmentStore::Read(*Db);
        if (Db->Query(QStringLiteral("SELECT MAX(MutDate) FROM Mutations"), q))
            LastDay = TMyQuery::ToDateTime(q->Field(0)).date();
        Db->FreeQuery(q);
        if (Db->Query(QStringLiteral("SELECT TOP 1 CardNumber FROM CardHolders ORDER BY CardNumber"), q))
            Card = TMyQuery::ToText(q->Field(0));
        Db->FreeQuery(q);
    }
};

// Heap in use (whatever the allocator keeps resident after earlier benchmarks).
double HeapMiB()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// A list view the size of a child window, shown and painted once.
void Paint(QAbstractItemModel* model)
{
    QTreeView view;
    view.setUniformRowHeights(true);
    view.resize(860, 440);
    view.setModel(model);
    view.show();
    view.grab();
}

// The statement as the engine runs it, its values bound, every column of every row read;
// returns the row count.
qint64 RawRows(const TReportStatement& access)
{
    static sqlite3* raw = [] {
        sqlite3* db = nullptr;
        TCipherScheme scheme;
        QString error;
        OpenKeyedFile(qEnvironmentVariable("ZEP_BULK_DB"), TMyMSAccess::DatabasePassword, SQLITE_OPEN_READONLY, db, scheme, error);
        return db;
    }();
    const TSqlTranslation translated = TranslateSql(access.Sql, TSqlEngine::SQLite);
    // The engine's own date and time functions where the connector adds Access's.
    QString text = translated.Steps.value(0).Sql;
    text.replace(QLatin1String("DateValue("), QLatin1String("date("), Qt::CaseInsensitive);
    text.replace(QLatin1String("TimeValue("), QLatin1String("time("), Qt::CaseInsensitive);
    const QByteArray sql = text.toUtf8();
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(raw, sql.constData(), int(sql.size()), &statement, nullptr) != SQLITE_OK)
        return -1;
    for (int i = 0; i < access.Values.size(); ++i) {
        const QVariant& value = access.Values[i];
        if (TMyDBConnector::ValueKind(value) == TMyDBConnector::TValueKind::Integer) {
            sqlite3_bind_int64(statement, i + 1, value.toLongLong());
        } else {
            const QByteArray text = TMyDBConnector::ValueText(value).toUtf8();
            sqlite3_bind_text(statement, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
    }
    qint64 rows = 0, bytes = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(statement); ++c)
            bytes += sqlite3_column_bytes(statement, c);
        ++rows;
    }
    sqlite3_finalize(statement);
    benchmark::DoNotOptimize(bytes);
    return rows;
}

#define NEED_BULK(state)                                                                 \
    TBulk& bulk = TBulk::Instance();                                                     \
    if (!bulk.Ready()) {                                                                 \
        state.SkipWithError("ZEP_BULK_DB does not name a bulk database (zepdb --bulk)"); \
        return;                                                                          \
    }

// The newest 100 000: the last 40 days hold more, the history lists the first 100 000 of them.
TReportStatement NewestStatement(TBulk& bulk)
{
    return MutationHistoryStatement(*bulk.Db, bulk.LastDay.addDays(-40), bulk.LastDay, {});
}
TReportStatement OneCardMonthStatement(TBulk& bulk)
{
    TMutationFilter filter;
    filter.Cards = {bulk.Card};
    const QDate month(bulk.LastDay.year() - 1, bulk.LastDay.month(), 1);
    return MutationHistoryStatement(*bulk.Db, month, month.addMonths(1).addDays(-1), filter);
}
TReportPeriod LastMonth(TBulk& bulk)
{
    TReportPeriod period;
    period.From = QDate(bulk.LastDay.year(), bulk.LastDay.month(), 1).addMonths(-1);
    period.To = period.From.addMonths(1).addDays(-1);
    return period;
}

// Times what a view does on refresh: show loads the rows, hands them to a model and paints it,
// setting the counters of the run. The heap the model keeps is counted too.
void ViewRefresh(benchmark::State& state, const std::function<void(benchmark::State&)>& show)
{
    double heap = 0;
    for (auto _ : state) {
        const double before = HeapMiB();
        show(state);
        heap = std::max(heap, HeapMiB() - before);
    }
    state.counters["heap_MiB"] = heap;
}

// Times the statements of a view alone, through the engine's own interface.
void RawRefresh(benchmark::State& state, const std::function<qint64()>& rows)
{
    for (auto _ : state)
        state.counters["rows"] = double(rows());
}

void History(benchmark::State& state, const TReportStatement& sql)
{
    NEED_BULK(state);
    ViewRefresh(state, [&](benchmark::State& run) {
        std::deque<std::shared_ptr<const TMutationRow>> list;
        LoadMutationRows(*bulk.Db, sql, bulk.Texts, bulk.Nodes, list);
        TMutationListModel model(nullptr, TMutationListModel::TKind::History);
        model.SetRows(std::move(list));
        Paint(&model);
        run.counters["rows"] = double(model.rowCount());
    });
}

void BM_HistoryNewest100000(benchmark::State& state) { History(state, NewestStatement(TBulk::Instance())); }
BENCHMARK(BM_HistoryNewest100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_HistoryNewest100000Raw(benchmark::State& state)
{
    NEED_BULK(state);
    const TReportStatement sql = NewestStatement(bulk);
    RawRefresh(state, [&] { return RawRows(sql); });
}
BENCHMARK(BM_HistoryNewest100000Raw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// What the name worker does after the list is shown: all names in one statement, matched.
void BM_HistoryNames100000(benchmark::State& state)
{
    NEED_BULK(state);
    std::deque<std::shared_ptr<const TMutationRow>> list;
    LoadMutationRows(*bulk.Db, NewestStatement(bulk), bulk.Texts, bulk.Nodes, list);
    for (auto _ : state) {
        const TCardNameIndex names = TCardNameIndex::Read(*bulk.Db);
        qint64 found = 0;
        for (const auto& row : list)
            found += !names.Find(row->CardNumber).isEmpty();
        state.counters["named"] = double(found);
    }
}
BENCHMARK(BM_HistoryNames100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_HistoryOneCardMonth(benchmark::State& state) { History(state, OneCardMonthStatement(TBulk::Instance())); }
BENCHMARK(BM_HistoryOneCardMonth)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_HistoryOneCardMonthRaw(benchmark::State& state)
{
    NEED_BULK(state);
    const TReportStatement sql = OneCardMonthStatement(bulk);
    RawRefresh(state, [&] { return RawRows(sql); });
}
BENCHMARK(BM_HistoryOneCardMonthRaw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_AttendanceRefresh(benchmark::State& state)
{
    NEED_BULK(state);
    ViewRefresh(state, [&](benchmark::State& run) {
        std::vector<TAttendanceRow> list;
        LoadAttendanceRows(*bulk.Db, list);
        TAttendanceListModel model(&bulk.Departments);
        model.SetRows(std::move(list));
        Paint(&model);
        run.counters["rows"] = double(model.rowCount());
    });
}
BENCHMARK(BM_AttendanceRefresh)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_AttendanceRefreshRaw(benchmark::State& state)
{
    NEED_BULK(state);
    RawRefresh(state, [] { return RawRows({QStringLiteral("SELECT * FROM Attendance"), {}}); });
}
BENCHMARK(BM_AttendanceRefreshRaw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_TimeAttendanceMonth(benchmark::State& state)
{
    NEED_BULK(state);
    ViewRefresh(state, [&](benchmark::State& run) {
        std::vector<std::unique_ptr<TTimeCardHolder>> rows;
        LoadTimeAttendance(*bulk.Db, LastMonth(bulk), 0, bulk.Nodes, bulk.Departments, rows);
        TTimeAttendanceModel model(&bulk.Departments);
        qint64 stays = 0;
        for (const auto& row : rows)
            stays += qint64(row->Stays.size());
        run.counters["cardholders"] = double(rows.size());
        run.counters["stays"] = double(stays);
        model.SetRows(std::move(rows));
        Paint(&model);
    });
}
BENCHMARK(BM_TimeAttendanceMonth)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_TimeAttendanceMonthRaw(benchmark::State& state)
{
    NEED_BULK(state);
    const TReportPeriod period = LastMonth(bulk);
    RawRefresh(state, [&] {
        return RawRows(TimeAttendanceCardStatement(*bulk.Db, period, 0)) + RawRows(TimeAttendanceStayStatement(*bulk.Db, period));
    });
}
BENCHMARK(BM_TimeAttendanceMonthRaw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// For comparison: one stay statement per card holder, as a report of old did it.
void BM_TimeAttendanceMonthPerCardHolder(benchmark::State& state)
{
    NEED_BULK(state);
    const TReportPeriod period = LastMonth(bulk);
    const TReportStatement all = TimeAttendanceStayStatement(*bulk.Db, period);
    const QString sql = QStringLiteral("SELECT CardNumber, InDate, InNodeNr, OutDate, OutNodeNr FROM TimeAttendance WHERE "
                                       "(CardNumber = ?) AND ")
        + all.Sql.section(QStringLiteral(" WHERE "), 1);
    const TReportStatement cardStatement = TimeAttendanceCardStatement(*bulk.Db, period, 0);
    for (auto _ : state) {
        std::unique_ptr<TMyQuery> cards, stays;
        bulk.Db->Query(cardStatement.Sql, cardStatement.Values, cards);
        qint64 rows = 0;
        for (cards->First(); !cards->Eof(); cards->Next()) {
            bulk.Db->Query(sql, QVariantList{TMyQuery::ToText(cards->Field(0))} + all.Values, stays);
            rows += stays->RecordCount();
        }
        state.counters["stays"] = double(rows);
    }
}
BENCHMARK(BM_TimeAttendanceMonthPerCardHolder)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
