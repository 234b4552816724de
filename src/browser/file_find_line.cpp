/*
 * Lays out the filter box with its search button and turns the keys typed there into signals. An
 * event filter on the box picks out the keys meant for the list and leaves the rest to normal
 * editing. The widget decides nothing itself: its owner answers the signals and calls redraw with
 * the text and mode to show. m_searching remembers that mode so that a click can put the button
 * back as it was.
 */
#include "browser/file_find_line.h"

#include "app/theme.h"
#include "browser/file_list_icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

namespace tavrin {

namespace {

const QColor grey{0x9E, 0x9E, 0x9E}; // grey 500
constexpr int pageRows = 10;

} // namespace

FileFindLine::FileFindLine(QWidget* parent)
    : QWidget(parent)
    , m_box(new QLineEdit(this))
    , m_goToFileButton(new QToolButton(this))
{
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);

    m_box->setObjectName(u"fileFilterLineEdit"_qs);
    m_box->setClearButtonEnabled(true);
    // The focused frame is a pixel wider all round; a pixel less padding keeps the rows below
    // where they are when the box takes the keys.
    m_box->setStyleSheet(u"QLineEdit:focus { padding: 3px; }"_qs);
    m_box->addAction(icons::magnifier(grey), QLineEdit::LeadingPosition);
    // The filter sees each event before the box does, which is what lets eventFilter take the
    // arrow keys and Enter away from it.
    m_box->installEventFilter(this);

    m_goToFileButton->setObjectName(u"goToFileButton"_qs);
    m_goToFileButton->setIcon(icons::findFile(theme::primary));
    m_goToFileButton->setIconSize(QSize(18, 18));
    m_goToFileButton->setAutoRaise(true);
    m_goToFileButton->setCheckable(true);
    m_goToFileButton->setFocusPolicy(Qt::StrongFocus);

    line->addWidget(m_box, 1);
    line->addWidget(m_goToFileButton);

    // textEdited comes from typing and not from setText, so a redraw does not echo back as an
    // edit.
    connect(m_box, &QLineEdit::textEdited, this, &FileFindLine::textEdited);
    connect(m_goToFileButton, &QToolButton::clicked, this, [this] {
        // The workspace says whether the search is open; the click only asks.
        m_goToFileButton->setChecked(m_searching);
        Q_EMIT goToFileClicked();
    });
    redraw({}, false);
}

void FileFindLine::redraw(const QString& text, bool searching)
{
    if (m_box->text() != text)
        m_box->setText(text);
    m_searching = searching;
    m_goToFileButton->setChecked(searching);
    if (searching) {
        m_box->setPlaceholderText(u"在整个项目中查找文件…"_qs);
        m_box->setToolTip(
            u"按顺序含有所输入字符的文件，最相近的在前\n↑↓ 选择，回车勾选或取消勾选，Esc 返回当前目录"_qs);
        m_goToFileButton->setToolTip(u"返回当前目录 (Esc)"_qs);
    } else {
        m_box->setPlaceholderText(u"筛选当前目录…"_qs);
        m_box->setToolTip(u"只显示名称中含有所输入文字的条目\n↑↓ 选择，回车打开文件夹或勾选文件，Esc 清空"_qs);
        m_goToFileButton->setToolTip(u"在整个项目中查找文件 (Ctrl+P)"_qs);
    }
}

void FileFindLine::focusBox()
{
    m_box->setFocus(Qt::ShortcutFocusReason);
    m_box->selectAll();
}

bool FileFindLine::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_box)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        // Only reported, not consumed: the box still needs the event to show its cursor and frame.
        Q_EMIT boxFocusChanged(event->type() == QEvent::FocusIn);
        break;
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keys with Shift, Ctrl or Alt keep their editing meaning. The keypad flag is let through
        // because the keypad's Enter carries it.
        if (key->modifiers() & ~Qt::KeypadModifier)
            break;
        switch (key->key()) {
        case Qt::Key_Up:
            Q_EMIT stepRequested(-1);
            // Returning true ends the event here, so the box does not act on the key as well.
            return true;
        case Qt::Key_Down:
            Q_EMIT stepRequested(1);
            return true;
        case Qt::Key_PageUp:
            Q_EMIT stepRequested(-pageRows);
            return true;
        case Qt::Key_PageDown:
            Q_EMIT stepRequested(pageRows);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            Q_EMIT enterPressed();
            return true;
        case Qt::Key_Escape:
            Q_EMIT escapePressed();
            return true;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tavrin
