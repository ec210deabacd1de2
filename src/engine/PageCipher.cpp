/*
 * Encrypts and decrypts fixed-size database pages with AES-256-CBC, and guards each page with an
 * HMAC-SHA1 over its ciphertext, its IV and its page number. The constructor derives the page key
 * from the password, or takes it as given in the x'…' form. It then derives a MAC key from that
 * key and a masked salt, and both keys serve every page. Each page reserves its tail for the IV,
 * followed by the 20-byte MAC at kMacAt. Page 1 leaves its first kSaltSize bytes out of both the
 * cipher and the MAC.
 */
#include "engine/PageCipher.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cctype>
#include <cstring>

namespace engine {

namespace {

constexpr int kKdfIterations = 64000;
constexpr int kHmacKdfIterations = 2;
constexpr int kKeySize = 32;
constexpr int kIvSize = 16;
constexpr int kHmacSize = 20;
constexpr quint8 kHmacSaltMask = 0x3a;
// The MAC sits right after the IV, at the start of the page's reserved tail.
constexpr int kMacAt = PageCipher::kPageSize - PageCipher::kReserve + kIvSize;

QByteArray pbkdf2(const QByteArray &secret, const QByteArray &salt, int iterations)
{
    QByteArray out(kKeySize, '\0');
    PKCS5_PBKDF2_HMAC_SHA1(secret.constData(), int(secret.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                           int(salt.size()), iterations, kKeySize, reinterpret_cast<unsigned char *>(out.data()));
    return out;
}

// Page 1 keeps its salt in the clear.
int offsetOf(quint32 pgno)
{
    return pgno == 1 ? PageCipher::kSaltSize : 0;
}

// Runs AES-256-CBC over length bytes with padding off, so length must be a whole number of 16-byte
// blocks; returns false on any OpenSSL failure or when the output length differs from the input
// length.
bool aes(bool encrypt, const QByteArray &key, const char *iv, const char *in, int length, char *out)
{
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    if (!ctx)
        return false;
    int written = 0, last = 0;
    auto *o = reinterpret_cast<unsigned char *>(out);
    bool ok = EVP_CipherInit_ex(ctx, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                                reinterpret_cast<const unsigned char *>(iv), encrypt ? 1 : 0) == 1;
    ok = ok && EVP_CIPHER_CTX_set_padding(ctx, 0) == 1;
    ok = ok && EVP_CipherUpdate(ctx, o, &written, reinterpret_cast<const unsigned char *>(in), length) == 1;
    ok = ok && EVP_CipherFinal_ex(ctx, o + written, &last) == 1;
    EVP_CIPHER_CTX_free(ctx);
    return ok && written + last == length;
}

} // namespace

bool PageCipher::isRawKey(const QByteArray &password)
{
    // Accepts exactly x' followed by 64 hex digits and a closing quote, 67 characters in all;
    // anything else is treated as a password.
    if (password.size() != 2 * kKeySize + 3 || !password.startsWith("x'") || !password.endsWith('\''))
        return false;
    for (qsizetype i = 2; i < password.size() - 1; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(password.at(i))))
            return false;
    return true;
}

PageCipher::PageCipher(const QByteArray &password, const QByteArray &salt)
{
    // A raw key skips the 64000 PBKDF2 iterations; the MAC key below is still derived from
    // whichever key results.
    m_key = isRawKey(password) ? QByteArray::fromHex(password.mid(2, 2 * kKeySize)) : pbkdf2(password, salt, kKdfIterations);
    QByteArray hmacSalt = salt;
    // Each salt byte is XORed with the mask, so the MAC key differs from the page key even though
    // both come from the same inputs.
    for (char &c : hmacSalt)
        c = char(quint8(c) ^ kHmacSaltMask);
    m_hmacKey = pbkdf2(m_key, hmacSalt, kHmacKdfIterations);
}

QByteArray PageCipher::rawKey() const
{
    return "x'" + m_key.toHex() + '\'';
}

QByteArray PageCipher::mac(const char *page, quint32 pgno) const
{
    // The MAC covers the page from start up to kMacAt (the ciphertext and the IV), followed by the
    // page number in little-endian order, so a page copied to another number fails to verify.
    const int start = offsetOf(pgno);
    unsigned char data[kPageSize + 4];
    const size_t length = size_t(kMacAt - start);
    std::memcpy(data, page + start, length);
    const unsigned char number[4] = {quint8(pgno), quint8(pgno >> 8), quint8(pgno >> 16), quint8(pgno >> 24)};
    std::memcpy(data + length, number, sizeof number);
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // An empty result never has kHmacSize bytes, so authentic() then rejects the page.
    if (!HMAC(EVP_sha1(), m_hmacKey.constData(), int(m_hmacKey.size()), data, length + sizeof number, out, &size))
        return {};
    return QByteArray(reinterpret_cast<const char *>(out), int(size));
}

bool PageCipher::authentic(const char *page, quint32 pgno) const
{
    const QByteArray expected = mac(page, pgno);
    return expected.size() == kHmacSize && std::memcmp(expected.constData(), page + kMacAt, kHmacSize) == 0;
}

bool PageCipher::decrypt(const char *page, quint32 pgno, char *plain) const
{
    // Checking the MAC first means a wrong key or a damaged page is refused before any decryption.
    if (!authentic(page, pgno))
        return false;
    char out[kPageSize];
    // Copying the whole page first keeps the reserved tail, and on page 1 the salt bytes, in the
    // output as they were.
    std::memcpy(out, page, kPageSize);
    const int start = offsetOf(pgno);
    // The IV is read from the start of the reserved tail of the encrypted page itself.
    if (!aes(false, m_key, page + kPageSize - kReserve, page + start, kPageSize - kReserve - start, out + start))
        return false;
    if (pgno == 1)
        std::memcpy(out, "SQLite format 3", kSaltSize);
    std::memcpy(plain, out, kPageSize);
    return true;
}

void PageCipher::encrypt(const char *plain, quint32 pgno, char *page) const
{
    const int start = offsetOf(pgno);
    char out[kPageSize];
    // The IV is taken from the reserved tail of the destination page, so it must already be there;
    // when AES fails, the page is left unchanged.
    if (!aes(true, m_key, page + kPageSize - kReserve, plain + start, kPageSize - kReserve - start, out))
        return;
    std::memcpy(page + start, out, size_t(kPageSize - kReserve - start));
    // The MAC is computed over the ciphertext just written into page, so this step must follow the
    // copy.
    const QByteArray m = mac(page, pgno);
    std::memcpy(page + kMacAt, m.constData(), kHmacSize);
}

} // namespace engine
