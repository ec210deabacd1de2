#pragma once

#include <QList>
#include <QRect>
#include <QString>

/// The frame's placement as kept in the settings "MainLeft", "MainTop",
/// "MainWidth" and "MainHeight", in twips, and "MainMaximized". The four
/// numbers are always the normal (not maximized) placement.
struct Placement {
    float left = 1000;
    float top = 1000;
    float width = 6500;
    float height = 6500;
    /// All four numbers came from the settings: the frame goes where they say.
    /// Otherwise the frame is sized to its contents and centred (first start).
    bool stored = false;
    bool maximized = false;

    /// The stored placement; a value that is absent, not a number or absurd
    /// (beyond 100 inches, or a size under half an inch) takes its default and
    /// makes the placement not stored. Positions may be negative: a screen
    /// left of or above the primary one has them.
    static Placement read();
    /// Stores each value as the text of its single-precision number, and the
    /// maximized state.
    void write() const;

    /// `text` as a placement value, or `fallback` when it is not a usable one.
    static float parse(const QString &text, float fallback, float minimum, bool *ok = nullptr);

    /// `frame` (a frame's outer rectangle) moved onto the screen nearest to it
    /// when too little of it lies on any of `screens` (available areas) to be
    /// grabbed: its title bar must be reachable. Shrunk to that screen when
    /// larger. A frame that is reachable is left exactly where it is.
    static QRect ontoScreens(const QRect &frame, const QList<QRect> &screens);
};
