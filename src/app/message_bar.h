#pragma once

#include "workspace/platform_services.h"

#include <QLabel>

class QTimer;

namespace tavrin {

// The transient message at the bottom of the main window; a new one replaces the last.
class MessageBar : public QLabel
{
    Q_OBJECT
public:
    explicit MessageBar(QWidget* parent);

    void showMessage(const QString& text, MessageTone tone, std::chrono::milliseconds duration);
    MessageTone tone() const { return m_tone; }
    // Keeps the bar at the bottom of its parent.
    void placeAtBottom();

private:
    QTimer* m_hideTimer;
    MessageTone m_tone = MessageTone::standard;
};

} // namespace tavrin
