/*
 * Opens and keys encrypted SQLite connections with the two SQLCipher parameter sets of the
 * multiple-ciphers extension. OpenKeyedFile opens the file once per scheme, keys it with
 * KeyConnection and tests it with a read of sqlite_master. The first scheme that reads keeps its
 * connection, and every other try is closed.
 */
#include "sqlitekey.h"

#include <QFile>

#include <sqlite3.h>

namespace {
QString EngineMessage(sqlite3* db)
{
    // A null handle means the connection itself could not be allocated, so there is no engine to
    // ask for a message.
    return QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
}
} // namespace

QString CipherSchemeName(TCipherScheme scheme)
{
    return scheme == TCipherScheme::SqlCipher4 ? QStringLiteral("SQLCipher 4") : QStringLiteral("SQLCipher 3");
}

bool KeyConnection(sqlite3* db, const QByteArray& key, TCipherScheme scheme, QString& error)
{
    // "legacy" sets every parameter of the scheme at once: key derivation, page size, HMAC.
    const int sqlcipher = sqlite3mc_cipher_index("sqlcipher");
    // Each step runs only if the one before it succeeded, so the cipher is chosen and configured
    // before sqlite3_key and before anything is read.
    if (sqlcipher < 0 || sqlite3mc_config(db, "cipher", sqlcipher) < 0
        || sqlite3mc_config_cipher(db, "sqlcipher", "legacy", scheme == TCipherScheme::SqlCipher4 ? 4 : 3) < 0
        || sqlite3_key(db, key.constData(), int(key.size())) != SQLITE_OK) {
        error = EngineMessage(db);
        return false;
    }
    return true;
}

bool OpenKeyedFile(const QString& path, const QByteArray& key, int flags, sqlite3*& db, TCipherScheme& scheme,
                   QString& error)
{
    db = nullptr;
    QString firstError;
    for (const TCipherScheme each : {TCipherScheme::SqlCipher3, TCipherScheme::SqlCipher4}) {
        sqlite3* tried = nullptr;
        QString why;
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &tried, flags, nullptr) != SQLITE_OK) {
            error = EngineMessage(tried);
            sqlite3_close(tried);
            return false; // the file itself cannot be opened: no scheme helps
        }
        if (KeyConnection(tried, key, each, why)) {
            char* message = nullptr;
            // Keying does not check the key; a wrong key or scheme only shows when a page is read,
            // which is what this query is for.
            if (sqlite3_exec(tried, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, &message) == SQLITE_OK) {
                db = tried;
                scheme = each;
                return true;
            }
            why = QString::fromUtf8(message ? message : sqlite3_errmsg(tried));
            sqlite3_free(message);
        }
        sqlite3_close(tried);
        // Only the first failure is kept, so the SQLCipher 3 reason is reported rather than the
        // SQLCipher 4 one.
        if (firstError.isEmpty())
            firstError = why;
    }
    error = firstError;
    return false;
}
