#include "prompt/document_writer.h"

#include "common/failure.h"

#include <QIODevice>
#include <algorithm>
#include <cstring>

namespace tavrin {

namespace {
constexpr qsizetype bufferLimit = 256 * 1024;
} // namespace

DocumentWriter::DocumentWriter(QIODevice& device)
    : m_device(&device)
{
    m_buffer.reserve(bufferLimit);
}

void DocumentWriter::append(QByteArrayView utf8)
{
    if (m_device && m_buffer.size() + utf8.size() > bufferLimit) {
        flush();
        if (utf8.size() >= bufferLimit) {
            // A large piece (a file's content) goes out as it is rather than through a copy.
            writeToDevice(utf8);
            return;
        }
    }
    // Many small pieces come one after another (text between placeholders): copied into the
    // room the buffer already has, rather than through QByteArray's general insertion.
    const qsizetype size = m_buffer.size();
    if (size + utf8.size() > m_buffer.capacity())
        m_buffer.reserve(std::max(m_buffer.capacity() * 2, size + utf8.size()));
    m_buffer.resize(size + utf8.size());
    if (!utf8.isEmpty())
        std::memcpy(m_buffer.data() + size, utf8.data(), static_cast<size_t>(utf8.size()));
}

void DocumentWriter::append(QStringView text)
{
    append(QByteArrayView(text.toUtf8()));
}

QString documentSpelling(QStringView text)
{
    // The encoding append() uses, and back.
    return QString::fromUtf8(text.toUtf8());
}

void DocumentWriter::flush()
{
    if (!m_device || m_buffer.isEmpty())
        return;
    writeToDevice(m_buffer);
    m_buffer.resize(0);
}

void DocumentWriter::writeToDevice(QByteArrayView bytes)
{
    if (m_device->write(bytes.data(), bytes.size()) != bytes.size())
        throw Failure(m_device->errorString());
}

} // namespace tavrin
