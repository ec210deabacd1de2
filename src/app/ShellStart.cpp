#include "app/ShellStart.h"

#include "app/Platform.h"
#include "app/Settings.h"

void ShellStart(const QString &target, const QString &failureText)
{
    // The address goes over as one argument, with no shell in between, so
    // blanks and shell characters in it stay part of the address.
    QString error;
    if (!platform().StartDetached(QStringLiteral("xdg-open"), {target}, &error)) {
        const QString said = failureText.trimmed();
        platform().MsgBox(said.isEmpty() ? error : said + QLatin1Char('\r') + error, MsgStyle::Exclamation,
                          QStringLiteral("Error"));
    }
}

QString WebHost()
{
    return GetSetting(QStringLiteral("WebHost"), QStringLiteral("https://www.kestrinaccounting.co.th"));
}
