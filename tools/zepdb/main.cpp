// zepdb: creates the template database (default.accdb) and demo databases.
//   zepdb <file>          a new database with the current schema and the seed rows
//   zepdb --demo <file>   the same plus demo card holders, nodes and a week of events
//   zepdb --bulk [--cardholders N] [--nodes N] [--mutations N] [--days N] <file>
//                         the same plus the bulk data of an installation that has run for years
//                         (defaults: 2048 card holders, 200 nodes, 2 000 000 mutations over 730 days
//                         up to today), written in one transaction
// An existing file is replaced.
#include "db/bulkdata.h"
#include "db/dbschema.h"
#include "db/mymsaccess.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <functional>

namespace {
int Usage()
{
    std::fprintf(stderr, "usage: zepdb [--demo | --bulk [--cardholders N] [--nodes N] [--mutations N] [--days N]] "
                         "<database file>\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool demo = args.removeAll(QStringLiteral("--demo")) > 0;
    const bool bulk = args.removeAll(QStringLiteral("--bulk")) > 0;
    TBulkCounts counts;
    const struct {
        const char* Option;
        qint64 Max;
        std::function<void(qint64)> Set;
    } options[] = {
        {"--cardholders", 100000, [&](qint64 n) { counts.CardHolders = int(n); }},
        {"--nodes", 0xFF00, [&](qint64 n) { counts.Nodes = int(n); }},
        {"--mutations", 1000000000, [&](qint64 n) { counts.Mutations = n; }},
        {"--days", 36500, [&](qint64 n) { counts.Days = int(n); }},
    };
    for (const auto& option : options) {
        const int at = int(args.indexOf(QLatin1String(option.Option)));
        if (at < 0)
            continue;
        bool number = false;
        const qint64 value = args.value(at + 1).toLongLong(&number);
        if (!bulk || !number || value < 1 || value > option.Max)
            return Usage();
        option.Set(value);
        args.remove(at, 2);
    }
    if (demo && bulk)
        return Usage();
    if (args.size() != 1 || args.first().startsWith(QLatin1Char('-')))
        return Usage();
    const QString target = QFileInfo(args.first()).absoluteFilePath();
    const QString work = target + QStringLiteral(".new");
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(work + suffix);

    QString error;
    bool ok = TMyMSAccess::CreateDatabaseFile(work, error);
    if (ok) {
        TMyMSAccess db(work);
        ok = db.Connect() && CreateSchema(db, error) && (!demo || CreateDemoData(db, error))
            && (!bulk || CreateBulkData(db, counts, error));
        if (error.isEmpty())
            error = db.GetLastError();
        db.Disconnect();
    }
    if (ok) {
        QFile::remove(target);
        ok = QFile::rename(work, target);
        if (!ok)
            error = QStringLiteral("cannot replace ") + target;
    }
    if (!ok) {
        QFile::remove(work);
        std::fprintf(stderr, "zepdb: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("zepdb: created %s%s\n", qPrintable(target), demo ? " with demo data" : bulk ? " with bulk data" : "");
    return 0;
}
