#pragma once

#include <QString>

/// Opens `target` (a web address) with the desktop's default handler, without
/// waiting for it. If the handler cannot be started, shows the system's
/// description with the exclamation icon and the title "Error".
void ShellStart(const QString &target);

/// The maker's web host, e.g. "https://www.kestrinaccounting.co.th" (setting "WebHost").
QString WebHost();
