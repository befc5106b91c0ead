// zepdb: creates the template database (default.accdb) and demo databases.
//   zepdb <file>          a new database with the current schema and the seed rows
//   zepdb --demo <file>   the same plus demo card holders, nodes and a week of events
// An existing file is replaced.
#include "db/dbschema.h"
#include "db/mymsaccess.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {
int Usage()
{
    std::fprintf(stderr, "usage: zepdb [--demo] <database file>\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool demo = args.removeAll(QStringLiteral("--demo")) > 0;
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
