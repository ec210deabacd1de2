#pragma once

#include <QPixmap>
#include <QWidget>

/// One banner area of the frame: shows its picture at its own size, centred
/// in the strip (a picture drawn for twice the pixels stays sharp on a screen
/// that scales by two), and reports a click of the left button.
class BannerPicture : public QWidget {
    Q_OBJECT

public:
    explicit BannerPicture(QWidget *parent = nullptr);

    void setPixmap(const QPixmap &pixmap);
    QPixmap pixmap() const { return m_pixmap; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {}; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPixmap m_pixmap;
    bool m_pressed = false;
};
