#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

namespace tavrin {

// Collects a prompt document as UTF-8, either in memory or passed on to a device in large
// pieces, so that a document of many megabytes never has to exist whole.
class DocumentWriter
{
public:
    DocumentWriter() = default; // in memory: take the result with takeBytes()
    explicit DocumentWriter(QIODevice& device);
    DocumentWriter(const DocumentWriter&) = delete;
    DocumentWriter& operator=(const DocumentWriter&) = delete;

    void append(QByteArrayView utf8);
    void append(QStringView text);
    void append(const char16_t* text) { append(QStringView(text)); }
    void append(const QString& text) { append(QStringView(text)); }

    // Passes everything on to the device. Throws Failure when the device refuses.
    void flush();
    QByteArray takeBytes() { return std::move(m_buffer); }

private:
    void writeToDevice(QByteArrayView bytes);

    QIODevice* m_device = nullptr;
    QByteArray m_buffer;
};

// A text as the document spells it, for the window to show a name as the prompt has it: each
// lone surrogate (a byte of a file name that is not UTF-8) becomes "?", as append() writes it.
QString documentSpelling(QStringView text);

} // namespace tavrin
