#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QString>
#include <QStringList>

namespace draw {

/// Device pixels per drawn pixel of the pictures drawn now: 1, or 2 for the
/// "@2x" pictures that a screen scaled by two shows.
int &drawScale();

/// A transparent ARGB picture of the given size, in drawn pixels: it has
/// drawScale() times as many device pixels, and painting on it is scaled.
QImage blankImage(int width, int height);

/// Collects the files written, relative to the output folder, for resources.qrc.
class Output {
public:
    explicit Output(QString folder) : m_folder(std::move(folder)) {}

    /// Writes `image` as PNG under `relativePath` (sub-folders are made).
    /// Exits the program with a message when the file cannot be written.
    void save(const QImage &image, const QString &relativePath);

    const QString &folder() const { return m_folder; }
    const QStringList &files() const { return m_files; }

private:
    QString m_folder;
    QStringList m_files;
};

/// Path of a five-pointed star around (cx, cy).
QPainterPath starPath(qreal cx, qreal cy, qreal outer, qreal inner);

/// The national colours, used as the program's accent.
namespace thai {
inline const QColor red{0xA5, 0x19, 0x31};
inline const QColor white{0xF4, 0xF5, 0xF8};
inline const QColor blue{0x2D, 0x2A, 0x4A};
} // namespace thai

} // namespace draw
