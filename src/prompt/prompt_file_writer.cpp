#include "prompt/prompt_file_writer.h"

#include "common/failure.h"
#include "prompt/document_writer.h"
#include "prompt/prompt_document.h"

#include <QSaveFile>
#include <exception>

namespace tavrin {

QString writePromptFile(const PromptRequest& request, const QString& path, const PathRules& rules,
                        const FileSource& files, InclusionReport* report)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString() + u": " + path;
    try {
        DocumentWriter out(file);
        writePromptDocument(request, out, rules, files, report);
        out.flush();
    } catch (const Failure& failure) {
        file.cancelWriting();
        return failure.description();
    } catch (const std::exception& error) {
        // Out of memory on a huge selection, say: on a worker thread nothing else would
        // catch it, and the generation would never end.
        file.cancelWriting();
        return QString::fromLocal8Bit(error.what()) + u": " + path;
    }
    if (!file.commit())
        return file.errorString() + u": " + path;
    return {};
}

} // namespace tavrin
