// velmora-drawresources: draws every picture of the program and writes them,
// with the resource list resources.qrc, into src/resources (or the first folder
// given), and the desktop's icons into packaging/icons (or the second folder).

#include "Banner.h"
#include "BannerTips.h"
#include "Canvas.h"
#include "DesktopIcons.h"
#include "Emblem.h"
#include "HandCursor.h"
#include "ToolbarIcons.h"
#include "TreeImages.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QSaveFile>
#include <QTextStream>
#include <cstdio>

namespace {

// Exits with status 1 before any picture is drawn, so a missing family never leaves a partial set;
// the message names the Debian packages that carry the fonts.
void requireFaces()
{
    const QStringList families = QFontDatabase::families();
    for (const char *family : {"Loma", "Sawasdee", "DejaVu Sans"}) {
        if (!families.contains(QString::fromLatin1(family))) {
            std::fprintf(stderr, "font \"%s\" is missing (Debian: fonts-thai-tlwg, fonts-dejavu-core)\n", family);
            std::exit(1);
        }
    }
}

// Lists every path that `out` has saved so far under the prefix /velmora, so it must run after the
// last save. QSaveFile replaces the file only on a successful commit, so a failed write leaves the
// previous list in place.
void writeQrc(const draw::Output &out)
{
    QSaveFile file(QDir(out.folder()).filePath("resources.qrc"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
    QTextStream s(&file);
    s << "<!DOCTYPE RCC>\n"
      << "<!-- Written by velmora-drawresources; draw again instead of editing. -->\n"
      << "<RCC version=\"1.0\">\n"
      << "    <qresource prefix=\"/velmora\">\n";
    for (const QString &path : out.files())
        s << "        <file>" << path << "</file>\n";
    s << "    </qresource>\n"
      << "</RCC>\n";
    // Moves QTextStream's buffered text into the QSaveFile; without this, the tail of the list
    // would still be buffered when commit closes the file.
    s.flush();
    if (!file.commit()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Uses Qt's offscreen platform so the tool runs without a display, unless the caller has
    // already chosen a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // QFontDatabase only works once the QGuiApplication exists.
    requireFaces();

    const QStringList args = app.arguments();
    // A first argument, when given, replaces the built-in resource folder.
    draw::Output out(args.size() > 1 ? args.at(1) : QStringLiteral(VELMORA_RESOURCE_DIR));

    // Each picture twice: as drawn, and with twice the pixels for a screen
    // that scales by two ("@2x", which Qt picks there).
    for (const int scale : {1, 2}) {
        // Set before each pass, so the same pictures are drawn again at the other scale; it is set
        // back to 1 after the loop.
        draw::drawScale() = scale;
        const QString suffix = scale == 1 ? QString(".png") : QString("@2x.png");
        for (const bool english : {true, false})
            for (int i = 0; i < draw::kBannerCount; ++i)
                out.save(draw::bannerPicture(english, i),
                         QString("banner/%1_%2").arg(english ? "en" : "th").arg(i, 2, 10, QChar('0')) + suffix);

        for (int n = 1; n <= draw::kToolbarIconCount; ++n)
            out.save(draw::toolbarIcon(n), QString("toolbar/%1").arg(n, 2, 10, QChar('0')) + suffix);

        for (const QString &key : draw::treeImageKeys())
            out.save(draw::treeImage(key), QString("tree/%1").arg(key) + suffix);

        out.save(draw::programPicture(), "program/picture" + suffix);
    }
    // The program icons and the hand cursor are drawn once at scale 1, at fixed sizes, and get no
    // @2x copy.
    draw::drawScale() = 1;
    out.save(draw::programIcon(32), "program/icon32.png");
    out.save(draw::programIcon(64), "program/icon64.png");
    out.save(draw::handCursor(), "program/hand.png");

    // Runs after every save so the list covers all pictures; the desktop icons go to their own
    // folder and are not listed.
    writeQrc(out);
    std::printf("%lld pictures written to %s\n", static_cast<long long>(out.files().size()),
                qPrintable(QDir(out.folder()).absolutePath()));

    // A second argument, when given, replaces the built-in icon folder.
    const QString icons = args.size() > 2 ? args.at(2) : QStringLiteral(VELMORA_ICON_DIR);
    const int iconCount = draw::writeDesktopIcons(icons);
    std::printf("%d icons written to %s\n", iconCount, qPrintable(QDir(icons).absolutePath()));
    return 0;
}
