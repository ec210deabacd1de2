/*
 * Helpers shared by the commands that run without a display: UTF-8 output on a C stream, a usage
 * error with its help hint, and reading --language.
 */
#include "app/CommandText.h"

namespace command {

void print(std::FILE *to, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
}

int usageError(std::FILE *err, const QString &name, const QString &message)
{
    print(err, QStringLiteral("velmora %1: %2\nTry 'velmora %1 --help' for more information.\n").arg(name, message));
    return kUsage;
}

QString readLanguage(const QString &value, std::optional<places::Table> &language)
{
    // Lower-cased first, so "EN" and "Th" are accepted too.
    const QString code = value.toLower();
    if (code != u"en" && code != u"th")
        return QStringLiteral("--language takes en or th, not '%1'.").arg(value);
    language = code == u"en" ? places::Table::English : places::Table::Thai;
    return {};
}

} // namespace command
