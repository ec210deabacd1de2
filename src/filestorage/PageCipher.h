#pragma once

#include <QByteArray>

#include <memory>

typedef struct evp_mac_ctx_st EVP_MAC_CTX;
typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

namespace engine {

/// The page encryption of the files the engine writes (the SQLCipher 3 format):
/// 1024-byte pages, each encrypted with AES-256-CBC under a random IV kept at
/// the end of the page and authenticated by an HMAC-SHA1 over the page and its
/// number. The first 16 bytes of the file are the salt from which the keys are
/// derived (PBKDF2-HMAC-SHA1, 64,000 rounds); a password written as x'<64 hex
/// digits>' is the key itself, as the storage takes it.
/// One object serves one thread at a time: it keeps its cipher and signature
/// state set up for its keys between pages (a copy sets up its own).
class PageCipher {
public:
    static constexpr int kPageSize = 1024;
    static constexpr int kReserve = 48; ///< IV, HMAC and padding at the end of every page
    static constexpr int kSaltSize = 16;

    /// Keys for `password` under `salt` (kSaltSize bytes).
    PageCipher(const QByteArray &password, const QByteArray &salt);
    PageCipher(const PageCipher &other);
    PageCipher &operator=(const PageCipher &other);
    ~PageCipher();

    /// True when `page` (kPageSize bytes as stored) authenticates as page `pgno` (1-based).
    bool authentic(const char *page, quint32 pgno) const;
    /// Decrypts page `pgno` into `plain` (kPageSize bytes; page 1 starts with
    /// the plain "SQLite format 3" header, the reserved bytes are copied as
    /// stored). False, and `plain` untouched, when the page does not authenticate.
    bool decrypt(const char *page, quint32 pgno, char *plain) const;
    /// Encrypts `plain` into `page` under the IV already in `page` and signs it.
    /// Page 1 keeps the salt that `page` starts with.
    void encrypt(const char *plain, quint32 pgno, char *page) const;

    /// The key as the storage takes a raw key ("x'<64 hex digits>'"), so that
    /// it need not derive it again. Never shown or logged.
    QByteArray rawKey() const;

    /// True for a password that the storage takes as a raw key.
    static bool isRawKey(const QByteArray &password);

private:
    struct Contexts;
    // False when the signature cannot be computed.
    bool mac(const char *page, quint32 pgno, unsigned char *out) const;
    Contexts &contexts() const;

    QByteArray m_key;
    QByteArray m_hmacKey;
    mutable std::unique_ptr<Contexts> m_contexts; // set up at first use
};

} // namespace engine
