#include "platform/StorageNotice.h"

#include "engine/Error.h"

QString storageFailureLabel(const engine::Error &error)
{
    switch (error.number()) {
    case engine::ErrReadOnly:
        return QStringLiteral("ER51");
    case engine::ErrDiskFull:
        return QStringLiteral("ER52");
    case engine::ErrIo:
        return QStringLiteral("ER53");
    case engine::ErrFileNotFound:
        return QStringLiteral("ER54");
    default:
        return {};
    }
}

QString storageNoticeText(const QString &labelText, const QString &description)
{
    return labelText + QLatin1Char('\r') + description;
}

QString failureText(const engine::Error &error, const std::function<QString(const QString &key)> &word)
{
    const QString key = storageFailureLabel(error);
    if (key.isEmpty() || !word)
        return error.description();
    return storageNoticeText(word(key), error.description());
}
