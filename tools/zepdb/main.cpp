// zepdb: creates the template database (default.accdb) and demo databases.
//   zepdb <file>          a new database with the current schema and the seed rows
//   zepdb --demo <file>   the same plus demo card holders, nodes and a week of events
//   zepdb --bulk [--cardholders N] [--nodes N] [--mutations N] [--days N] <file>
//                         the same plus the bulk data of an installation that has run for years
//                         (defaults: 2048 card holders, 200 nodes, 2 000 000 mutations over 730 days
//                         up to today), written in one transaction
//   zepdb --copy-of <database> <file>
//                         a consistent copy of a database that may be in use, made as the
//                         workstation's backup makes it; prints the time it took
// An existing file is replaced.
#include "common/commandline.h"
#include "db/bulkdata.h"
#include "db/databasebackup.h"
#include "db/dbschema.h"
#include "db/mymsaccess.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <functional>

// Builds a database file from the command line, or copies an existing one. Options are checked
// first, and usage errors exit with 2. With --copy-of, TDatabaseBackup copies the named database
// to the file and the elapsed time is printed. Otherwise a fresh database is built at the target
// path plus ".new": the schema first, then the demo or bulk data. Only when every step succeeded
// is it renamed over the target. Any failure removes the work file and exits with 1.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zepdb"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Creates Zepcentral's template database, or a demo database."));
    const QCommandLineOption demoOption(QStringLiteral("demo"),
                                        QStringLiteral("Add demo card holders, nodes and a week of events."));
    const QCommandLineOption bulkOption(QStringLiteral("bulk"),
                                        QStringLiteral("Add the bulk data of an installation that has run for years."));
    const QCommandLineOption cardHoldersOption(QStringLiteral("cardholders"), QStringLiteral("Card holders of the bulk (2048)."),
                                               QStringLiteral("n"));
    const QCommandLineOption nodesOption(QStringLiteral("nodes"), QStringLiteral("Nodes of the bulk (200)."), QStringLiteral("n"));
    const QCommandLineOption mutationsOption(QStringLiteral("mutations"), QStringLiteral("Mutations of the bulk (2000000)."),
                                             QStringLiteral("n"));
    const QCommandLineOption daysOption(QStringLiteral("days"), QStringLiteral("Days up to today the mutations span (730)."),
                                        QStringLiteral("n"));
    const QCommandLineOption copyOption(QStringLiteral("copy-of"),
                                        QStringLiteral("Make the file a copy of this database, which may be in use."),
                                        QStringLiteral("database"));
    parser.addOptions({demoOption, bulkOption, cardHoldersOption, nodesOption, mutationsOption, daysOption, copyOption});
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The database file to make (an existing one is replaced)."));
    // A result of zero or more is an exit code to return at once; a negative result means parsing
    // went through and the program continues.
    if (const int exit = ParseProgramArguments(parser, QCoreApplication::arguments()); exit >= 0)
        return exit;
    const QStringList args = parser.positionalArguments();
    if (args.size() != 1) {
        std::fprintf(stderr, "zepdb: give one database file\nTry 'zepdb --help' for the options.\n");
        return 2;
    }
    const bool demo = parser.isSet(demoOption);
    const bool bulk = parser.isSet(bulkOption);
    // Both options add data to the new file, so at most one may be given.
    if (demo && bulk) {
        std::fprintf(stderr, "zepdb: --demo and --bulk exclude each other\n");
        return 2;
    }
    // This branch returns before the count options are read, so they are not checked when copying.
    if (parser.isSet(copyOption)) {
        if (demo || bulk) {
            std::fprintf(stderr, "zepdb: --copy-of excludes --demo and --bulk\n");
            return 2;
        }
        QString error;
        QElapsedTimer clock;
        clock.start();
        if (!TDatabaseBackup::Copy(parser.value(copyOption), QString::fromLatin1(TMyMSAccess::DatabasePassword),
                                   args.first(), error)) {
            std::fprintf(stderr, "zepdb: %s\n", qPrintable(error));
            return 1;
        }
        std::printf("zepdb: copied %s to %s in %lld ms\n", qPrintable(parser.value(copyOption)), qPrintable(args.first()),
                    static_cast<long long>(clock.elapsed()));
        return 0;
    }
    TBulkCounts counts;
    // Each entry links a count option to its upper bound and to the field of counts it sets;
    // options left unset keep the defaults of TBulkCounts.
    const struct {
        const QCommandLineOption& Option;
        qint64 Max;
        std::function<void(qint64)> Set;
    } counted[] = {
        {cardHoldersOption, 100000, [&](qint64 n) { counts.CardHolders = int(n); }},
        {nodesOption, 0xFF00, [&](qint64 n) { counts.Nodes = int(n); }},
        {mutationsOption, 1000000000, [&](qint64 n) { counts.Mutations = n; }},
        {daysOption, 36500, [&](qint64 n) { counts.Days = int(n); }},
    };
    for (const auto& option : counted) {
        if (!parser.isSet(option.Option))
            continue;
        bool number = false;
        const qint64 value = parser.value(option.Option).toLongLong(&number);
        // A count is refused without --bulk, when it is not a number, or when it falls outside 1
        // to Max. For example, --nodes 70000 exceeds 0xFF00 (65280) and exits with 2.
        if (!bulk || !number || value < 1 || value > option.Max) {
            std::fprintf(stderr, "zepdb: --%s takes a number from 1 to %lld, with --bulk\n",
                         qPrintable(option.Option.names().first()), static_cast<long long>(option.Max));
            return 2;
        }
        option.Set(value);
    }
    // The work file is named after the absolute target, so both lie in the same directory and the
    // final rename stays within it.
    const QString target = QFileInfo(args.first()).absoluteFilePath();
    const QString work = target + QStringLiteral(".new");
    // Leftovers of an earlier run at the work path, including the files with -wal and -shm
    // suffixes, are removed so that creation starts from nothing.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(work + suffix);

    QString error;
    bool ok = TMyMSAccess::CreateDatabaseFile(work, error);
    if (ok) {
        TMyMSAccess db(work);
        // The && chain stops at the first failing step; the demo and bulk steps run only when
        // their option is set.
        ok = db.Connect() && CreateSchema(db, error) && (!demo || CreateDemoData(db, error))
            && (!bulk || CreateBulkData(db, counts, error));
        // An error reported by a step is kept; only when no step set one is the connection's last
        // error used.
        if (error.isEmpty())
            error = db.GetLastError();
        // The connection is closed before the work file is renamed.
        db.Disconnect();
    }
    if (ok) {
        // QFile::rename does not overwrite an existing file, so the target is removed first. This
        // only happens after the build succeeded, so a failed build leaves the old target in
        // place.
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
