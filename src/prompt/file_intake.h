#pragma once

#include "anonymize/anonymization_rule.h"
#include "anonymize/apply_rules.h"
#include "prompt/inclusion_report.h"
#include "workspace/modes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace tavrin {

class DocumentWriter;
class FileSource;

// Files longer than this are named in the prompt but never read.
inline constexpr qint64 fileSizeLimit = 5 * 1024 * 1024;

// The file intake of one document: the rules prepared once, and one read buffer for all files.
class FileIntake
{
public:
    FileIntake(SendMode sendMode, const QList<AnonymizationRule>& rules, QList<AnonymizationRule>& appliedRules,
               const FileSource& files);
    // Another intake with the rules `prepared` holds, for another thread: it records applied
    // rules in `appliedRules` and keeps its debug lines in `debugLines` for the caller to
    // write out in order.
    FileIntake(const FileIntake& prepared, QList<AnonymizationRule>& appliedRules, QStringList& debugLines);

    // Appends what follows one selected file's path line: its text between the two content
    // markers, or one line saying why the text is missing, and returns which. A problem with
    // the file never escapes; only a failure of `out` itself does.
    FileOutcome appendFileContent(DocumentWriter& out, const QString& path);

private:
    void appendCompressed(DocumentWriter& out, const QString& path, QByteArrayView text);
    void debugLine(const QString& line);

    SendMode m_sendMode;
    bool m_hasRules; // blank rules count: the snapshot is not empty
    std::shared_ptr<const AnonymizationPass> m_rules;
    QList<AnonymizationRule>& m_appliedRules;
    const FileSource& m_files;
    QStringList* m_debugLines = nullptr; // null: straight to the debug console
    QByteArray m_bytes;
    QByteArray m_compressed;
};

// Takes in one selected file as the document does, so that the document and the budgets
// decide alike: the extension test, the kind of file, the size limit, the read and the strict
// UTF-8 check, in that order. When the text goes in, `content` views it inside `buffer`
// without a byte-order mark. A problem with the file becomes the outcome; nothing throws.
FileOutcome takeInFile(const QString& path, const FileSource& files, QByteArray& buffer, QByteArrayView& content);

// The intake of a single file.
void _appendFileContent(DocumentWriter& out, const QString& path, SendMode sendMode,
                        const QList<AnonymizationRule>& rules, QList<AnonymizationRule>& appliedRules,
                        const FileSource& files);

// "5.13" for 5,373,952 bytes: mebibytes with two decimals, a half rounded up.
QString mebibytesText(qint64 bytes);

} // namespace tavrin
