/*
 * Maps engine errors to the label keys of storage notices and builds the notice text. The table is
 * searched in order for the first entry that matches both the error number and the server flag, so
 * the same I/O error gives a local notice or a server notice depending on where the open database
 * is.
 */
#include "platform/StorageNotice.h"

#include "engine/Error.h"
#include "platform/ProgramState.h"

namespace {

struct Notice {
    int number;
    bool onServer;
    const char *label;
};

constexpr Notice kNotices[] = {
    {engine::ErrReadOnly, false, "ER51"},
    {engine::ErrDiskFull, false, "ER52"},
    {engine::ErrIo, false, "ER53"},
    {engine::ErrFileNotFound, false, "ER54"},
    {engine::ErrDatabaseDamaged, false, "ER70"},
    {engine::ErrFileRefused, false, "ER71"},
    {engine::ErrIo, true, "SV001"},
    {engine::ErrNotValidPassword, true, "SV002"},
    {engine::ErrServerDatabaseNotFound, true, "SV003"},
    {engine::ErrBusy, true, "SV004"},
};

} // namespace

QString storageFailureLabel(const engine::Error &error, bool onServer)
{
    for (const Notice &notice : kNotices)
        if (notice.number == error.number() && notice.onServer == onServer)
            return QString::fromLatin1(notice.label);
    return {};
}

QString storageNoticeText(const QString &labelText, const QString &description)
{
    return labelText + QLatin1Char('\r') + description;
}

QString failureText(const engine::Error &error, const std::function<QString(const QString &key)> &word)
{
    // With no open database the error counts as local; with no key or no lookup function only the
    // description is shown.
    const QString key = storageFailureLabel(error, goDatabase && goDatabase->onServer());
    if (key.isEmpty() || !word)
        return error.description();
    return storageNoticeText(word(key), error.description());
}
