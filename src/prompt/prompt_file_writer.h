#pragma once

#include "common/paths.h"
#include "prompt/inclusion_report.h"
#include "prompt/prompt_request.h"

#include <QString>

namespace tavrin {

class FileSource;

// Composes the document for `request` straight into the file at `path`, which appears whole
// or not at all: the text goes to a temporary file that replaces `path` only once complete
// and flushed. Returns the failure's text, or an empty text on success. Safe to run on a
// worker thread: it touches nothing but its arguments and the file system. A `report`, when
// given, is filled as by writePromptDocument.
QString writePromptFile(const PromptRequest& request, const QString& path, const PathRules& rules,
                        const FileSource& files, InclusionReport* report = nullptr);

} // namespace tavrin
