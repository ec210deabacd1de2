#pragma once

#include <QByteArray>
#include <QString>

#include <string.h>
#include <utility>

namespace engine {

/// Overwrites the bytes of a buffer that held a secret (a password, a key)
/// before letting it go, where the buffer is this holder's alone; a buffer
/// shared with another holder is only let go (that holder still needs it).
inline void wipe(QByteArray &bytes)
{
    if (!bytes.isEmpty() && bytes.isDetached())
        ::explicit_bzero(bytes.data(), size_t(bytes.size()));
    bytes = QByteArray();
}

inline void wipe(QString &text)
{
    if (!text.isEmpty() && text.isDetached())
        ::explicit_bzero(text.data(), size_t(text.size()) * sizeof(QChar));
    text = QString();
}

/// A secret's bytes (a password, a key), wiped however the scope ends.
struct SecretBytes {
    QByteArray bytes;
    explicit SecretBytes(QByteArray secret) : bytes(std::move(secret)) {}
    ~SecretBytes() { wipe(bytes); }
    SecretBytes(const SecretBytes &) = delete;
    SecretBytes &operator=(const SecretBytes &) = delete;
};

} // namespace engine
