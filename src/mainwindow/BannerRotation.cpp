/*
 * Builds a fixed-height strip with two BannerPicture widgets, one per language set, only one
 * visible at a time, and cycles them on a timer. Each tick reads the global language: exactly "E"
 * advances and shows the second area, anything else the first. Both sets share m_index, so a
 * language switch carries on from the same position. Pictures are loaded on first use into one
 * cache per language, and only the first area's click is passed on.
 */
#include "mainwindow/BannerRotation.h"

#include "mainwindow/BannerPicture.h"
#include "platform/ProgramState.h"
#include "resources/Resources.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QWidget>

BannerRotation::BannerRotation(QWidget *owner)
    : QObject(owner), m_strip(new QWidget(owner)), m_picture1(new BannerPicture(m_strip)),
      m_picture2(new BannerPicture(m_strip)), m_timer(new QTimer(this))
{
    m_strip->setObjectName(QStringLiteral("bannerStrip"));
    auto *layout = new QHBoxLayout(m_strip);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_picture1->setObjectName(QStringLiteral("Picture1"));
    m_picture2->setObjectName(QStringLiteral("Picture2"));
    for (BannerPicture *picture : {m_picture1, m_picture2}) {
        picture->setCursor(bannerCursor());
        picture->setAccessibleName(QStringLiteral("Banner"));
        layout->addWidget(picture);
    }
    // The start pictures are loaded directly as number 0; the cache holds numbers 1 and up.
    m_picture1->setPixmap(bannerPicture(false, 0));
    m_picture2->setPixmap(bannerPicture(true, 0));
    m_picture2->hide();
    connect(m_picture1, &BannerPicture::clicked, this, &BannerRotation::clicked);

    // The strip is as high as its pictures, which keep their size.
    m_strip->setFixedHeight(m_picture1->sizeHint().height());
    m_strip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_timer->setObjectName(QStringLiteral("Timer1"));
    connect(m_timer, &QTimer::timeout, this, &BannerRotation::Timer1_Timer);
}

void BannerRotation::start()
{
    // After start, the first tick moves to index 2, which image() loads as picture 3 of its set.
    m_index = 1;
    m_timer->start(kIntervalMs);
}

void BannerRotation::stop()
{
    m_timer->stop();
}

void BannerRotation::Timer1_Timer()
{
    if (gcLanguage == QLatin1String("E"))
        NextEnglishBanner();
    else
        NextOtherBanner();
}

void BannerRotation::NextOtherBanner()
{
    m_index = static_cast<qint16>(m_index + 1);
    // The index wraps from 13 to 0, so slots 0 to 13 cycle through pictures 1 to 14.
    if (m_index == kCount)
        m_index = 0;
    m_picture2->hide();
    m_picture1->show();
    m_picture1->setPixmap(image(false, m_index));
}

void BannerRotation::NextEnglishBanner()
{
    m_index = static_cast<qint16>(m_index + 1);
    if (m_index == kCount)
        m_index = 0;
    m_picture1->hide();
    m_picture2->show();
    m_picture2->setPixmap(image(true, m_index));
}

const QPixmap &BannerRotation::image(bool english, int index)
{
    // Slot index holds picture index + 1; a null slot has not been loaded yet and is filled here.
    QPixmap &picture = (english ? m_english : m_thai)[size_t(index)];
    if (picture.isNull())
        picture = bannerPicture(english, index + 1);
    return picture;
}
