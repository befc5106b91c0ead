// zepdb: creates the template database (default.accdb) and demo databases.
//   zepdb <file>          a new database with the current schema and the seed rows
//   zepdb --demo <file>   the same plus demo card holders, nodes and a week of events
// An existing file is replaced.
#include "common/commandline.h"
#include "db/dbschema.h"
#include "db/mymsaccess.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zepdb"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Creates Zepcentral's template database, or a demo database."));
    const QCommandLineOption demoOption(QStringLiteral("demo"),
                                        QStringLiteral("Add demo card holders, nodes and a week of events."));
    parser.addOption(demoOption);
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The database file to make (an existing one is replaced)."));
    if (const int exit = ParseProgramArguments(parser, QCoreApplication::arguments()); exit >= 0)
        return exit;
    const QStringList args = parser.positionalArguments();
    if (args.size() != 1) {
        std::fprintf(stderr, "zepdb: give one database file\nTry 'zepdb --help' for the options.\n");
        return 2;
    }
    const bool demo = parser.isSet(demoOption);
    const QString target = QFileInfo(args.first()).absoluteFilePath();
    const QString work = target + QStringLiteral(".new");
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(work + suffix);

    QString error;
    bool ok = TMyMSAccess::CreateDatabaseFile(work, error);
    if (ok) {
        TMyMSAccess db(work);
        ok = db.Connect() && CreateSchema(db, error) && (!demo || CreateDemoData(db, error));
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
    std::printf("zepdb: created %s%s\n", qPrintable(target), demo ? " with demo data" : "");
    return 0;
}
