#include "platform/ShellStart.h"

#include "platform/Platform.h"
#include "platform/Settings.h"

void ShellStart(const QString &target, const QString &failureText)
{
    // The address goes over as one argument, with no shell in between, so
    // blanks and shell characters in it stay part of the address.
    QString error;
    if (!platform().startDetached(QStringLiteral("xdg-open"), {target}, &error)) {
        const QString said = failureText.trimmed();
        platform().msgBox(said.isEmpty() ? error : said + QLatin1Char('\r') + error, MsgStyle::Exclamation,
                          QStringLiteral("Error"));
    }
}

QString webHost()
{
    const QString key = QStringLiteral("WebHost");
    // The release before this one wrote the host as "webHost" (settings keys
    // tell case): a value found only there is moved to its documented name.
    const QString older = QStringLiteral("webHost");
    if (GetSetting(key).isEmpty()) {
        const QString moved = GetSetting(older);
        if (!moved.isEmpty()) {
            SaveSetting(key, moved);
            DeleteSetting(older);
        }
    }
    return GetSetting(key, QStringLiteral("https://www.kestrinaccounting.co.th"));
}
