#pragma once
// The page encryption of the files the engine writes (AES-256-CBC with a
// per-page IV and an HMAC-SHA1 over each page), so the database fuzzer can
// change what a page says and still have it authenticate: flipping bytes of
// the cipher text alone only ever reaches the damaged-page paths.

#include <QByteArray>
#include <QHash>
#include <cstddef>
#include <cstdint>

namespace fuzzing {

class PageCipher {
public:
    static constexpr int kPageSize = 1024;
    static constexpr int kReserve = 48; // IV, HMAC, padding at the end of each page
    static constexpr int kSaltSize = 16;

    explicit PageCipher(const QByteArray &password);

    /// Decrypts page `pgno` (1-based) of the file in `file` into `plain`
    /// (kPageSize bytes; page 1 starts with the plain file header). False when
    /// the page does not authenticate under the file's salt.
    bool decrypt(const uint8_t *file, size_t size, int pgno, uint8_t *plain);
    /// Encrypts `plain` back into page `pgno`, keeping the page's IV.
    void encrypt(uint8_t *file, size_t size, int pgno, const uint8_t *plain);

private:
    struct Keys {
        QByteArray key, hmacKey;
    };
    const Keys &keysFor(const uint8_t *salt);
    QByteArray mac(const Keys &keys, const uint8_t *page, int pgno) const;

    QByteArray m_password;
    QHash<QByteArray, Keys> m_keys; // by salt: deriving a key costs tens of milliseconds
};

} // namespace fuzzing
