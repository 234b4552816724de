#include "prompt/prompt_file_writer.h"

#include "common/durable_file.h"
#include "common/failure.h"
#include "prompt/document_writer.h"
#include "prompt/prompt_document.h"

#include <exception>

namespace tavrin {

QString writePromptFile(const PromptRequest& request, const QString& path, const PathRules& rules,
                        const FileSource& files, InclusionReport* report)
{
    try {
        DurableFile file(path);
        file.open();
        DocumentWriter out(file.device());
        writePromptDocument(request, out, rules, files, report);
        out.flush();
        file.commit();
    } catch (const Failure& failure) {
        return failure.description();
    } catch (const std::exception& error) {
        // Out of memory on a huge selection, say: on a worker thread nothing else would
        // catch it, and the generation would never end.
        return QString::fromLocal8Bit(error.what()) + u": " + path;
    }
    return {};
}

} // namespace tavrin
