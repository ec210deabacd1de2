/*
 * Writes the program icon as one PNG per size in kSizes, all through Output, and then as one SVG
 * drawn straight with QSvgGenerator. The PNGs come from programIcon, so sizes below 48 get the
 * bold emblem.
 */
#include "DesktopIcons.h"

#include "Canvas.h"
#include "Emblem.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QSvgGenerator>
#include <cstdio>
#include <cstdlib>

namespace draw {

namespace {

constexpr int kSizes[] = {16, 24, 32, 48, 64, 128, 256};

void writeScalable(const QString &path)
{
    if (!QDir().mkpath(QFileInfo(path).path())) {
        std::fprintf(stderr, "cannot create the folder of %s\n", qPrintable(path));
        std::exit(1);
    }
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setTitle(QStringLiteral("Velmora"));
    svg.setDescription(QStringLiteral("Velmora: an envelope with a stamp and the five postal-code boxes"));
    svg.setSize(QSize(96, 96));
    // A 96 x 96 document whose units match the emblem grid one to one.
    svg.setViewBox(QRectF(0, 0, 96, 96));
    QPainter p;
    if (!p.begin(&svg)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
    // The emblem's grid is 96 x 94: centred in the square, as the bitmaps are.
    paintEmblem(p, QRectF(0, 1, 96, 94), EmblemDetail::Full);
    p.end();
}

} // namespace

int writeDesktopIcons(const QString &folder)
{
    Output out(folder);
    for (const int size : kSizes)
        out.save(programIcon(size), QStringLiteral("hicolor/%1x%1/apps/velmora.png").arg(size));
    writeScalable(QDir(folder).filePath(QStringLiteral("hicolor/scalable/apps/velmora.svg")));
    // The SVG does not go through Output, so it is added by hand: seven PNGs plus one makes 8.
    return int(out.files().size()) + 1;
}

} // namespace draw
