#pragma once

#include <QString>

// Per-user settings: application "Velmora", group "Settings".
// Tests point QSettings at a temporary folder; nothing here touches a fixed path.

/// The setting `key`, or `defaultValue` when it is absent or unreadable.
QString GetSetting(const QString &key, const QString &defaultValue = {});
void SaveSetting(const QString &key, const QString &value);
