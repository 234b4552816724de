/*
 * Gives the whole application its colours in two layers: a palette for what Qt's style draws, then
 * a style sheet whose rules override it for the widget types they name. The palette takes its main
 * colours from the constants in theme.h, while the style sheet spells its colours out, so a change
 * to primary must be made in both.
 */
#include "app/theme.h"

#include <QApplication>
#include <QPalette>

namespace tavrin::theme {

namespace {
// A button keeps a 2px transparent border at rest, so gaining the focus changes only the border's
// colour and not the space it takes.
const char styleSheet[] = R"(
QLineEdit, QPlainTextEdit, QTextEdit {
    background: white;
    border: 1px solid #BDBDBD;
    border-radius: 8px;
    padding: 4px;
}
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus {
    border: 2px solid #455A64;
}
QPushButton {
    border-radius: 8px;
    font-size: 15px;
    border: 2px solid transparent;
    padding: 4px 12px;
    background: #455A64;
    color: white;
}
QPushButton:disabled {
    background: #B0BEC5;
}
QPushButton:focus {
    border-color: #80CBC4;
}
QToolButton:focus {
    border: 2px solid #26A69A;
    border-radius: 4px;
}
QAbstractItemView:focus {
    border: 1px solid #455A64;
}
QToolTip {
    background: rgba(0, 0, 0, 204);
    color: white;
    border: none;
    border-radius: 4px;
    font-size: 12px;
    padding: 4px;
}
QComboBox {
    background: white;
    border: 1px solid #BDBDBD;
    border-radius: 8px;
    padding: 4px;
}
QListView::item:selected {
    background: #CFD8DC;
    color: black;
    border-radius: 4px;
}
QDialog {
    background: white;
}
)";
} // namespace

void apply(QApplication& app)
{
    // Starting from the current palette keeps the roles not set below.
    QPalette palette = app.palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, onSurface);
    palette.setColor(QPalette::Base, surface);
    palette.setColor(QPalette::Text, onSurface);
    palette.setColor(QPalette::Button, surface);
    palette.setColor(QPalette::ButtonText, onSurface);
    palette.setColor(QPalette::Highlight, primary);
    palette.setColor(QPalette::HighlightedText, onPrimary);
    palette.setColor(QPalette::PlaceholderText, QColor(0x9E, 0x9E, 0x9E)); // grey 500
    palette.setColor(QPalette::ToolTipBase, QColor(0, 0, 0, 204));
    palette.setColor(QPalette::ToolTipText, Qt::white);
    app.setPalette(palette);
    app.setStyleSheet(QString::fromUtf8(styleSheet));
}

} // namespace tavrin::theme
