#pragma once

#include <QStyledItemDelegate>

/// Draws an item's text with the part given by PlaceResultsModel::MarkRole
/// (a QPoint: start, length) in bold.
class MarkedTextDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    /// Wide enough for the whole text in bold, wherever the mark falls, and
    /// a space of about a character and a half after it.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
