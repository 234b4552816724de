#include "workspace/prompt_display_document.h"

#include "history/prompt_files.h"

#include <utility>

namespace tavrin {

void PromptDisplayDocument::showPrompt(const QString& file, PromptText text, std::optional<FileChangeStamp> stamp)
{
    if (m_content.file == file && !m_content.edited && m_content.text == text) {
        m_content.fileStamp = stamp;
        return;
    }
    // A new revision: a write-back of the text that was on show says nothing of this one.
    replace({std::move(text), file, false, m_content.revision + 1, stamp});
}

void PromptDisplayDocument::showStatus(const QString& status)
{
    const QByteArray bytes = status.toUtf8();
    replace({{bytes, false, {}}, std::nullopt, false, m_content.revision, std::nullopt});
}

void PromptDisplayDocument::clear()
{
    if (m_content.file || !isEmpty())
        replace({{}, std::nullopt, false, m_content.revision, std::nullopt});
}

void PromptDisplayDocument::restore(Content content)
{
    replace(std::move(content));
}

void PromptDisplayDocument::replace(Content content)
{
    m_content = std::move(content);
    Q_EMIT replaced();
    Q_EMIT changed();
}

void PromptDisplayDocument::replaceBytes(qsizetype position, qsizetype removed, QByteArrayView inserted)
{
    // A cut view is read-only; an edit there would not say where it belongs in the text.
    Q_ASSERT(!isCut());
    m_content.text.bytes.replace(position, removed, inserted);
    ++m_content.revision;
    m_content.edited = true;
    Q_EMIT edited();
    Q_EMIT changed();
}

void PromptDisplayDocument::setPlainText(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    m_content.text = {bytes, false, {}};
    ++m_content.revision;
    m_content.edited = true;
    Q_EMIT replaced();
    Q_EMIT changed();
}

QByteArray PromptDisplayDocument::ownCopy(QByteArray&& shared)
{
    // Only this thread can make it shared again; the window can only let its share go.
    if (shared.isDetached())
        return std::exchange(shared, QByteArray());
    const QByteArray own(shared.constData(), shared.size());
    shared = QByteArray();
    return own;
}

bool PromptDisplayDocument::looksLikeStatusText() const
{
    static const QByteArray prefix = QString::fromUtf16(statusTextPrefix).toUtf8();
    return bytes().startsWith(prefix);
}

void PromptDisplayDocument::markSaved(const QString& file, quint64 revision, const QString& writtenTo,
                                      std::optional<FileChangeStamp> stamp)
{
    if (m_content.file != file)
        return;
    // The file is as that write left it, whatever was typed since: the next write compares
    // the file with this.
    m_content.file = writtenTo;
    m_content.fileStamp = stamp;
    if (m_content.revision == revision)
        m_content.edited = false;
}

} // namespace tavrin
