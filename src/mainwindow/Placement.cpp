#include "mainwindow/Placement.h"

#include "app/Settings.h"

#include <cmath>

namespace {
constexpr float kMaxTwips = 144000.0f; // 100 inches
constexpr float kMinSize = 720.0f;     // half an inch

const QString kLeft = QStringLiteral("MainLeft");
const QString kTop = QStringLiteral("MainTop");
const QString kWidth = QStringLiteral("MainWidth");
const QString kHeight = QStringLiteral("MainHeight");
} // namespace

float Placement::parse(const QString &text, float fallback, float minimum)
{
    bool ok = false;
    const float value = text.trimmed().toFloat(&ok);
    if (!ok || !std::isfinite(value) || value < minimum || value > kMaxTwips)
        return fallback;
    return value;
}

Placement Placement::read()
{
    const Placement defaults;
    Placement p;
    p.left = parse(GetSetting(kLeft), defaults.left, 0);
    p.top = parse(GetSetting(kTop), defaults.top, 0);
    p.width = parse(GetSetting(kWidth), defaults.width, kMinSize);
    p.height = parse(GetSetting(kHeight), defaults.height, kMinSize);
    return p;
}

void Placement::write() const
{
    SaveSetting(kLeft, QString::number(left));
    SaveSetting(kTop, QString::number(top));
    SaveSetting(kWidth, QString::number(width));
    SaveSetting(kHeight, QString::number(height));
}
