#include "app/message_bar.h"

#include <QTimer>

namespace tavrin {

namespace {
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
} // namespace

MessageBar::MessageBar(QWidget* parent)
    : QLabel(parent)
    , m_hideTimer(new QTimer(this))
{
    setObjectName(u"messageBar"_qs);
    setWordWrap(true);
    setMargin(12);
    m_hideTimer->setSingleShot(true);
    connect(m_hideTimer, &QTimer::timeout, this, &QWidget::hide);
    hide();
}

void MessageBar::showMessage(const QString& text, MessageTone tone, std::chrono::milliseconds duration)
{
    m_tone = tone;
    setText(text);
    setStyleSheet(u"QLabel { color: white; font-size: 14px; background: "_qs + backgroundOf(tone) + u"; }");
    placeAtBottom();
    show();
    raise();
    m_hideTimer->start(duration);
}

void MessageBar::placeAtBottom()
{
    if (!parentWidget())
        return;
    const int width = parentWidget()->width() - 2;
    setFixedWidth(width);
    const int height = heightForWidth(width);
    setGeometry(1, parentWidget()->height() - height - 1, width, height);
}

} // namespace tavrin
