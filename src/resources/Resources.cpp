#include "resources/Resources.h"

#include <QGuiApplication>
#include <QPoint>

// The pictures sit in a static library, whose resource initialiser the linker
// drops unless something calls it. Q_INIT_RESOURCE has to be used outside any
// namespace.
static QString resourcePath(const QString &relative)
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    Q_UNUSED(registered);
    return QStringLiteral(":/velmora/") + relative;
}

namespace {

// The fingertip in hand.png; the drawing tool puts it there.
constexpr QPoint kHandHotSpot(10, 1);

// The picture at `relative`, or its "@2x" twin on a screen that scales by
// more than one: drawn with twice the pixels, it stays sharp there.
QPixmap picture(const QString &relative)
{
    if (qApp && qApp->devicePixelRatio() > 1.0) {
        QString twice = relative;
        twice.insert(twice.lastIndexOf(QLatin1Char('.')), QStringLiteral("@2x"));
        QPixmap sharp(resourcePath(twice));
        if (!sharp.isNull()) {
            sharp.setDevicePixelRatio(2.0);
            return sharp;
        }
    }
    return QPixmap(resourcePath(relative));
}

QString twoDigits(int number)
{
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

} // namespace

QPixmap bannerPicture(bool english, int index)
{
    if (index < 0 || index >= kBannerPictureCount)
        return {};
    const QString set = english ? QStringLiteral("en") : QStringLiteral("th");
    return picture(QStringLiteral("banner/%1_%2.png").arg(set, twoDigits(index)));
}

QIcon toolbarIcon(int number)
{
    if (number < 1 || number > 22)
        return {};
    return QIcon(resourcePath(QStringLiteral("toolbar/%1.png").arg(twoDigits(number))));
}

QStringList treeImageKeys()
{
    return {QStringLiteral("closed"), QStringLiteral("cylinder"), QStringLiteral("leaf"),
            QStringLiteral("open"), QStringLiteral("smlBook")};
}

QPixmap treeImage(const QString &key)
{
    if (!treeImageKeys().contains(key))
        return {};
    return picture(QStringLiteral("tree/%1.png").arg(key));
}

QPixmap programPicture()
{
    return picture(QStringLiteral("program/picture.png"));
}

QIcon programIcon()
{
    QIcon icon;
    icon.addFile(resourcePath(QStringLiteral("program/icon32.png")), QSize(32, 32));
    icon.addFile(resourcePath(QStringLiteral("program/icon64.png")), QSize(64, 64));
    return icon;
}

QCursor bannerCursor()
{
    return QCursor(QPixmap(resourcePath(QStringLiteral("program/hand.png"))), kHandHotSpot.x(),
                   kHandHotSpot.y());
}

QString qtThaiTranslation()
{
    return QStringLiteral(":/translations/qt_th.qm");
}
