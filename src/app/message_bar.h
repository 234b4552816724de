#pragma once

#include "workspace/platform_services.h"

#include <QWidget>
#include <functional>

class QLabel;
class QTimer;
class QVBoxLayout;

namespace tavrin {

// The transient messages at the bottom of the main window, in its layout below the panels, so
// that they take room from the panels rather than cover a field. Each stays for its own duration:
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
    // Each message showing with this text goes as if its time were up.
    void withdraw(const QString& text);
    // The messages showing, oldest first.
    QStringList texts() const;
    // The newest message showing, and its colour.
    QString text() const;
    MessageTone tone() const;

private:
    void dismiss(QLabel* message);
    // A message whose time is up goes, unless the pointer is over the bar: then it waits
    // for the pointer to leave, so that nothing moves under it.
    void expire(QLabel* message);
    bool pointerIsOver() const;
    void dismissExpiredOnceLeft();

    QVBoxLayout* m_column;
    QList<QLabel*> m_messages;
    QList<QLabel*> m_expired; // waiting for the pointer to leave
    QTimer* m_pointerWatch;
};

} // namespace tavrin
