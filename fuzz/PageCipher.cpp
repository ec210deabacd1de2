/*
 * Encrypts and decrypts single pages of a database image in memory. A cipher key and an HMAC key
 * are derived from the password and the salt at the start of the file, and each page's payload is
 * AES-256-CBC encrypted with the IV kept in the page's reserved tail. An HMAC-SHA1 over the
 * ciphertext, the IV and the page number follows the IV. keysFor caches the derived keys per salt;
 * decrypt checks the MAC before decrypting, and encrypt writes the ciphertext first and then the
 * MAC over it.
 */
#include "PageCipher.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstring>

namespace fuzzing {

namespace {

constexpr int kKdfIterations = 64000;
constexpr int kHmacKdfIterations = 2;
constexpr int kIvSize = 16;
constexpr int kHmacSize = 20;
constexpr uint8_t kHmacSaltMask = 0x3a;

QByteArray pbkdf2(const QByteArray &secret, const QByteArray &salt, int iterations)
{
    // The output is 32 bytes, the key size AES-256 needs.
    QByteArray out(32, '\0');
    PKCS5_PBKDF2_HMAC_SHA1(secret.constData(), int(secret.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                           int(salt.size()), iterations, int(out.size()), reinterpret_cast<unsigned char *>(out.data()));
    return out;
}

int offsetOf(int pgno)
{
    // Page 1 begins with the unencrypted salt, so its payload starts kSaltSize bytes later.
    return pgno == 1 ? PageCipher::kSaltSize : 0;
}

bool aes(bool encrypt, const QByteArray &key, const uint8_t *iv, const uint8_t *in, int length, uint8_t *out)
{
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    int written = 0, final = 0;
    bool ok = EVP_CipherInit_ex(ctx, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                                iv, encrypt ? 1 : 0) == 1;
    // Padding is off, so length must be a multiple of the block size; the result is true only if
    // all length bytes were produced.
    ok = ok && EVP_CIPHER_CTX_set_padding(ctx, 0) == 1;
    ok = ok && EVP_CipherUpdate(ctx, out, &written, in, length) == 1;
    ok = ok && EVP_CipherFinal_ex(ctx, out + written, &final) == 1;
    EVP_CIPHER_CTX_free(ctx);
    return ok && written + final == length;
}

} // namespace

PageCipher::PageCipher(const QByteArray &password) : m_password(password) {}

const PageCipher::Keys &PageCipher::keysFor(const uint8_t *salt)
{
    const QByteArray s(reinterpret_cast<const char *>(salt), kSaltSize);
    auto it = m_keys.find(s);
    if (it != m_keys.end())
        return *it;
    // The cache is cleared wholesale once it holds more than 64 salts, which bounds its size when
    // inputs bring ever new salts.
    if (m_keys.size() > 64)
        m_keys.clear();
    Keys keys;
    keys.key = pbkdf2(m_password, s, kKdfIterations);
    QByteArray hmacSalt = s;
    // XORing each salt byte with the mask gives the MAC key derivation a salt distinct from the
    // cipher key's.
    for (char &c : hmacSalt)
        c = char(uint8_t(c) ^ kHmacSaltMask);
    keys.hmacKey = pbkdf2(keys.key, hmacSalt, kHmacKdfIterations);
    return *m_keys.insert(s, keys);
}

QByteArray PageCipher::mac(const Keys &keys, const uint8_t *page, int pgno) const
{
    const int start = offsetOf(pgno);
    // The MAC covers everything from the payload start through the IV, and is stored right after
    // the IV.
    const int end = kPageSize - kReserve + kIvSize; // cipher text and IV
    QByteArray data(reinterpret_cast<const char *>(page + start), end - start);
    // The page number is appended little-endian, so page 2 appends 02 00 00 00, and a page moved
    // to another position fails the check.
    const char le[4] = {char(pgno), char(pgno >> 8), char(pgno >> 16), char(pgno >> 24)};
    data.append(le, 4);
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha1(), keys.hmacKey.constData(), int(keys.hmacKey.size()), reinterpret_cast<const unsigned char *>(data.constData()),
         size_t(data.size()), out, &length);
    return QByteArray(reinterpret_cast<const char *>(out), int(length));
}

bool PageCipher::decrypt(const uint8_t *file, size_t size, int pgno, uint8_t *plain)
{
    // The whole page must lie within size; page numbers start at 1.
    if (pgno < 1 || size < size_t(pgno) * kPageSize)
        return false;
    // The salt is always read from the file's first bytes, whatever the page.
    const Keys &keys = keysFor(file);
    const uint8_t *page = file + size_t(pgno - 1) * kPageSize;
    const QByteArray expected = mac(keys, page, pgno);
    if (std::memcmp(expected.constData(), page + kPageSize - kReserve + kIvSize, kHmacSize) != 0)
        return false;
    const int start = offsetOf(pgno);
    std::memcpy(plain, page, kPageSize);
    if (pgno == 1)
        std::memcpy(plain, "SQLite format 3", 16);
    // Only the payload is decrypted; the reserve bytes remain as copied from the page.
    return aes(false, keys.key, page + kPageSize - kReserve, page + start, kPageSize - kReserve - start, plain + start);
}

void PageCipher::encrypt(uint8_t *file, size_t size, int pgno, const uint8_t *plain)
{
    if (pgno < 1 || size < size_t(pgno) * kPageSize)
        return;
    const Keys &keys = keysFor(file);
    uint8_t *page = file + size_t(pgno - 1) * kPageSize;
    const int start = offsetOf(pgno);
    // The IV already present in the page's reserve is used as it is; if aes fails, no MAC is
    // written.
    if (!aes(true, keys.key, page + kPageSize - kReserve, plain + start, kPageSize - kReserve - start, page + start))
        return;
    const QByteArray m = mac(keys, page, pgno);
    std::memcpy(page + kPageSize - kReserve + kIvSize, m.constData(), kHmacSize);
}

} // namespace fuzzing
