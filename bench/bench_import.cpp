// Card-holder import figures (see docs/performance.md): a personnel list of 2 048 card holders
// (the controller's capacity) read from CSV or a workbook, checked against the database and
// written in one transaction to the embedded database, timed from the file on disk to the commit.
#include "common/exporttable.h"
#include "common/functionlib.h"
#include "common/tablefile.h"
#include "db/cardholderimport.h"
#include "db/dbschema.h"
#include "db/mymsaccess.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// The capacity passed to the import and the number of accepted rows that each run must reach, so
// the list and the check stay in step.
constexpr int Holders = 2048;
const QStringList Departments = {QStringLiteral("Management"), QStringLiteral("Sales"), QStringLiteral("Production"),
                                 QStringLiteral("Warehouse"), QStringLiteral("Cleaning"), QStringLiteral("Research")};
const QStringList AccessGroups = {QStringLiteral("Staff"), QStringLiteral("Visitors"), QStringLiteral("Night shift")};

// Five columns and Holders rows, each row built by the lambda from its index. Card numbers step by
// 0x1f3 from 0x30000000 as eight hex digits, so row 1 gives 300001f3. Departments and access
// groups repeat in turn: row 7 gets Sales (7 % 6 = 1) and Visitors (7 % 3 = 1). Names hold letters
// outside ASCII that the Windows-1252 CSV must carry.
TExportTable PersonnelList()
{
    return {{QStringLiteral("Cardnumber"), QStringLiteral("Name"), QStringLiteral("Department"), QStringLiteral("Accessgroup"),
             QStringLiteral("Custom 1")},
            Holders, [](int i) {
                return QStringList{QStringLiteral("%1").arg(0x30000000u + unsigned(i) * 0x1f3u, 8, 16, QLatin1Char('0')),
                                   QString::fromUtf8("Zoë Müller-Façade %1").arg(i + 1), Departments.at(i % Departments.size()),
                                   AccessGroups.at(i % AccessGroups.size()), QStringLiteral("Employee %1").arg(10001 + i)};
            }};
}

// Builds one temporary directory holding a database with the empty schema and the same list saved
// as CSV and as workbook. It is built on the first Instance call, and any failed step ends the run
// through qFatal, because no benchmark can run without these files.
struct TBenchFiles {
    QTemporaryDir Dir;
    QString Database, Csv, Workbook;
    TBenchFiles()
    {
        Database = Dir.filePath(QStringLiteral("bench.accdb"));
        Csv = Dir.filePath(QStringLiteral("people.csv"));
        Workbook = Dir.filePath(QStringLiteral("people.xlsx"));
        QString error;
        if (!TMyMSAccess::CreateDatabaseFile(Database, error))
            qFatal("%s", qPrintable(error));
        TMyMSAccess db(Database);
        if (!db.Connect() || !CreateSchema(db, error))
            qFatal("%s", qPrintable(error + db.GetLastError()));
        // The CSV as an office program saves it: Windows-1252 with semicolons.
        const TExportTable list = PersonnelList();
        // The header line and then each row are joined with semicolons, converted to Windows-1252
        // and ended with CRLF.
        QByteArray csv = ToWindows1252(CsvRecord(list.Header, QLatin1Char(';'))) + "\r\n";
        for (int r = 0; r < list.RowCount; ++r)
            csv += ToWindows1252(CsvRecord(list.Cells(r), QLatin1Char(';'))) + "\r\n";
        QFile file(Csv);
        if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size())
            qFatal("cannot write %s", qPrintable(Csv));
        file.close();
        if (!WriteExportFile(Workbook, list, error))
            qFatal("%s", qPrintable(error));
    }
    // The function-local static is built on first use and shared by both benchmarks. Its directory
    // and files are removed at exit.
    static TBenchFiles& Instance()
    {
        static TBenchFiles files;
        return files;
    }
};

// Each iteration first empties CardHolders and Department with the clock paused, so every import
// meets the same empty tables and creates every department again. The timed part then reads the
// file, checks it against the database and writes it.
void Import(benchmark::State& state, const QString& path)
{
    TBenchFiles& files = TBenchFiles::Instance();
    TMyMSAccess db(files.Database);
    if (!db.Connect()) {
        state.SkipWithError(qPrintable(db.GetLastError()));
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        db.ExecuteAny(QStringLiteral("DELETE FROM CardHolders"));
        db.ExecuteAny(QStringLiteral("DELETE FROM Department"));
        state.ResumeTiming();
        TTableFile table;
        QString error;
        // A new import object each iteration, so nothing from the previous run carries over.
        TCardHolderImport import(AccessGroups, Holders, {});
        if (!ReadTableFile(path, table, error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        import.SetTable(table);
        import.SetCreateDepartments(true);
        // Any refused row fails the run, since all 2 048 must be accepted. A failure without error
        // text is reported as refused rows.
        if (!import.Check(db, error) || import.Accepted().size() != Holders || !import.Write(db, error)) {
            state.SkipWithError(qPrintable(error.isEmpty() ? QStringLiteral("rows refused") : error));
            break;
        }
    }
    // Holders per import as a plain counter, not a rate.
    state.counters["cardholders"] = Holders;
}

void BM_ImportCsv2048(benchmark::State& state)
{
    Import(state, TBenchFiles::Instance().Csv);
}
BENCHMARK(BM_ImportCsv2048)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImportWorkbook2048(benchmark::State& state)
{
    Import(state, TBenchFiles::Instance().Workbook);
}
BENCHMARK(BM_ImportWorkbook2048)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
