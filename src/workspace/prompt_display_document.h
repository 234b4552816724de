#pragma once

#include "common/file_change_stamp.h"
#include "history/prompt_text.h"

#include <QObject>
#include <QString>
#include <optional>

namespace tavrin {

// The prompt viewer's text, kept by the workspace so that every operation on it runs without
// a widget. It holds a prompt file's content byte for byte (its own line ends included), a
// status text, or nothing; the view shows it and reports the user's edits back in byte
// positions of the UTF-8 text, the positions its editor works in.
class PromptDisplayDocument : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // What the document holds, as a value: a cancelled folder pick puts it back.
    struct Content
    {
        PromptText text;
        std::optional<QString> file; // the prompt file `text` was read from; none for a status text
        bool edited = false;
        quint64 revision = 0; // counts the edits
        // The file's stamp when it last held `text` (read or written back); an edit since then
        // is told by `edited`.
        std::optional<FileChangeStamp> fileStamp;
    };

    // ---- Filled by the prompt store; none of these is an edit ----
    // Shows the content of `file`, read when it had `stamp`. Loading the same file again with
    // the same bytes and no edit in between keeps what is shown (and where the user has
    // scrolled to).
    void showPrompt(const QString& file, PromptText text, std::optional<FileChangeStamp> stamp = std::nullopt);
    // A text that stands for no file, such as a read failure.
    void showStatus(const QString& status);
    void clear();
    const Content& content() const { return m_content; }
    void restore(Content content);

    // ---- The user's edits ----
    // Puts `inserted` in place of the `removed` bytes at `position`.
    void replaceBytes(qsizetype position, qsizetype removed, QByteArrayView inserted);
    // Replaces all of the text, as typing over a selection of all of it does.
    void setPlainText(const QString& text);

    // The whole text, never the cut view of it.
    const QByteArray& bytes() const { return m_content.text.bytes; }
    // For work on another thread that was handed bytes() (shared, at no cost): a copy of its
    // own, with the shared text let go at once. While the document's text is shared, the next
    // key typed copies all of it before writing (some 25 ms for 20 MB).
    static QByteArray ownCopy(QByteArray&& shared);
    QString toPlainText() const { return QString::fromUtf8(bytes()); }
    // What the editor shows: the text, or a cut view of it while a line is too long.
    const QByteArray& shownBytes() const { return m_content.text.shownBytes(); }
    bool isEmpty() const { return bytes().isEmpty(); }
    bool isCut() const { return m_content.text.cut; }
    // A text that begins with "[错误" is shown as a status text and cannot be copied.
    bool looksLikeStatusText() const;
    const std::optional<QString>& file() const { return m_content.file; }
    bool isEdited() const { return m_content.edited; }
    quint64 revision() const { return m_content.revision; }
    const std::optional<FileChangeStamp>& fileStamp() const { return m_content.fileStamp; }
    // The text as of `revision`, shown from `file`, is in `writtenTo` now (the same file, or a
    // new one beside it when another program had changed it), which has `stamp` since. The
    // text belongs to `writtenTo` from now on; later edits still count, and a write that ends
    // after another file was chosen changes nothing here.
    void markSaved(const QString& file, quint64 revision, const QString& writtenTo,
                   std::optional<FileChangeStamp> stamp);

Q_SIGNALS:
    // The text changed other than by replaceBytes(): the view shows it anew.
    void replaced();
    // The user changed the text in place, by replaceBytes(); changed() follows.
    void edited();
    // Any change of the text, edits included.
    void changed();

private:
    void replace(Content content);

    Content m_content;
};

} // namespace tavrin
