#pragma once

#include <QAbstractButton>
#include <QColor>
#include <optional>

namespace tavrin {

// The colours of one kind of title-bar window button.
struct WindowButtonColors
{
    QColor icon;
    QColor hoverBackground;
    QColor pressedBackground;
    std::optional<QColor> pressedIcon; // none: the icon keeps its colour
    QColor restBackground;
};

inline const WindowButtonColors buttonColors{Qt::white, QColor(0xF6, 0xA0, 0x0C), QColor(0x80, 0x53, 0x06),
                                             QColor(0xFF, 0xD5, 0x00), Qt::transparent};
inline const WindowButtonColors closeButtonColors{Qt::white, QColor(0xD3, 0x2F, 0x2F), QColor(0xB7, 0x1C, 0x1C),
                                                  std::nullopt, Qt::transparent};

// A minimise, maximise/restore or close button drawn in the title bar's own style.
class WindowButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Kind { minimize, maximize, restore, close };

    WindowButton(Kind kind, const WindowButtonColors& colors, QWidget* parent = nullptr);

    void setKind(Kind kind);
    Kind kind() const { return m_kind; }
    QSize sizeHint() const override { return {46, 32}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Kind m_kind;
    WindowButtonColors m_colors;
    bool m_hovered = false;
};

} // namespace tavrin
