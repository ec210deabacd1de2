/*
 * A widget that draws one pixmap at its device-independent size, centred in whatever area the
 * layout gives it, and emits clicked when a left press is released inside it.
 */
#include "mainwindow/BannerPicture.h"

#include <QMouseEvent>
#include <QPainter>

BannerPicture::BannerPicture(QWidget *parent) : QWidget(parent)
{
    // The strip sets the height; the picture fills it.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAutoFillBackground(true);
}

void BannerPicture::setPixmap(const QPixmap &pixmap)
{
    m_pixmap = pixmap;
    update();
}

QSize BannerPicture::sizeHint() const
{
    // deviceIndependentSize divides by the pixmap's pixel ratio, so 1258 by 176 pixels at ratio 2
    // asks for 629 by 88.
    return m_pixmap.isNull() ? QSize(629, 88) : m_pixmap.deviceIndependentSize().toSize();
}

void BannerPicture::paintEvent(QPaintEvent *)
{
    if (m_pixmap.isNull())
        return;
    QPainter painter(this);
    // Centred; a frame narrower than the picture cuts both ends alike.
    const QSize size = m_pixmap.deviceIndependentSize().toSize();
    // Offsets go negative when the widget is smaller: width 500 with a 629-wide picture gives x =
    // -64.
    const QPoint at((width() - size.width()) / 2, (height() - size.height()) / 2);
    painter.drawPixmap(QRect(at, size), m_pixmap);
}

void BannerPicture::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    QWidget::mousePressEvent(event);
}

void BannerPicture::mouseReleaseEvent(QMouseEvent *event)
{
    // The release needs an earlier left press on this widget and must land inside it.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    QWidget::mouseReleaseEvent(event);
    if (click)
        emit clicked();
}
