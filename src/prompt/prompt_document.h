#pragma once

#include "common/paths.h"
#include "prompt/inclusion_report.h"
#include "prompt/prompt_request.h"

#include <QByteArray>
#include <QStringList>

namespace tavrin {

class DocumentWriter;
class FileSource;

// The prompt for `request` as UTF-8: introduction, folder tree, the selected files, the
// question block, the anonymisation note and the uploaded screenshot names. Problems with
// single files or folders become lines of the document; this throws only when `out` fails.
// A `report`, when given, learns which files went in whole and why the others did not.
void writePromptDocument(const PromptRequest& request, DocumentWriter& out, const PathRules& rules,
                         const FileSource& files, InclusionReport* report = nullptr);

// The same document, whole, in memory.
QByteArray _composePromptDocument(const PromptRequest& request, const PathRules& rules, const FileSource& files);

// The selection as a generation takes it: paths where a folder exists now are dropped (a path
// that no longer exists stays, to be reported), the rest sorted by UTF-16 code units.
QStringList selectedFilesForPrompt(const QStringList& selectedPaths, const FileSource& files);

// How a file is named in the document: relative to the root when it lies inside it, its full
// path when it lies elsewhere, and its base name when there is no root.
QString displayPath(const QString& path, const std::optional<QString>& root, const PathRules& rules);

} // namespace tavrin
