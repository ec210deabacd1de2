#pragma once

#include <QString>

// Per-user settings: application "Velmora", group "Settings".
// Tests point QSettings at a temporary folder; nothing here touches a fixed path.

/// The setting `key`, or `defaultValue` when it is absent or unreadable.
QString GetSetting(const QString &key, const QString &defaultValue = {});
/// Writes the setting `key`; a key set for this run only keeps the new value
/// in memory and leaves the stored one as it is.
void SaveSetting(const QString &key, const QString &value);

/// Removes the stored setting `key` (a value set for this run stays).
void DeleteSetting(const QString &key);

/// Gives `key` the value `value` for the rest of this run (the command line's
/// choices): GetSetting returns it, and nothing of it is ever stored.
void setSettingForThisRun(const QString &key, const QString &value);
/// Ends every value set for this run; the stored settings apply again.
void clearSettingsForThisRun();
