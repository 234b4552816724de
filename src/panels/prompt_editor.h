#pragma once

#include <Qsci/qsciscintilla.h>
#include <optional>

namespace tavrin {

class PromptDisplayDocument;

// The prompt viewer's text area: a Scintilla editor kept in step with the workspace's prompt
// document. It shows the document's text as given (line ends included) in a monospace font
// with a line height of 1.4, and reports every user edit back to the document as it happens.
// Scintilla works in byte positions of the UTF-8 text, the same positions the document keeps.
class PromptEditor : public QsciScintilla
{
    Q_OBJECT
public:
    // `document` must outlive the editor.
    explicit PromptEditor(PromptDisplayDocument& document, QWidget* parent = nullptr);

    // The bytes from `from` up to `to`, as the editor holds them.
    QByteArray textBytes(qsizetype from, qsizetype to) const;

    // Shown while the text is empty.
    const QString& hint() const { return m_hint; }
    void setHint(const QString& hint);
    // A dimmed background while the text cannot be edited; the error colour for a status text.
    void setLook(bool dimmed, bool status);

    // A cut view with all of it selected copies the whole text, as the copy button does,
    // through wholeTextCopyRequested(); anything else copies what is selected.
    void copy() override;

Q_SIGNALS:
    void wholeTextCopyRequested();

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showDocument();
    void noteChange(int position, int modification, int length);
    // Hands the changes made since the last call to the document, as one replaced span.
    void passEditsOn();
    void applyLineHeight();
    // Enter inserts the line end the text already uses.
    void followLineEnds(const QByteArray& bytes);

    // The span of the text that the changes since the last passEditsOn() touched: from
    // `from` to `keptAtEnd` bytes before the end, which stay as they were.
    struct ChangedSpan
    {
        qsizetype from = 0;
        qsizetype keptAtEnd = 0;
        qsizetype length = 0; // the editor's length as of the last change
    };

    PromptDisplayDocument& m_document;
    QString m_hint;
    std::optional<ChangedSpan> m_changed;
};

} // namespace tavrin
