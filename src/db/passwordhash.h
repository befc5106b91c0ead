#pragma once
#include <QString>

// Operator passwords are stored as salted Argon2id hashes (libsodium's crypto_pwhash_str
// format, "$argon2id$..."), never as typed.

// An empty text when hashing failed (out of memory).
QString HashPassword(const QString& password);
// True when the password matches a hash made by HashPassword.
bool VerifyPassword(const QString& hash, const QString& password);
