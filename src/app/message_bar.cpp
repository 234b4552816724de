#include "app/message_bar.h"

#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

namespace tavrin {

namespace {

// More than this many at once would cover the window; the oldest then goes early.
constexpr int mostShownAtOnce = 4;

QString backgroundOf(MessageTone tone)
{
    switch (tone) {
    case MessageTone::error:
        return u"#D32F2F"_qs;
    case MessageTone::warning:
        return u"#FB8C00"_qs;
    case MessageTone::success:
        return u"#43A047"_qs;
    case MessageTone::logout:
        return u"#607D8B"_qs;
    case MessageTone::standard:
        break;
    }
    return u"#323232"_qs;
}

// A message that opens something, by the pointer or the keyboard.
class OpenableMessage : public QLabel
{
public:
    OpenableMessage(const QString& text, std::function<void()> open, QWidget* parent)
        : QLabel(text, parent)
        , m_open(std::move(open))
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setToolTip(u"点击查看"_qs);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_open();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        const int key = event->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)
            m_open();
        else
            QLabel::keyPressEvent(event);
    }

private:
    std::function<void()> m_open;
};

} // namespace

MessageBar::MessageBar(QWidget* parent)
    : QWidget(parent)
    , m_column(new QVBoxLayout(this))
    , m_pointerWatch(new QTimer(this))
{
    m_pointerWatch->setInterval(200);
    connect(m_pointerWatch, &QTimer::timeout, this, &MessageBar::dismissExpiredOnceLeft);
    setObjectName(u"messageBar"_qs);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(1);
    hide();
}

void MessageBar::showMessage(const QString& text, MessageTone tone, std::chrono::milliseconds duration,
                             std::function<void()> open)
{
    if (m_messages.size() >= mostShownAtOnce)
        dismiss(m_messages.constFirst());
    QLabel* message = open ? new OpenableMessage(text, std::move(open), this) : new QLabel(text, this);
    message->setObjectName(u"messageLabel"_qs);
    message->setWordWrap(true);
    // It takes its height from the panels while it shows: no more than one line needs.
    message->setContentsMargins(12, 7, 12, 7);
    message->setProperty("tone", int(tone));
    // An openable message is underlined, and outlined while it has the focus.
    message->setStyleSheet(
        u"QLabel { color: white; font-size: 14px; background: "_qs + backgroundOf(tone) + u"; }"
        + (message->focusPolicy() == Qt::NoFocus
               ? QString()
               : u"QLabel { text-decoration: underline; } QLabel:focus { border: 2px solid white; }"_qs));
    m_column->addWidget(message);
    message->show(); // the bar may be showing already
    m_messages.append(message);
    QTimer::singleShot(duration, message, [this, message] { expire(message); });
    show();
    // Above the full-screen editor too, which covers the whole window.
    raise();
}

bool MessageBar::pointerIsOver() const
{
    // Asked of the pointer itself: a message that went from under it sends no leave event.
    return isVisible() && rect().contains(mapFromGlobal(QCursor::pos()));
}

void MessageBar::expire(QLabel* message)
{
    if (pointerIsOver()) {
        m_expired.append(message);
        m_pointerWatch->start();
        return;
    }
    dismiss(message);
}

void MessageBar::withdraw(const QString& text)
{
    const QList<QLabel*> showing = m_messages;
    for (QLabel* message : showing) {
        if (message->text() == text && !m_expired.contains(message))
            expire(message);
    }
}

void MessageBar::dismissExpiredOnceLeft()
{
    if (pointerIsOver())
        return;
    m_pointerWatch->stop();
    const QList<QLabel*> expired = std::exchange(m_expired, {});
    for (QLabel* message : expired)
        dismiss(message);
}

void MessageBar::dismiss(QLabel* message)
{
    m_expired.removeOne(message);
    m_messages.removeOne(message);
    message->hide();
    message->deleteLater();
    if (m_messages.isEmpty())
        hide();
}

QStringList MessageBar::texts() const
{
    QStringList shown;
    for (const QLabel* message : m_messages)
        shown.append(message->text());
    return shown;
}

QString MessageBar::text() const
{
    return m_messages.isEmpty() ? QString() : m_messages.constLast()->text();
}

MessageTone MessageBar::tone() const
{
    return m_messages.isEmpty() ? MessageTone::standard : MessageTone(m_messages.constLast()->property("tone").toInt());
}

} // namespace tavrin
