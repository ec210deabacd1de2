#pragma once

#include <QList>
#include <QPageSize>
#include <QRectF>
#include <QString>

/// Where address labels go on a page, in millimetres: a sheet of labels in
/// columns and rows (the label's size, the page's margins and the gaps
/// between labels settable), or an envelope, one address a page.
struct LabelLayout {
    enum class Kind { Sheet, Envelope };
    /// The layouts offered first, in the order LabelLayout::presets() gives them.
    enum class Preset { A4By3x7, A4By3x8, A4By2x7, EnvelopeDL, EnvelopeC5 };

    Kind kind = Kind::Sheet;
    QPageSize::PageSizeId page = QPageSize::A4;
    int columns = 3, rows = 7;
    double width = 70, height = 42.3;  ///< a label's size (an envelope's: the page's, landscape)
    double top = 0, left = 0;          ///< from the page's edges to the first label
    double gapAcross = 0, gapDown = 0; ///< between two labels
    /// Kept clear inside each label's edges, where a sheet may be cut or a
    /// printer may not reach.
    double padding = 4;

    static LabelLayout preset(Preset preset);
    static QList<Preset> presets();

    /// The page, in millimetres (an envelope lies across).
    QSizeF pageSize() const;
    int perPage() const { return kind == Kind::Envelope ? 1 : columns * rows; }
    /// The label at `index` (0 to perPage() - 1) on its page.
    QRectF label(int index) const;
    /// True when every label lies inside the page and the sizes make sense.
    bool fits() const;
};
