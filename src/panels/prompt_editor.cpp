#include "panels/prompt_editor.h"

#include "app/theme.h"
#include "panels/cjk_line_breaks.h"
#include "panels/prompt_editor_accessible.h"
#include "workspace/prompt_display_document.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <utility>

namespace tavrin {

namespace {

using Sci = QsciScintillaBase;

const QColor dimmedPaper{0xEE, 0xEE, 0xEE};
const QColor ink{0x21, 0x21, 0x21}; // the theme's text colour laid over white: Scintilla draws opaque

// Only the notices sent before a change, which say where and how much. The ones sent after
// it would also bring the text, but this Scintilla build then counts the characters from the
// start of the text up to the change, a cost that grows with the position (some 70 ms at the
// end of 20 MB); the inserted bytes are read back from the editor instead.
constexpr long noticedChanges = Sci::SC_MOD_BEFOREINSERT | Sci::SC_MOD_BEFOREDELETE;

// Longer texts are shown without wrapping. Scintilla wraps the lines off screen while the
// window is idle, but a jump past them (Ctrl+End, the scroll bar dragged down) wraps them all
// at once, at some 3 MB a second: 6.6 s for 20 MB. Up to this size that stays under 100 ms.
constexpr qsizetype wrapLimit = 256 * 1024;

} // namespace

PromptEditor::PromptEditor(PromptDisplayDocument& document, QWidget* parent)
    : QsciScintilla(parent)
    , m_document(document)
{
    keepPromptEditorAccessibleLean();
    setUtf8(true);
    setMarginWidth(0, 0);
    setMarginWidth(1, 0);
    setMarginWidth(2, 0);
    // The prompt holds code and a folder tree drawn with spaces: it must line up.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(10); // in points: Scintilla takes no pixel size, and draws tiny with one
    setFont(font);
    // The styles that let Chinese text wrap between characters look like the text's own.
    SendScintilla(Sci::SCI_STYLECLEARALL);
    applyLineHeight();
    // Lines laid out for the page on screen stay cached: scrolling back does not lay them out again.
    SendScintilla(Sci::SCI_SETLAYOUTCACHE, static_cast<long>(Sci::SC_CACHE_PAGE));
    SendScintilla(Sci::SCI_SETMODEVENTMASK, noticedChanges);
    setLook(false, false);

    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int modification, const char*, int length, int, int, int, int, int, int) {
                noteChange(position, modification, length);
            });
    connect(&document, &PromptDisplayDocument::replaced, this, &PromptEditor::showDocument);
    showDocument();
}

void PromptEditor::applyLineHeight()
{
    // Scintilla's line height is the font's own plus extra space above and below.
    setExtraAscent(0);
    setExtraDescent(0);
    const int natural = static_cast<int>(SendScintilla(Sci::SCI_TEXTHEIGHT, 0L));
    const int wanted = qRound(1.4 * QFontInfo(font()).pixelSize());
    const int extra = qMax(0, wanted - natural);
    setExtraAscent(extra / 2);
    setExtraDescent(extra - extra / 2);
}

void PromptEditor::showDocument()
{
    m_changed.reset(); // what was typed into the text now replaced
    const QByteArray& bytes = m_document.shownBytes();
    const bool readOnly = isReadOnly();
    // Without wrapping the text goes in at once; with it on, Scintilla would wrap every line
    // before returning. Switched on afterwards, it wraps the lines on screen first and the
    // rest a little at a time while the window is idle.
    setWrapMode(WrapNone);
    SendScintilla(Sci::SCI_SETMODEVENTMASK, 0L); // not an edit
    SendScintilla(Sci::SCI_SETREADONLY, 0L);
    SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 0L);
    SendScintilla(Sci::SCI_CLEARALL);
    // The length is given: a prompt may hold a NUL character, where SCI_SETTEXT would stop.
    SendScintilla(Sci::SCI_APPENDTEXT, static_cast<unsigned long>(bytes.size()), bytes.constData());
    SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 1L);
    SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
    SendScintilla(Sci::SCI_SETSAVEPOINT);
    SendScintilla(Sci::SCI_SETREADONLY, static_cast<long>(readOnly));
    SendScintilla(Sci::SCI_SETMODEVENTMASK, noticedChanges);
    followLineEnds(bytes);
    const bool wrapped = bytes.size() <= wrapLimit;
    if (wrapped)
        styleCjkBreaks(*this, 0, bytes.size());
    setWrapMode(wrapped ? WrapWord : WrapNone);
    SendScintilla(Sci::SCI_SETHSCROLLBAR, static_cast<long>(!wrapped));
    SendScintilla(Sci::SCI_GOTOPOS, 0L);
}

void PromptEditor::followLineEnds(const QByteArray& bytes)
{
    // The first line end tells; a text without one takes the line feed prompts are written with.
    const qsizetype end = bytes.indexOf('\n');
    const qsizetype cr = bytes.indexOf('\r');
    long mode = Sci::SC_EOL_LF;
    if (cr >= 0 && (end < 0 || cr < end))
        mode = cr + 1 == end ? Sci::SC_EOL_CRLF : Sci::SC_EOL_CR;
    SendScintilla(Sci::SCI_SETEOLMODE, mode);
}

void PromptEditor::copy()
{
    const long selectionStart = SendScintilla(Sci::SCI_GETSELECTIONSTART);
    const long selectionEnd = SendScintilla(Sci::SCI_GETSELECTIONEND);
    if (m_document.isCut() && selectionStart == 0 && selectionEnd == SendScintilla(Sci::SCI_GETLENGTH)) {
        Q_EMIT wholeTextCopyRequested();
        return;
    }
    QsciScintilla::copy();
}

void PromptEditor::keyPressEvent(QKeyEvent* event)
{
    // Scintilla copies on its own keys without asking copy().
    if (event == QKeySequence::Copy) {
        copy();
        event->accept();
        return;
    }
    QsciScintilla::keyPressEvent(event);
}

void PromptEditor::noteChange(int position, int modification, int length)
{
    if (!m_changed) {
        const qsizetype all = m_document.bytes().size();
        m_changed = ChangedSpan{position, all, all};
        // Every edit comes from an event this editor handles, and is passed on at its end;
        // this catches any that does not.
        QMetaObject::invokeMethod(this, &PromptEditor::passEditsOn, Qt::QueuedConnection);
    }
    ChangedSpan& span = *m_changed;
    span.from = qMin<qsizetype>(span.from, position);
    if (modification & Sci::SC_MOD_BEFOREINSERT) {
        span.keptAtEnd = qMin(span.keptAtEnd, span.length - position);
        span.length += length;
    } else if (modification & Sci::SC_MOD_BEFOREDELETE) {
        span.keptAtEnd = qMin(span.keptAtEnd, span.length - position - length);
        span.length -= length;
    }
}

void PromptEditor::passEditsOn()
{
    if (!m_changed)
        return;
    const ChangedSpan span = *std::exchange(m_changed, std::nullopt);
    const qsizetype removed = m_document.bytes().size() - span.keptAtEnd - span.from;
    const QByteArray inserted = textBytes(span.from, span.length - span.keptAtEnd);
    m_document.replaceBytes(span.from, removed, inserted);
    if (wrapMode() != WrapNone)
        styleCjkBreaks(*this, span.from, span.from + inserted.size());
}

QByteArray PromptEditor::textBytes(qsizetype from, qsizetype to) const
{
    // QsciScintilla::bytes() adds the terminating NUL of Scintilla's text range.
    return bytes(static_cast<int>(from), static_cast<int>(to)).first(to - from);
}

bool PromptEditor::event(QEvent* event)
{
    const bool handled = QsciScintilla::event(event);
    passEditsOn();
    return handled;
}

bool PromptEditor::viewportEvent(QEvent* event)
{
    const bool handled = QsciScintilla::viewportEvent(event);
    passEditsOn();
    return handled;
}

void PromptEditor::setHint(const QString& hint)
{
    if (hint == m_hint)
        return;
    m_hint = hint;
    // The editor itself repaints only for its own changes; the hint is drawn over it.
    if (length() == 0)
        viewport()->update();
}

void PromptEditor::setLook(bool dimmed, bool status)
{
    const QColor paper = dimmed ? dimmedPaper : theme::surface;
    const QColor& text = status ? theme::error : ink;
    if (this->paper() == paper && color() == text)
        return;
    setPaper(paper);
    setColor(text);
    // Without a lexer all text is in style 0, which took the default's colours when it was made;
    // Chinese text is in the two styles that let it wrap, which look the same.
    for (unsigned long style = 0; style <= lastBreakStyle; ++style) {
        SendScintilla(Sci::SCI_STYLESETBACK, style, paper);
        SendScintilla(Sci::SCI_STYLESETFORE, style, text);
    }
}

void PromptEditor::paintEvent(QPaintEvent* event)
{
    QsciScintilla::paintEvent(event);
    if (m_hint.isEmpty() || length() != 0)
        return;
    QPainter painter(viewport());
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    const int margin = static_cast<int>(SendScintilla(Sci::SCI_GETMARGINLEFT)) + 1;
    painter.drawText(viewport()->rect().adjusted(margin, 0, -margin, 0),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_hint);
}

} // namespace tavrin
