#pragma once

#include <QByteArray>

namespace engine {

/// PBKDF2 with HMAC-SHA1 (RFC 8018), `length` bytes of key from `secret` and
/// `salt` in `iterations` rounds: what the storage derives a file's key with.
/// Its result is the standard one; it keeps the two padded hash states of the
/// HMAC key and runs each round as two single-block compressions, with no
/// allocation and no copy of a hashing context, which at 64,000 rounds makes
/// the derivation about twice as fast as the library's general routine.
QByteArray pbkdf2HmacSha1(const QByteArray &secret, const QByteArray &salt, int iterations, int length);

} // namespace engine
