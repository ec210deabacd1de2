#pragma once

#include <QObject>
#include <QPixmap>
#include <array>

class BannerPicture;
class QTimer;
class QWidget;

/// The frame's banner strip: two banner areas (Picture1 with the Thai set,
/// Picture2 with the English set), their fourteen pictures each, and the
/// timer Timer1 that moves on to the next picture of the current language
/// every three seconds. The index of the picture shown last is shared by both
/// sets.
class BannerRotation : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 3000;
    static constexpr int kCount = 14;

    /// Builds the strip (a child of `owner`, for the frame to place); each
    /// area shows its own picture, Picture1 visible.
    explicit BannerRotation(QWidget *owner);

    QWidget *strip() const { return m_strip; }
    BannerPicture *Picture1() const { return m_picture1; }
    BannerPicture *Picture2() const { return m_picture2; }
    /// Index (0 to 13) of the picture shown last.
    int index() const { return m_index; }

    /// Sets the index to 1 and starts the timer.
    void start();
    void stop();

    /// One tick: the next picture of the English set when the language is
    /// exactly "E", else of the Thai set.
    void Timer1_Timer();
    void NextOtherBanner();
    void NextEnglishBanner();

signals:
    /// Picture1 (the Thai banner) was clicked.
    void clicked();

private:
    /// Banner picture `index` + 1 of a set, decoded on first use: 28
    /// pictures decoded up front took a good part of the start-up.
    const QPixmap &image(bool english, int index);

    QWidget *m_strip;
    BannerPicture *m_picture1;
    BannerPicture *m_picture2;
    std::array<QPixmap, kCount> m_thai;
    std::array<QPixmap, kCount> m_english;
    QTimer *m_timer;
    qint16 m_index = 0;
};
