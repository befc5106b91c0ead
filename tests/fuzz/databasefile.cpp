// A database file an operator picks (Restore database..., the profile wizard's "Use existing
// database") fed to what opens it: the restore check, the online copy the wizard makes and the
// connector. Beyond the sanitizers, it checks that a file that is not usable is refused with a
// reason, and that one the check passes opens and reads back whole.
#include "fuzzsupport.h"

#include "db/databasebackup.h"
#include "db/mymsaccess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir folder;
    const QString file = QDir(folder.path()).filePath(QStringLiteral("picked.accdb"));
    const QString copy = QDir(folder.path()).filePath(QStringLiteral("copy.accdb"));
    for (const QString& name : {file, copy})
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(name + QLatin1String(suffix));
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            return 0;
        out.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    const QString key = QString::fromLatin1(TMyMSAccess::DatabasePassword);

    const TDatabaseBackup::TCheck check = TDatabaseBackup::Check(file, key);
    if (check.Verdict != TDatabaseBackup::TVerdict::Usable)
        FUZZ_CHECK(!check.Detail.isEmpty(), QStringLiteral("refused without a reason"));

    QString error;
    if (!TDatabaseBackup::Copy(file, key, copy, error))
        FUZZ_CHECK(!error.isEmpty(), QStringLiteral("copy refused without a reason"));

    TMyMSAccess db(file);
    if (db.Connect()) {
        for (const QString& table : db.TableNames()) {
            std::unique_ptr<TMyQuery> query;
            const bool read = db.Query(QStringLiteral("SELECT * FROM ") + table, query);
            // A file the restore check passed reads back whole.
            if (check.Verdict == TDatabaseBackup::TVerdict::Usable)
                FUZZ_CHECK(read, table + QStringLiteral(": ") + db.GetLastError());
        }
        db.Disconnect();
    } else {
        FUZZ_CHECK(!db.GetLastError().isEmpty(), QStringLiteral("connect refused without a reason"));
    }
    return 0;
}
