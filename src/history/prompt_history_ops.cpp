/*
 * Finds or makes the project's prompt folder, lists the prompts in it, shows the selected one and
 * writes an edit back to its file. A listing settles which prompt is selected and then starts a
 * load, which reads the file on a worker and hands the text to `promptDisplayController`. A load
 * that finds its file gone goes back to the listing, so the two call each other. Saving is set off
 * when the viewer loses focus, and relies on the document to tell which file its text belongs to.
 */
#include "common/debug_console.h"
#include "common/durable_file.h"
#include "common/failure.h"
#include "common/utf8_text.h"
#include "history/prompt_files.h"
#include "history/prompt_text.h"
#include "workspace/guarded_wait.h"
#include "workspace/handles.h"
#include "workspace/my_home_page_state.h"
#include "workspace/platform_services.h"
#include "workspace/prompt_display_document.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

using namespace std::chrono_literals;

namespace tavrin {

// Callers get nullopt for a missing root and for a folder that can't be made; both have been
// logged and shown by then, so the caller need not report them again. On success the folder is
// also kept in `promptsSaveDirectoryPath`.
QCoro::Task<std::optional<QString>> MyHomePageState::_getOrCreatePromptsSaveDirectory()
{
    if (!initialDirectoryPath || initialDirectoryPath->isEmpty()) {
        console::writeLine(u"错误：未设置项目根目录，无法确定提示词保存位置。"_qs);
        m_platform.showMessage(u"请先选择工作目录以保存提示词"_qs, MessageTone::warning, 4s);
        co_return std::nullopt;
    }
    const QString folder = promptFolderPath(*initialDirectoryPath);
    try {
        const QFileInfo info(folder);
        // `isDir()` is false both for a missing path and for a plain file, so `exists()` tells
        // them apart. Only the missing one is created, along with any missing parents.
        if (!info.isDir()) {
            if (info.exists())
                throw Failure(u"路径已存在但不是目录: "_qs + folder);
            if (!QDir().mkpath(folder))
                throw Failure(u"无法创建目录: "_qs + folder);
            console::writeLine(u"已创建提示词保存目录: "_qs + folder);
        }
        promptsSaveDirectoryPath = folder;
        co_return folder;
    } catch (const Failure& failure) {
        console::writeLine(u"创建或访问提示词保存目录失败: "_qs + failure.description());
        m_platform.showMessage(u"无法创建或访问提示词保存目录: "_qs + failure.description(), MessageTone::error, 4s);
        co_return std::nullopt;
    }
}

namespace {
// A read's outcome, passed from the worker as a value. Whether `content` is set decides between
// the two cases; a prompt with no bytes is still content, not a failure.
struct PromptRead
{
    std::optional<PromptText> content;
    QString failure;
};

// Runs on a worker: a prompt can be tens of megabytes, and finding its over-long lines means
// looking at every byte.
PromptRead readPrompt(const QString& path)
{
    try {
        return {promptTextFromBytes(readUtf8FileBytes(path)), {}};
    } catch (const Failure& failure) {
        return {std::nullopt, failure.description()};
    }
}
} // namespace

// List, selection and viewer are emptied together, so that no selection or text is left pointing
// at a file that is no longer listed.
void MyHomePageState::clearPromptHistory()
{
    setState([this] {
        savedPromptFiles.clear();
        selectedPromptFile.reset();
        promptDisplayController->clear();
    });
}

QCoro::Task<> MyHomePageState::_loadSavedPrompts(std::optional<QString> newlySavedFile)
{
    if (!promptsSaveDirectoryPath) {
        const std::optional<QString> folder = co_await guarded(this, _getOrCreatePromptsSaveDirectory());
        promptsSaveDirectoryPath = folder;
    }
    if (!promptsSaveDirectoryPath) {
        clearPromptHistory();
        co_return;
    }
    const QString folder = *promptsSaveDirectoryPath;
    try {
        if (!QFileInfo(folder).isDir()) {
            console::writeLine(u"提示词目录不存在: "_qs + folder);
            clearPromptHistory();
            co_return;
        }
        const QStringList prompts = listPromptFiles(folder);
        // A newly saved file wins if it is listed; otherwise the present selection stays while it
        // is still listed, and the first prompt is the fallback. With prompts [a, b], selection c
        // and no new file, a is chosen. The load is started without being awaited, so the log line
        // below doesn't wait for the file to be read.
        setState([&] {
            savedPromptFiles = prompts;
            if (newlySavedFile && prompts.contains(*newlySavedFile))
                selectedPromptFile = newlySavedFile;
            else if (prompts.isEmpty())
                selectedPromptFile.reset();
            else if (!selectedPromptFile || !prompts.contains(*selectedPromptFile))
                selectedPromptFile = prompts.first();
            if (!selectedPromptFile)
                promptDisplayController->clear();
            else
                _loadSelectedPromptContent();
        });
        console::writeLine(u"加载了 "_qs + QString::number(savedPromptFiles.size()) + u" 个提示词文件。当前选中: "
                           + selectedPromptFile.value_or(u"null"_qs));
    } catch (const Failure& failure) {
        console::writeLine(u"加载提示词文件列表失败: "_qs + failure.description());
        clearPromptHistory();
        m_platform.showMessage(u"加载历史提示词失败: "_qs + failure.description(), MessageTone::warning, 4s);
    }
}

QCoro::Task<> MyHomePageState::_loadSelectedPromptContent()
{
    // Counted before the check for a selection, so that clearing the selection also overtakes a
    // read still under way. The path alone would not do: after choosing A, B and A again, the
    // first read finds its path selected but the count at 3, not 1, and is dropped.
    const quint64 load = ++m_promptLoad;
    if (!selectedPromptFile) {
        setState([this] { promptDisplayController->clear(); });
        co_return;
    }
    const QString path = *selectedPromptFile;
    // Another prompt may have been chosen meanwhile, or this one loaded again; the latest
    // load shows what it read.
    const auto overtaken = [&] { return m_promptLoad != load || selectedPromptFile != path; };
    if (QFileInfo::exists(path)) {
        QFuture<PromptRead> reading = QtConcurrent::run([path] { return readPrompt(path); });
        PromptRead read = co_await guarded(this, reading);
        if (overtaken())
            co_return;
        if (read.content) {
            setState([&] { promptDisplayController->showPrompt(path, *std::move(read.content)); });
        } else {
            console::writeLine(u"读取提示词文件失败: "_qs + read.failure);
            setState([this] { promptDisplayController->showStatus(QString::fromUtf16(statusReadFailed)); });
        }
        co_return;
    }
    console::writeLine(u"错误：选中的提示词文件不存在: "_qs + path);
    setState([this] { promptDisplayController->showStatus(QString::fromUtf16(statusFileMissing)); });
    // Once the listing no longer has the missing file, the selection moves to the first prompt
    // left and that one is loaded, or the viewer is cleared if none is left.
    co_await guarded(this, _loadSavedPrompts());
}

QCoro::Task<> MyHomePageState::_saveEditedPrompt()
{
    if (!selectedPromptFile || selectedPromptFile->isEmpty())
        co_return;
    // The edit is not lost here: the document stays marked as edited, so a later call can still
    // write it.
    if (isGenerating) {
        console::writeLine(u"正在生成提示词，暂时无法保存手动编辑。"_qs);
        co_return;
    }
    const PromptDisplayDocument& document = *promptDisplayController;
    // Only an edit is written: rewriting an unchanged file gains nothing and could only lose.
    // The text must also be the selected file's own (a status text stands for none) and whole
    // (a cut view would cut the file short).
    if (!document.isEdited() || document.file() != selectedPromptFile || document.isCut())
        co_return;
    const QString path = *selectedPromptFile;
    // Taken before the bytes are, so `markSaved` never vouches for a text newer than the one
    // written. When the write throws, `markSaved` is skipped and the document still counts as
    // edited, which lets the next loss of focus try again.
    const quint64 revision = document.revision();
    console::writeLine(u"保存编辑后的提示词到: "_qs + path);
    try {
        writeFileDurably(path, document.bytes());
        promptDisplayController->markSaved(revision);
        console::writeLine(u"提示文件保存成功。"_qs);
    } catch (const Failure& failure) {
        console::writeLine(u"保存编辑后的提示文件失败 '"_qs + path + u"': " + failure.description());
        m_platform.showMessage(u"保存改动失败: "_qs + failure.description(), MessageTone::error, 4s);
    }
}

void MyHomePageState::_handlePromptDisplayFocusChange()
{
    // Gaining focus does nothing. The task needs no awaiting: it has no wait inside, so the write
    // has finished or failed when the call returns.
    if (!promptDisplayFocusNode->hasFocus())
        _saveEditedPrompt();
}

} // namespace tavrin
