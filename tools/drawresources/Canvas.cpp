/*
 * Sets up the shared drawing state that every picture uses: a process-wide scale, transparent
 * canvases sized by it, a PNG writer that records what it wrote, and a star shape.
 */
#include "Canvas.h"

#include <QDir>
#include <QFileInfo>
#include <QtMath>
#include <cstdio>
#include <cstdlib>

namespace draw {

int &drawScale()
{
    // A function-local static, so callers change the scale through the returned reference.
    static int scale = 1;
    return scale;
}

QImage blankImage(int width, int height)
{
    const int scale = drawScale();
    QImage image(width * scale, height * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    return image;
}

void Output::save(const QImage &image, const QString &relativePath)
{
    const QString path = QDir(m_folder).filePath(relativePath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Converted from premultiplied to straight alpha before saving. A path is recorded only once
    // its file has been written.
    if (!image.convertToFormat(QImage::Format_ARGB32).save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
    m_files << relativePath;
}

QPainterPath starPath(qreal cx, qreal cy, qreal outer, qreal inner)
{
    QPainterPath path;
    // Ten corners alternate between outer and inner radius 36° apart. Corner 0 lies at -90°,
    // straight up on a y-down screen, at (cx, cy - outer).
    for (int i = 0; i < 10; ++i) {
        const qreal radius = (i % 2 == 0) ? outer : inner;
        const qreal angle = qDegreesToRadians(-90.0 + i * 36.0);
        const QPointF point(cx + radius * qCos(angle), cy + radius * qSin(angle));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    return path;
}

} // namespace draw
