// Every picture the windows ask for is compiled in and has the size its place
// on screen expects; a file missing from resources.qrc fails here.

#include "resources/Resources.h"

#include <QImage>
#include <QSet>
#include <QtTest>

namespace {

QImage imageOf(const QIcon &icon, const QSize &size)
{
    return icon.pixmap(size).toImage();
}

/// True when no two images have the same pixels (a copy, or two names for one file).
bool allDifferent(const QList<QImage> &images)
{
    for (qsizetype i = 0; i < images.size(); ++i)
        for (qsizetype j = i + 1; j < images.size(); ++j)
            if (images[i] == images[j])
                return false;
    return true;
}

} // namespace

class TestResources : public QObject {
    Q_OBJECT

private slots:
    void bannerPicture_data();
    void bannerPicture();
    void bannerPicturesAreAllDifferent();
    void toolbarIcon_data();
    void toolbarIcon();
    void toolbarIconsAreAllDifferent();
    void treeImage_data();
    void treeImage();
    void outOfRangeGivesNull();
    void programPictures();
    void bannerCursorPointsWithTheFingertip();
};

void TestResources::bannerPicture_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<int>("index");
    for (const bool english : {true, false})
        for (int i = 0; i < kBannerPictureCount; ++i)
            QTest::addRow("%s %d", english ? "English" : "Thai", i) << english << i;
}

void TestResources::bannerPicture()
{
    QFETCH(bool, english);
    QFETCH(int, index);
    const QPixmap picture = ::bannerPicture(english, index);
    QVERIFY(!picture.isNull());
    QCOMPARE(picture.size(), QSize(629, 88));
}

void TestResources::bannerPicturesAreAllDifferent()
{
    QList<QImage> images;
    for (const bool english : {true, false})
        for (int i = 0; i < kBannerPictureCount; ++i)
            images << ::bannerPicture(english, i).toImage();
    QVERIFY(allDifferent(images));
}

void TestResources::toolbarIcon_data()
{
    QTest::addColumn<int>("number");
    for (int n = 1; n <= 22; ++n)
        QTest::addRow("%d", n) << n;
}

void TestResources::toolbarIcon()
{
    QFETCH(int, number);
    const QIcon icon = ::toolbarIcon(number);
    QVERIFY(!icon.isNull());
    QVERIFY(icon.availableSizes().contains(QSize(24, 22)));
    QCOMPARE(imageOf(icon, QSize(24, 22)).size(), QSize(24, 22));
}

void TestResources::toolbarIconsAreAllDifferent()
{
    QList<QImage> images;
    for (int n = 1; n <= 22; ++n)
        images << imageOf(::toolbarIcon(n), QSize(24, 22));
    QVERIFY(allDifferent(images));
}

void TestResources::treeImage_data()
{
    QTest::addColumn<QString>("key");
    for (const char *key : {"closed", "cylinder", "leaf", "open", "smlBook"})
        QTest::addRow("%s", key) << QString::fromLatin1(key);
}

void TestResources::treeImage()
{
    QFETCH(QString, key);
    QVERIFY(treeImageKeys().contains(key));
    const QPixmap image = ::treeImage(key);
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), QSize(13, 13));
    // "closed" and "open" stand for the two states of one node: they must differ.
    if (key == "open")
        QVERIFY(image.toImage() != ::treeImage("closed").toImage());
}

void TestResources::outOfRangeGivesNull()
{
    QVERIFY(::bannerPicture(true, -1).isNull());
    QVERIFY(::bannerPicture(false, kBannerPictureCount).isNull());
    QVERIFY(::toolbarIcon(0).isNull());
    QVERIFY(::toolbarIcon(23).isNull());
    QVERIFY(::treeImage("Closed").isNull()); // keys are case-sensitive
    QVERIFY(::treeImage("").isNull());
}

void TestResources::programPictures()
{
    QCOMPARE(::programPicture().size(), QSize(96, 94));

    const QIcon icon = ::programIcon();
    const QList<QSize> sizes = icon.availableSizes();
    QVERIFY2(sizes.contains(QSize(32, 32)) && sizes.contains(QSize(64, 64)),
             qPrintable(QString("sizes: %1").arg(sizes.size())));
    QCOMPARE(imageOf(icon, QSize(32, 32)).size(), QSize(32, 32));
    QCOMPARE(imageOf(icon, QSize(64, 64)).size(), QSize(64, 64));
    QVERIFY(!imageOf(icon, QSize(64, 64)).isNull());
}

void TestResources::bannerCursorPointsWithTheFingertip()
{
    const QCursor cursor = ::bannerCursor();
    QCOMPARE(cursor.shape(), Qt::BitmapCursor);
    const QImage hand = cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(hand.size(), QSize(32, 32));

    // The hot spot is on the finger (solid) and nothing of the hand is above it.
    const QPoint hot = cursor.hotSpot();
    QVERIFY(hand.rect().contains(hot));
    QVERIFY2(qAlpha(hand.pixel(hot)) >= 128, "the hot spot is not on the hand");
    for (int y = 0; y < hot.y(); ++y)
        for (int x = 0; x < hand.width(); ++x)
            QVERIFY2(qAlpha(hand.pixel(x, y)) < 32, qPrintable(QString("hand above the hot spot at %1,%2").arg(x).arg(y)));
    // ... and it is the middle of the fingertip, not its edge.
    int left = hot.x(), right = hot.x();
    while (left > 0 && qAlpha(hand.pixel(left - 1, hot.y())) >= 128)
        --left;
    while (right < hand.width() - 1 && qAlpha(hand.pixel(right + 1, hot.y())) >= 128)
        ++right;
    QVERIFY2(qAbs((left + right) / 2.0 - hot.x()) <= 1.0,
             qPrintable(QString("fingertip spans %1..%2").arg(left).arg(right)));
}

QTEST_MAIN(TestResources)
#include "tst_resources.moc"
