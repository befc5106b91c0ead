/*
 * Hashes and checks operator passwords with libsodium's crypto_pwhash string format, reporting any
 * failure as an empty hash or a false check.
 */
#include "passwordhash.h"

#include <sodium.h>

namespace {
bool SodiumReady()
{
    // The function-local static runs sodium_init once, on first use, and every later call reuses
    // that result.
    static const bool ready = sodium_init() >= 0;
    return ready;
}
} // namespace

QString HashPassword(const QString& password)
{
    if (!SodiumReady())
        return {};
    const QByteArray text = password.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, text.constData(), static_cast<unsigned long long>(text.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        return {};
    // The hash string is NUL-terminated ASCII, so fromLatin1 reads it unchanged.
    return QString::fromLatin1(hash);
}

bool VerifyPassword(const QString& hash, const QString& password)
{
    if (!SodiumReady() || hash.isEmpty())
        return false;
    const QByteArray stored = hash.toLatin1();
    const QByteArray text = password.toUtf8();
    return crypto_pwhash_str_verify(stored.constData(), text.constData(), static_cast<unsigned long long>(text.size())) == 0;
}
