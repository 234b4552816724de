#pragma once

#include <QColor>

class QApplication;

namespace tavrin::theme {

// The light scheme, seeded from blue-grey, with the roles the program relies on.
inline const QColor primary{0x45, 0x5A, 0x64}; // blue-grey 700
inline const QColor onPrimary{Qt::white};
inline const QColor secondary{0x26, 0xA6, 0x9A}; // teal 400
inline const QColor surface{Qt::white};
inline const QColor background{0xF5, 0xF5, 0xF5}; // grey 100
inline const QColor onSurface{0, 0, 0, 222}; // black at 87 %
inline const QColor error{0xD3, 0x2F, 0x2F}; // red 700
inline const QColor divider{0xE0, 0xE0, 0xE0}; // grey 300

void apply(QApplication& app);

} // namespace tavrin::theme
