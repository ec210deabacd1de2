#pragma once

#include <QString>

/// The frame's placement as kept in the settings "MainLeft", "MainTop",
/// "MainWidth" and "MainHeight", in twips.
struct Placement {
    float left = 1000;
    float top = 1000;
    float width = 6500;
    float height = 6500;

    /// The stored placement; a value that is absent, not a number, negative or
    /// absurd (beyond 100 inches, or a size under half an inch) takes its default.
    static Placement read();
    /// Stores each value as the text of its single-precision number.
    void write() const;

    /// `text` as a placement value, or `fallback` when it is not a usable one.
    static float parse(const QString &text, float fallback, float minimum);
};
