#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <functional>

class QPainter;

namespace tavrin::icons {

// The small line icons of the work panels, drawn rather than shipped so that they follow
// the colour of the control they sit on and stay sharp at any device pixel ratio.
enum class Glyph {
    play,
    openInBrowser,
    settings,
    info,
    close,
    enlarge,
    shrink,
    add,
    sweep,
    removeCircle,
};

// A transparent, antialiased canvas of `side` × `side` pixels, drawn at twice the resolution
// so that it stays sharp on high-density screens, with `draw` run on it. Every drawn icon
// of the program starts here.
QPixmap drawnPixmap(int side, const std::function<void(QPainter&)>& draw);

QIcon glyph(Glyph glyph, const QColor& colour, int size = 24);

// One frame of a busy spinner: an arc turned by `degrees`.
QIcon spinnerFrame(const QColor& colour, int degrees, int size = 24);

} // namespace tavrin::icons
