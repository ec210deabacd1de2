/*
 * Paints item-view cells whose model gives a mark (a start and a length, in a QPoint under
 * PlaceResultsModel::MarkRole) with that span of the text in bold, and leaves every other cell to
 * QStyledItemDelegate. paint() has the style draw the cell's background, selection and focus with
 * the text taken out, then lays the text out itself on one line in the style's text rectangle.
 * sizeHint() widens the base hint by a trailing gap and, for marked cells, by what bold adds, so
 * the text is never cut.
 */
#include "zipcode/MarkedTextDelegate.h"

#include "zipcode/PlaceResultsModel.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

void MarkedTextDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariant mark = index.data(PlaceResultsModel::MarkRole);
    if (!mark.isValid()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    // The style draws the cell without its text; otherwise the plain glyphs would show under the
    // bold layout drawn below.
    opt.text.clear();
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const QRect rect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget).adjusted(2, 0, -2, 0);
    const QPoint span = mark.toPoint();
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextLayout layout(text, opt.font);
    layout.setFormats({QTextLayout::FormatRange{span.x(), span.y(), bold}});
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // A line this wide never breaks, so the text stays on one line and the clip rectangle cuts it
    // rather than wrapping it.
    line.setLineWidth(1e6);
    layout.endLayout();

    painter->save();
    painter->setClipRect(rect);
    const bool selected = opt.state & QStyle::State_Selected;
    painter->setPen(opt.palette.color(opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled,
                                      selected ? QPalette::HighlightedText : QPalette::Text));
    // Centred in height: a 20-pixel rect and a 14-pixel line start the text 3 pixels below
    // rect.top().
    const qreal top = rect.top() + (rect.height() - line.height()) / 2;
    // Right to left, the text ends at the rect's right edge, so it starts naturalTextWidth()
    // before it.
    layout.draw(painter, QPointF(opt.direction == Qt::RightToLeft ? rect.right() - line.naturalTextWidth() : rect.left(), top));
    painter->restore();
}

QSize MarkedTextDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // A column sized to its names keeps them apart from the next column's.
    size.rwidth() += QFontMetrics(opt.font).averageCharWidth() * 3 / 2;
    if (!index.data(PlaceResultsModel::MarkRole).isValid())
        return size;
    QFont bold = opt.font;
    bold.setBold(true);
    // The gap between bold and plain widths of the whole text covers a mark anywhere in it; it is
    // never taken below zero.
    const int extra = QFontMetrics(bold).horizontalAdvance(opt.text) - QFontMetrics(opt.font).horizontalAdvance(opt.text);
    // paint() keeps 2 pixels clear on either side of the text.
    size.rwidth() += qMax(0, extra) + 4;
    return size;
}
