/*
 * Reads and writes per-user settings through a QSettings object opened for each call on one group,
 * with an in-memory map of values set for this run that come first. GetSetting and SaveSetting
 * look in that map before storage, so a run-only key is never read from storage or written to it.
 * DeleteSetting works on storage alone.
 */
#include "platform/Settings.h"

#include <QHash>
#include <QSettings>

namespace {
constexpr auto kOrganisation = "Velmora";
constexpr auto kApplication = "Velmora";
constexpr auto kGroup = "Settings";

QHash<QString, QString> &thisRunOnly()
{
    static QHash<QString, QString> values;
    return values;
}
} // namespace

QString GetSetting(const QString &key, const QString &defaultValue)
{
    if (const auto held = thisRunOnly().constFind(key); held != thisRunOnly().constEnd())
        return held.value();
    QSettings settings(QString::fromLatin1(kOrganisation), QString::fromLatin1(kApplication));
    settings.beginGroup(QString::fromLatin1(kGroup));
    const QVariant value = settings.value(key);
    // A stored value that is missing or cannot convert to a string gives the default.
    if (!value.isValid() || !value.canConvert<QString>())
        return defaultValue;
    return value.toString();
}

void SaveSetting(const QString &key, const QString &value)
{
    if (const auto held = thisRunOnly().find(key); held != thisRunOnly().end()) {
        held.value() = value;
        return;
    }
    QSettings settings(QString::fromLatin1(kOrganisation), QString::fromLatin1(kApplication));
    settings.beginGroup(QString::fromLatin1(kGroup));
    settings.setValue(key, value);
}

void DeleteSetting(const QString &key)
{
    QSettings settings(QString::fromLatin1(kOrganisation), QString::fromLatin1(kApplication));
    settings.beginGroup(QString::fromLatin1(kGroup));
    settings.remove(key);
}

void setSettingForThisRun(const QString &key, const QString &value)
{
    // insert replaces any earlier run-only value for the key.
    thisRunOnly().insert(key, value);
}

void clearSettingsForThisRun()
{
    thisRunOnly().clear();
}
