#include "prompt/prompt_document.h"

#include "common/failure.h"
#include "common/white_space.h"
#include "prompt/directory_tree.h"
#include "prompt/document_writer.h"
#include "prompt/file_intake.h"
#include "prompt/file_source.h"
#include "prompt/parallel_intake.h"
#include "workspace/mode_tables.h"

#include <algorithm>
#include <exception>
#include <optional>

namespace tavrin {

namespace {

bool hasRoot(const std::optional<QString>& root)
{
    return root.has_value() && !root->isEmpty();
}

void writeFolderStructure(const PromptRequest& request, DocumentWriter& out, const PathRules& rules,
                          const FileSource& files)
{
    if (!hasRoot(request.initialDirectoryPath)) {
        out.append(u"[提示: 未设置项目根目录，无法生成目录结构树]\n\n");
        return;
    }
    out.append(u"项目根目录结构 (仅显示目录, 最多3级, 排除隐藏项):\n---\n");
    QString tree;
    try {
        tree = trimmedText(_generateProjectDirectoryTree(*request.initialDirectoryPath, rules, files)) + u'\n';
    } catch (const Failure& failure) {
        tree = u"[生成项目目录树时出错: " + failure.description() + u"]\n";
    } catch (const std::exception& error) {
        tree = u"[生成项目目录树时出错: " + QString::fromLocal8Bit(error.what()) + u"]\n";
    }
    out.append(tree);
    out.append(u"---\n\n");
}

void writeFiles(const PromptRequest& request, DocumentWriter& out, const PathRules& rules, const FileSource& files,
                QList<AnonymizationRule>& appliedRules, InclusionReport* report)
{
    if (request.selectedFiles.isEmpty())
        return;
    out.append(u"这个项目中可能与问题相关的" + QString::number(request.selectedFiles.size()) + u"个文件如下：\n---\n");
    FileIntake intake(request.sendMode, request.anonymizationRules, appliedRules, files);
    // Even plain text pays: reading and checking the next files goes on while the writer writes.
    std::optional<ParallelIntake> parallel;
    if (files.allowsManyThreads() && ParallelIntake::pays(request.selectedFiles.size()))
        parallel.emplace(intake, request.selectedFiles);
    for (const QString& path : request.selectedFiles) {
        out.append(displayPath(path, request.initialDirectoryPath, rules) + u'\n');
        const FileOutcome outcome
            = parallel ? parallel->appendNext(out, appliedRules) : intake.appendFileContent(out, path);
        out.append(u"---\n");
        if (!report)
            continue;
        if (outcome.skipped)
            report->skippedFiles.append({path, *outcome.skipped, outcome.size, outcome.detail});
        else
            ++report->includedFiles;
    }
    out.append(u"\n");
}

void writeQuestion(const PromptRequest& request, DocumentWriter& out)
{
    out.append(u"  --- 用户的提问 Start ---\n" + request.promptText + u"\n\n  --- 用户的提问 End ---\n");
    out.append(rowOf(request.codeGenerationMode).instruction);
    out.append(u"中文回答我\n");
}

void writeAnonymizationNote(const PromptRequest& request, DocumentWriter& out,
                            const QList<AnonymizationRule>& appliedRules)
{
    if (request.sendMode != SendMode::compressedAndAnonymized || appliedRules.isEmpty())
        return;
    out.append(u"\n--- 脱敏说明 ---\n请注意：以下占位符在大模型生成的代码中需要被还原：\n");
    for (const AnonymizationRule& rule : appliedRules)
        out.append(u'"' + rule.placeholder + u"\"\n");
    out.append(u"--- 脱敏说明结束 ---\n");
}

void writeUploadedImageNames(const PromptRequest& request, DocumentWriter& out)
{
    if (!request.uploadedImageNames || request.uploadedImageNames->isEmpty())
        return;
    out.append(u"\n\n");
    for (const QString& name : *request.uploadedImageNames)
        out.append(name + u'\n');
    out.append(u"\n");
}

} // namespace

QString displayPath(const QString& path, const std::optional<QString>& root, const PathRules& rules)
{
    if (!hasRoot(root))
        return rules.baseName(path);
    if (rules.isWithin(*root, path))
        return rules.relative(path, *root);
    return path;
}

void writePromptDocument(const PromptRequest& request, DocumentWriter& out, const PathRules& rules,
                         const FileSource& files, InclusionReport* report)
{
    // Filled by the file intake, read by the note at the end; it lives for this document only.
    QList<AnonymizationRule> appliedRules;
    if (!request.projectIntro.isEmpty())
        out.append(request.projectIntro + u"\n\n");
    writeFolderStructure(request, out, rules, files);
    writeFiles(request, out, rules, files, appliedRules, report);
    writeQuestion(request, out);
    writeAnonymizationNote(request, out, appliedRules);
    writeUploadedImageNames(request, out);
    out.flush();
}

QByteArray _composePromptDocument(const PromptRequest& request, const PathRules& rules, const FileSource& files)
{
    DocumentWriter out;
    writePromptDocument(request, out, rules, files);
    return out.takeBytes();
}

QStringList selectedFilesForPrompt(const QStringList& selectedPaths, const FileSource& files)
{
    QStringList paths;
    paths.reserve(selectedPaths.size());
    for (const QString& path : selectedPaths) {
        if (files.status(path).kind != FileStatus::Kind::Folder)
            paths.append(path);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

} // namespace tavrin
