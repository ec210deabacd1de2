#pragma once

#include <QString>

/// Opens `target` (a web address) with the desktop's default handler, without
/// waiting for it. If the handler cannot be started, shows `failureText` (the
/// caller's words in the current language) and the system's description
/// below it, with the exclamation icon and the title "Error".
void ShellStart(const QString &target, const QString &failureText = {});

/// The maker's web host, e.g. "https://www.kestrinaccounting.co.th" (setting "WebHost";
/// a value an older release stored as "webHost" is moved there once).
QString webHost();
