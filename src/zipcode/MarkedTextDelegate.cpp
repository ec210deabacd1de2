#include "zipcode/MarkedTextDelegate.h"

#include "zipcode/PlaceResultsModel.h"

#include <QApplication>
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
    line.setLineWidth(1e6);
    layout.endLayout();

    painter->save();
    painter->setClipRect(rect);
    const bool selected = opt.state & QStyle::State_Selected;
    painter->setPen(opt.palette.color(opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled,
                                      selected ? QPalette::HighlightedText : QPalette::Text));
    const qreal top = rect.top() + (rect.height() - line.height()) / 2;
    layout.draw(painter, QPointF(opt.direction == Qt::RightToLeft ? rect.right() - line.naturalTextWidth() : rect.left(), top));
    painter->restore();
}
