// The single-block SHA-1 compression is one of the library's low-level
// routines, which its third major version marks as deprecated but keeps; the
// general interface has no way to run one block from a kept state.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "filestorage/KeyDerivation.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace engine {

namespace {

constexpr int kBlock = SHA_CBLOCK;         // 64
constexpr int kDigest = SHA_DIGEST_LENGTH; // 20

using Digest = std::array<unsigned char, kDigest>;

/// The five words of a hash state, as a state kept after the padded key.
struct State {
    SHA_LONG h[5];
};

State stateOf(const SHA_CTX &ctx)
{
    return State{{ctx.h0, ctx.h1, ctx.h2, ctx.h3, ctx.h4}};
}

/// Compresses one block from `from` and writes the resulting digest.
void compress(const State &from, const unsigned char *block, unsigned char *digest)
{
    SHA_CTX ctx{};
    ctx.h0 = from.h[0];
    ctx.h1 = from.h[1];
    ctx.h2 = from.h[2];
    ctx.h3 = from.h[3];
    ctx.h4 = from.h[4];
    SHA1_Transform(&ctx, block);
    const SHA_LONG words[5] = {ctx.h0, ctx.h1, ctx.h2, ctx.h3, ctx.h4};
    for (int i = 0; i < 5; ++i) {
        digest[4 * i] = static_cast<unsigned char>(words[i] >> 24);
        digest[4 * i + 1] = static_cast<unsigned char>(words[i] >> 16);
        digest[4 * i + 2] = static_cast<unsigned char>(words[i] >> 8);
        digest[4 * i + 3] = static_cast<unsigned char>(words[i]);
    }
    OPENSSL_cleanse(&ctx, sizeof ctx);
}

/// A block holding a 20-byte message that follows one block already hashed:
/// the message, the end marker, and the length of both (84 bytes) in bits.
void prepareTail(unsigned char *block)
{
    std::memset(block, 0, kBlock);
    block[kDigest] = 0x80;
    const unsigned bits = (kBlock + kDigest) * 8;
    block[kBlock - 2] = static_cast<unsigned char>(bits >> 8);
    block[kBlock - 1] = static_cast<unsigned char>(bits);
}

} // namespace

QByteArray pbkdf2HmacSha1(const QByteArray &secret, const QByteArray &salt, int iterations, int length)
{
    if (length <= 0 || iterations <= 0)
        return {};

    // The HMAC key, hashed first when longer than a block, padded both ways.
    unsigned char key[kBlock] = {};
    if (secret.size() > kBlock)
        SHA1(reinterpret_cast<const unsigned char *>(secret.constData()), size_t(secret.size()), key);
    else
        std::memcpy(key, secret.constData(), size_t(secret.size()));
    unsigned char pad[kBlock];
    SHA_CTX innerStart, outerStart;
    for (int i = 0; i < kBlock; ++i)
        pad[i] = key[i] ^ 0x36;
    SHA1_Init(&innerStart);
    SHA1_Update(&innerStart, pad, kBlock);
    for (int i = 0; i < kBlock; ++i)
        pad[i] = key[i] ^ 0x5c;
    SHA1_Init(&outerStart);
    SHA1_Update(&outerStart, pad, kBlock);
    State inner = stateOf(innerStart), outer = stateOf(outerStart);

    QByteArray out(length, '\0');
    unsigned char message[kBlock], hashed[kBlock];
    prepareTail(message);
    prepareTail(hashed);
    Digest sum{};
    for (int block = 1, written = 0; written < length; ++block) {
        // U1 = HMAC(key, salt || block number), by the general routine.
        const unsigned char number[4] = {static_cast<unsigned char>(block >> 24), static_cast<unsigned char>(block >> 16),
                                         static_cast<unsigned char>(block >> 8), static_cast<unsigned char>(block)};
        SHA_CTX ctx = innerStart;
        SHA1_Update(&ctx, salt.constData(), size_t(salt.size()));
        SHA1_Update(&ctx, number, sizeof number);
        SHA1_Final(hashed, &ctx);
        ctx = outerStart;
        SHA1_Update(&ctx, hashed, kDigest);
        SHA1_Final(message, &ctx);
        OPENSSL_cleanse(&ctx, sizeof ctx);
        std::memcpy(sum.data(), message, kDigest);
        // U2 ... Un: each the HMAC of the one before, a block each way.
        for (int round = 1; round < iterations; ++round) {
            compress(inner, message, hashed);
            compress(outer, hashed, message);
            for (int i = 0; i < kDigest; ++i)
                sum[size_t(i)] ^= message[i];
        }
        const int take = std::min(kDigest, length - written);
        std::memcpy(out.data() + written, sum.data(), size_t(take));
        written += take;
    }

    OPENSSL_cleanse(key, sizeof key);
    OPENSSL_cleanse(pad, sizeof pad);
    OPENSSL_cleanse(message, sizeof message);
    OPENSSL_cleanse(hashed, sizeof hashed);
    OPENSSL_cleanse(sum.data(), sum.size());
    OPENSSL_cleanse(&innerStart, sizeof innerStart);
    OPENSSL_cleanse(&outerStart, sizeof outerStart);
    OPENSSL_cleanse(&inner, sizeof inner);
    OPENSSL_cleanse(&outer, sizeof outer);
    return out;
}

} // namespace engine
