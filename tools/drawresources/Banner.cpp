#include "Banner.h"

#include "BannerTips.h"
#include "Canvas.h"
#include "Emblem.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace draw {

namespace {

const char *const kTitleFace = "Sawasdee";
const char *const kTextFace = "Loma";

struct Palette {
    QColor dark;
    QColor light;
};

// Deep enough everywhere for white text; the banners cycle through them.
const Palette kPalettes[] = {
    {QColor(0x17, 0x33, 0x5E), QColor(0x2F, 0x6D, 0xAE)}, // night blue
    {QColor(0x0B, 0x4F, 0x55), QColor(0x1B, 0x85, 0x7E)}, // teal
    {QColor(0x3E, 0x25, 0x5E), QColor(0x74, 0x48, 0x96)}, // plum
    {QColor(0x1A, 0x46, 0x2E), QColor(0x36, 0x7D, 0x52)}, // forest
    {QColor(0x5E, 0x1A, 0x2C), QColor(0xA0, 0x36, 0x4B)}, // lacquer red
};

const QColor kAccent(0xFF, 0xD1, 0x66);

QFont face(const char *family, qreal pixels, bool bold = false)
{
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(qRound(pixels));
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferVerticalHinting);
    return font;
}

/// The font for `text` in `box`: one line when it fits at `singleLine` pixels
/// or more, else the largest size from `maxPixels` down to `minPixels` at which
/// the text, wrapped at word boundaries and at its own line breaks, fits.
QFont fitted(const QString &text, const QRectF &box, qreal maxPixels, qreal singleLine, qreal minPixels)
{
    const auto fits = [&](const QFont &font, int flags) {
        const QRectF used = QFontMetricsF(font).boundingRect(box, flags, text);
        return used.width() <= box.width() && used.height() <= box.height();
    };
    if (!text.contains('\n')) {
        for (qreal px = maxPixels; px >= singleLine; px -= 0.5) {
            const QFont font = face(kTextFace, px);
            if (fits(font, Qt::TextSingleLine))
                return font;
        }
    }
    for (qreal px = maxPixels; px > minPixels; px -= 0.5) {
        const QFont font = face(kTextFace, px);
        if (fits(font, Qt::TextWordWrap))
            return font;
    }
    return face(kTextFace, minPixels);
}

/// `box` narrowed as far as the text keeps its number of lines, so a wrapped
/// tip breaks into lines of even length instead of leaving one word alone.
QRectF balanced(const QString &text, const QRectF &box, const QFont &font)
{
    if (text.contains('\n'))
        return box;
    const QFontMetricsF metrics(font);
    const auto height = [&](qreal width) {
        return metrics.boundingRect(QRectF(0, 0, width, 1000), Qt::TextWordWrap, text).height();
    };
    const qreal lines = height(box.width());
    qreal narrow = box.width() / 3, wide = box.width();
    while (wide - narrow > 1) {
        const qreal mid = (narrow + wide) / 2;
        (height(mid) > lines ? narrow : wide) = mid;
    }
    return QRectF(box.left(), box.top(), wide + 1, box.height());
}

void drawShadowedText(QPainter &p, const QRectF &box, int flags, const QString &text, const QColor &colour)
{
    p.setPen(QColor(0, 0, 0, 90));
    p.drawText(box.translated(0, 1), flags, text);
    p.setPen(colour);
    p.drawText(box, flags, text);
}

void paintBackground(QPainter &p, const Palette &palette, int index)
{
    QLinearGradient wash(0, 0, kBannerWidth, kBannerHeight);
    wash.setColorAt(0, palette.dark);
    wash.setColorAt(1, palette.light);
    p.fillRect(QRect(0, 0, kBannerWidth, kBannerHeight), wash);

    // A soft glow behind the emblem.
    QRadialGradient glow(QPointF(46, 44), 70);
    glow.setColorAt(0, QColor(255, 255, 255, 46));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(QRect(0, 0, 160, kBannerHeight), glow);

    // A dotted route across the right half, ending at a map pin; its bend
    // changes with the picture so the rotation does not look like one still.
    const qreal bend = 18.0 + (index % 5) * 6.0;
    QPainterPath route;
    route.moveTo(250, 92);
    route.cubicTo(360, 40 + bend, 470, 96 - bend, 590, 30);
    p.setPen(QPen(QColor(255, 255, 255, 38), 2.0, Qt::DotLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(route);

    const QPointF tip(590, 30);
    QPainterPath pin;
    pin.moveTo(tip);
    pin.cubicTo(tip + QPointF(-4, -6), tip + QPointF(-9, -11), tip + QPointF(-9, -17));
    pin.arcTo(QRectF(tip.x() - 9, tip.y() - 26, 18, 18), 180, -180);
    pin.cubicTo(tip + QPointF(9, -11), tip + QPointF(4, -6), tip);
    QPainterPath hole;
    hole.addEllipse(QPointF(tip.x(), tip.y() - 17), 3.5, 3.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 48));
    p.drawPath(pin.subtracted(hole));

    // The national colours as a thin strip along the bottom edge.
    const QColor bands[] = {thai::red, thai::white, thai::blue, thai::blue, thai::white, thai::red};
    for (int i = 0; i < 6; ++i)
        p.fillRect(QRectF(0, kBannerHeight - 6 + i, kBannerWidth, 1), bands[i]);
}

void paintTitle(QPainter &p, bool english)
{
    paintEmblem(p, QRectF(10, 7, 72, 70.5), EmblemDetail::Full);

    p.setFont(face(kTitleFace, 32, true));
    drawShadowedText(p, QRectF(90, 12, 140, 36), Qt::AlignLeft | Qt::AlignBottom, "Velmora", Qt::white);

    const QString subtitle = english ? QStringLiteral("Thailand's postal codes")
                                     : QString::fromUtf8("รหัสไปรษณีย์ทั่วไทย");
    p.setFont(face(kTextFace, english ? 12 : 13));
    drawShadowedText(p, QRectF(92, 50, 140, 20), Qt::AlignLeft | Qt::AlignTop, subtitle,
                     QColor(255, 255, 255, 215));

    p.setPen(QPen(QColor(255, 255, 255, 70), 1));
    p.drawLine(QPointF(236.5, 14), QPointF(236.5, 72));
}

void paintBadge(QPainter &p, const QString &badge, const QPointF &at)
{
    const QFont font = face(kTextFace, 11, true);
    const QFontMetricsF metrics(font);
    const QRectF pill(at, QSizeF(metrics.horizontalAdvance(badge) + 16, 18));
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawRoundedRect(pill, 9, 9);
    p.setFont(font);
    p.setPen(QColor(0x3A, 0x2A, 0x00));
    p.drawText(pill, Qt::AlignCenter, badge);
}

} // namespace

QImage bannerPicture(bool english, int index)
{
    QImage image = blankImage(kBannerWidth, kBannerHeight);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    paintBackground(p, kPalettes[index % 5], index);
    paintTitle(p, english);

    const BannerTip tip = bannerTip(english, index);
    paintBadge(p, tip.badge, QPointF(252, 9));

    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;
    if (!english && index == 0) {
        // Shown at start-up whatever the language, so it carries both.
        const QRectF thaiBox(252, 29, 360, 28);
        p.setFont(fitted(tip.text, thaiBox, 19, 12, 12));
        drawShadowedText(p, thaiBox, flags, tip.text, Qt::white);
        const QString english0 = bannerTip(true, 0).text;
        const QRectF englishBox(252, 57, 360, 22);
        p.setFont(fitted(english0, englishBox, 14, 10, 10));
        drawShadowedText(p, englishBox, flags, english0, QColor(255, 255, 255, 215));
    } else {
        const QRectF box(252, 29, 364, 50);
        const QFont font = fitted(tip.text, box, english ? 18 : 19, 15, 11);
        p.setFont(font);
        drawShadowedText(p, balanced(tip.text, box, font), flags, tip.text, Qt::white);
    }
    return image;
}

} // namespace draw
