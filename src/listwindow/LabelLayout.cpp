/*
 * Supplies the fixed layouts and the geometry for placing labels. preset() fills a LabelLayout for
 * each preset, and label() turns a label's index into its rectangle in millimetres. fits() checks
 * the sizes, then checks that the last label stays on the page.
 */
#include "listwindow/LabelLayout.h"

LabelLayout LabelLayout::preset(Preset preset)
{
    LabelLayout l;
    switch (preset) {
    case Preset::A4By3x7:
        // 21 labels of 70 x 42.3 mm, edge to edge across, centred down the page.
        l.columns = 3, l.rows = 7, l.width = 70, l.height = 42.3, l.top = 0.45;
        break;
    case Preset::A4By3x8:
        // 3 × 70 = 210 across, and 0.5 + 8 × 37 = 296.5 down, leaving 0.5 mm at the foot of the
        // 297 mm page.
        l.columns = 3, l.rows = 8, l.width = 70, l.height = 37, l.top = 0.5;
        break;
    case Preset::A4By2x7:
        // Centred both ways: 4.65 + 2 × 99.1 + 2.5 = 205.35 leaves 4.65 of 210; 15.15 + 7 × 38.1 =
        // 281.85 leaves 15.15 of 297.
        l.columns = 2, l.rows = 7, l.width = 99.1, l.height = 38.1, l.top = 15.15, l.left = 4.65, l.gapAcross = 2.5;
        break;
    case Preset::EnvelopeDL:
        l.kind = Kind::Envelope, l.page = QPageSize::EnvelopeDL, l.columns = l.rows = 1;
        l.width = 220, l.height = 110, l.padding = 12;
        break;
    case Preset::EnvelopeC5:
        l.kind = Kind::Envelope, l.page = QPageSize::EnvelopeC5, l.columns = l.rows = 1;
        l.width = 229, l.height = 162, l.padding = 15;
        break;
    }
    return l;
}

QList<LabelLayout::Preset> LabelLayout::presets()
{
    return {Preset::A4By3x7, Preset::A4By3x8, Preset::A4By2x7, Preset::EnvelopeDL, Preset::EnvelopeC5};
}

QSizeF LabelLayout::pageSize() const
{
    // An envelope's page is its own width by height, so it lies landscape; a sheet takes its
    // standard page size.
    return kind == Kind::Envelope ? QSizeF(width, height) : QPageSize(page).size(QPageSize::Millimeter);
}

QRectF LabelLayout::label(int index) const
{
    if (kind == Kind::Envelope)
        return QRectF(QPointF(0, 0), pageSize());
    // Fills rows first. With 3 columns, index 4 is column 1, row 1, so in the 3 × 7 preset its
    // corner is at (70, 42.75).
    const int column = index % columns;
    const int row = index / columns;
    return QRectF(left + column * (width + gapAcross), top + row * (height + gapDown), width, height);
}

bool LabelLayout::fits() const
{
    if (columns < 1 || rows < 1 || width <= 2 * padding || height <= 2 * padding || top < 0 || left < 0
        || gapAcross < 0 || gapDown < 0)
        return false;
    const QRectF page(QPointF(0, 0), pageSize());
    // Sizes and gaps are checked non-negative above, so the last label lies furthest right and
    // down and alone decides the fit. A millionth of a millimetre is taken off its corner so
    // rounding does not reject a layout ending exactly on the page's edge.
    const QRectF last = label(perPage() - 1);
    return page.contains(last.bottomRight() - QPointF(1e-6, 1e-6));
}
