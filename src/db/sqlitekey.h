#pragma once
#include <QByteArray>
#include <QString>

struct sqlite3;

// How the pages of an embedded database file are encrypted. Every file this program makes uses
// the SQLCipher 3 scheme, the one of every earlier release: one scheme for all files means any
// release, and the distribution's sqlcipher tool, opens any database, backup or template. The key
// is the program's own, so a slower key derivation would protect nothing more. Files of the
// SQLCipher 4 scheme are read too.
enum class TCipherScheme { SqlCipher3, SqlCipher4 };

// "SQLCipher 3" or "SQLCipher 4".
QString CipherSchemeName(TCipherScheme scheme);

// Sets an opened connection's cipher to the scheme and gives it the key (before anything is read
// or written); false with the engine's words.
bool KeyConnection(sqlite3* db, const QByteArray& key, TCipherScheme scheme, QString& error);

// Opens the file (sqlite3_open_v2 flags) with the key, trying each scheme, the program's own
// first, until the file reads; scheme receives the one that read it (a new, empty file takes the
// program's). False, with the engine's words of the first try and no connection, when none reads.
bool OpenKeyedFile(const QString& path, const QByteArray& key, int flags, sqlite3*& db, TCipherScheme& scheme,
                   QString& error);
