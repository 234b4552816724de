#pragma once

#include "workspace/platform_services.h"

#include <QWidget>
#include <functional>

class QLabel;
class QVBoxLayout;

namespace tavrin {

// The transient messages at the bottom of the main window. Each stays for its own duration:
// a new message goes below the ones still showing instead of replacing them, so a quick
// confirmation never hides the message before it.
class MessageBar : public QWidget
{
    Q_OBJECT
public:
    explicit MessageBar(QWidget* parent);

    // With `open`, the message can be opened: a click on it, or Enter or Space once it has
    // the focus (Tab reaches it), runs `open`.
    void showMessage(const QString& text, MessageTone tone, std::chrono::milliseconds duration,
                     std::function<void()> open = {});
    // The messages showing, oldest first.
    QStringList texts() const;
    // The newest message showing, and its colour.
    QString text() const;
    MessageTone tone() const;
    // Keeps the bar at the bottom of its parent.
    void placeAtBottom();

private:
    void dismiss(QLabel* message);

    QVBoxLayout* m_column;
    QList<QLabel*> m_messages;
};

} // namespace tavrin
