#include "app/Settings.h"

#include <QSettings>

namespace {
constexpr auto kOrganisation = "Velmora";
constexpr auto kApplication = "Velmora";
constexpr auto kGroup = "Settings";
} // namespace

QString GetSetting(const QString &key, const QString &defaultValue)
{
    QSettings settings(QString::fromLatin1(kOrganisation), QString::fromLatin1(kApplication));
    settings.beginGroup(QString::fromLatin1(kGroup));
    const QVariant value = settings.value(key);
    if (!value.isValid() || !value.canConvert<QString>())
        return defaultValue;
    return value.toString();
}

void SaveSetting(const QString &key, const QString &value)
{
    QSettings settings(QString::fromLatin1(kOrganisation), QString::fromLatin1(kApplication));
    settings.beginGroup(QString::fromLatin1(kGroup));
    settings.setValue(key, value);
}
