/*
 * Derives two keys from a password and salt, then encrypts, decrypts and authenticates fixed-size
 * pages with them. The constructor makes m_key by PBKDF2, or decodes it from a raw hex key, then
 * derives m_hmacKey from m_key under the salt with every byte XORed by a mask. contexts() builds
 * the cipher and MAC contexts at the first page operation and keeps them, so each page only sets a
 * new IV or restarts the MAC. decrypt() checks the MAC before decrypting, and encrypt() encrypts
 * before signing, so both rely on mac() covering the same bytes.
 */
#include "filestorage/PageCipher.h"

#include "engine/Wipe.h"
#include "filestorage/KeyDerivation.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>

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
// 1024 - 48 + 16 = 992: the HMAC follows the 16-byte IV at 976..991, so the signature covers the
// ciphertext and the IV.
constexpr int kMacAt = PageCipher::kPageSize - PageCipher::kReserve + kIvSize;

QByteArray pbkdf2(const QByteArray &secret, const QByteArray &salt, int iterations)
{
    return pbkdf2HmacSha1(secret, salt, iterations, kKeySize);
}

// Page 1 keeps its salt in the clear.
int offsetOf(quint32 pgno)
{
    // Page 1's first 16 bytes are neither encrypted nor signed; every other page starts at 0.
    return pgno == 1 ? PageCipher::kSaltSize : 0;
}

// Under the keys of a cipher set up once, for the next page: only the IV changes.
bool aes(EVP_CIPHER_CTX *ctx, const char *iv, const char *in, int length, char *out)
{
    if (!ctx)
        return false;
    int written = 0, last = 0;
    auto *o = reinterpret_cast<unsigned char *>(out);
    // The null cipher and key keep those set in Contexts, and -1 keeps its direction, so only the
    // IV changes.
    bool ok = EVP_CipherInit_ex(ctx, nullptr, nullptr, nullptr, reinterpret_cast<const unsigned char *>(iv), -1) == 1;
    // No padding: the lengths passed are whole AES blocks, 976 = 61 * 16, or 960 = 60 * 16 on page
    // 1.
    ok = ok && EVP_CIPHER_CTX_set_padding(ctx, 0) == 1;
    ok = ok && EVP_CipherUpdate(ctx, o, &written, reinterpret_cast<const unsigned char *>(in), length) == 1;
    ok = ok && EVP_CipherFinal_ex(ctx, o + written, &last) == 1;
    // The total written must equal the input, so a partly processed page counts as a failure.
    return ok && written + last == length;
}

struct CipherFree {
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
struct MacFree {
    void operator()(EVP_MAC_CTX *ctx) const { EVP_MAC_CTX_free(ctx); }
};

} // namespace

// Looking the algorithms up and setting the keys up costs more than a page:
// it is done once for each object.
struct PageCipher::Contexts {
    std::unique_ptr<EVP_CIPHER_CTX, CipherFree> decrypt, encrypt;
    std::unique_ptr<EVP_MAC_CTX, MacFree> mac;

    Contexts(const QByteArray &key, const QByteArray &hmacKey)
    {
        // Fetched once per process; a failed fetch stays null, which leaves both contexts null, so
        // aes() then returns false.
        static EVP_CIPHER *const cipher = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
        static EVP_MAC *const hmac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
        const auto *k = reinterpret_cast<const unsigned char *>(key.constData());
        for (auto [ctx, encrypting] : {std::pair{&decrypt, 0}, std::pair{&encrypt, 1}}) {
            ctx->reset(EVP_CIPHER_CTX_new());
            // A context that cannot take the key is dropped; aes() returns false for a null one.
            if (*ctx && (!cipher || EVP_CipherInit_ex(ctx->get(), cipher, nullptr, k, nullptr, encrypting) != 1))
                ctx->reset();
        }
        char digest[] = "SHA1";
        const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0), OSSL_PARAM_construct_end()};
        mac.reset(hmac ? EVP_MAC_CTX_new(hmac) : nullptr);
        if (mac && EVP_MAC_init(mac.get(), reinterpret_cast<const unsigned char *>(hmacKey.constData()), size_t(hmacKey.size()), params) != 1)
            mac.reset();
    }
};

bool PageCipher::isRawKey(const QByteArray &password)
{
    // 2 * 32 + 3 = 67 characters: x, a quote, 64 hex digits and a closing quote.
    if (password.size() != 2 * kKeySize + 3 || !password.startsWith("x'") || !password.endsWith('\''))
        return false;
    for (qsizetype i = 2; i < password.size() - 1; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(password.at(i))))
            return false;
    return true;
}

PageCipher::PageCipher(const QByteArray &password, const QByteArray &salt)
{
    m_key = isRawKey(password) ? QByteArray::fromHex(password.mid(2, 2 * kKeySize)) : pbkdf2(password, salt, kKdfIterations);
    QByteArray hmacSalt = salt;
    for (char &c : hmacSalt)
        c = char(quint8(c) ^ kHmacSaltMask);
    // Two rounds only, since m_key is already a derived key.
    m_hmacKey = pbkdf2(m_key, hmacSalt, kHmacKdfIterations);
}

// The contexts are not copied: the copy builds its own at first use.
PageCipher::PageCipher(const PageCipher &other) : m_key(other.m_key), m_hmacKey(other.m_hmacKey) {}

PageCipher &PageCipher::operator=(const PageCipher &other)
{
    if (this != &other) {
        wipe(m_key);
        wipe(m_hmacKey);
        m_key = other.m_key;
        m_hmacKey = other.m_hmacKey;
        // The old contexts hold the old keys; contexts() rebuilds them for the new ones.
        m_contexts.reset();
    }
    return *this;
}

PageCipher::~PageCipher()
{
    // The keys open the file as well as the password does.
    wipe(m_key);
    wipe(m_hmacKey);
}

PageCipher::Contexts &PageCipher::contexts() const
{
    if (!m_contexts)
        m_contexts = std::make_unique<Contexts>(m_key, m_hmacKey);
    return *m_contexts;
}

QByteArray PageCipher::rawKey() const
{
    // Written in place: no passing copy of the key is left behind.
    static const char digits[] = "0123456789abcdef";
    // The quote fill already puts the quotes at index 1 and at the last index (66 for a 32-byte
    // key); the loop fills 2..65.
    QByteArray key(2 * m_key.size() + 3, '\'');
    key[0] = 'x';
    for (qsizetype i = 0; i < m_key.size(); ++i) {
        key[2 + 2 * i] = digits[quint8(m_key.at(i)) >> 4];
        key[3 + 2 * i] = digits[quint8(m_key.at(i)) & 0xf];
    }
    return key;
}

bool PageCipher::mac(const char *page, quint32 pgno, unsigned char *out) const
{
    EVP_MAC_CTX *ctx = contexts().mac.get();
    const int start = offsetOf(pgno);
    // The page number is appended little-endian: page 1 adds 01 00 00 00.
    const unsigned char number[4] = {quint8(pgno), quint8(pgno >> 8), quint8(pgno >> 16), quint8(pgno >> 24)};
    size_t size = 0;
    return ctx && EVP_MAC_init(ctx, nullptr, 0, nullptr) == 1
        && EVP_MAC_update(ctx, reinterpret_cast<const unsigned char *>(page + start), size_t(kMacAt - start)) == 1
        && EVP_MAC_update(ctx, number, sizeof number) == 1 && EVP_MAC_final(ctx, out, &size, kHmacSize) == 1
        && size == kHmacSize;
}

bool PageCipher::authentic(const char *page, quint32 pgno) const
{
    unsigned char expected[kHmacSize];
    return mac(page, pgno, expected) && std::memcmp(expected, page + kMacAt, kHmacSize) == 0;
}

bool PageCipher::decrypt(const char *page, quint32 pgno, char *plain) const
{
    if (!authentic(page, pgno))
        return false;
    char out[kPageSize];
    // Decrypting into a copy leaves `plain` untouched on failure and carries the reserved tail
    // over as stored.
    std::memcpy(out, page, kPageSize);
    const int start = offsetOf(pgno);
    if (!aes(contexts().decrypt.get(), page + kPageSize - kReserve, page + start, kPageSize - kReserve - start, out + start))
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
    // The IV comes from the tail of `page`, so the caller must place it first; on failure `page`
    // is left unchanged.
    if (!aes(contexts().encrypt.get(), page + kPageSize - kReserve, plain + start, kPageSize - kReserve - start, out))
        return;
    // Only the encrypted span is copied, so page 1 keeps the salt already in `page`.
    std::memcpy(page + start, out, size_t(kPageSize - kReserve - start));
    unsigned char m[kHmacSize];
    // If signing fails, the old HMAC stays, and the page will not authenticate.
    if (mac(page, pgno, m))
        std::memcpy(page + kMacAt, m, kHmacSize);
}

} // namespace engine
