#pragma once

#include <QColor>
#include <QIcon>

namespace tavrin::icons {

// The file list's small glyphs, drawn in code so they take the theme's colours and stay
// sharp at any device pixel ratio.
QIcon openFolder(const QColor& colour);
QIcon folder(const QColor& colour);
QIcon document(const QColor& colour);
// The back arrow: `enabled` when the button can be used, `disabled` otherwise.
QIcon upArrow(const QColor& enabled, const QColor& disabled);
QIcon deselect(const QColor& colour);
// Reading the folder again: a circling arrow.
QIcon refresh(const QColor& colour);
QIcon cross(const QColor& colour);
// The filter box's mark, and the go-to-file button: a page under a magnifier.
QIcon magnifier(const QColor& colour);
QIcon findFile(const QColor& colour);

} // namespace tavrin::icons
