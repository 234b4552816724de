#include "common/debug_console.h"
#include "common/durable_file.h"
#include "common/failure.h"
#include "common/utf8_text.h"
#include "history/prompt_files.h"
#include "workspace/document_text.h"
#include "workspace/handles.h"
#include "workspace/my_home_page_state.h"
#include "workspace/platform_services.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextDocument>
#include <QtConcurrent/QtConcurrentRun>

using namespace std::chrono_literals;

namespace tavrin {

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
struct PromptRead
{
    std::optional<QString> content;
    QString failure;
};

PromptRead readPrompt(const QString& path)
{
    try {
        return {readUtf8File(path), {}};
    } catch (const Failure& failure) {
        return {std::nullopt, failure.description()};
    }
}

// The first lines of a prompt, to show while the rest is read: the first 64 KiB up to their
// last line end (a 0x0A byte is never part of a longer UTF-8 sequence, so the cut cannot
// split a character). Nothing when they hold no line end or are not valid UTF-8; the whole
// read decides then.
std::optional<QString> readPromptHead(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.read(64 * 1024);
    const qsizetype lineEnd = bytes.lastIndexOf('\n');
    if (lineEnd < 0)
        return std::nullopt;
    return decodeUtf8Strict(QByteArrayView(bytes).first(lineEnd + 1));
}
} // namespace

void MyHomePageState::clearPromptHistory()
{
    setState([this] {
        savedPromptFiles.clear();
        selectedPromptFile.reset();
        setPromptDisplayText(QString());
    });
}

QCoro::Task<> MyHomePageState::_loadSavedPrompts(std::optional<QString> newlySavedFile)
{
    const QPointer<MyHomePageState> self(this);
    if (!promptsSaveDirectoryPath) {
        const std::optional<QString> folder = co_await _getOrCreatePromptsSaveDirectory();
        if (!self)
            co_return;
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
        setState([&] {
            savedPromptFiles = prompts;
            if (newlySavedFile && prompts.contains(*newlySavedFile))
                selectedPromptFile = newlySavedFile;
            else if (prompts.isEmpty())
                selectedPromptFile.reset();
            else if (!selectedPromptFile || !prompts.contains(*selectedPromptFile))
                selectedPromptFile = prompts.first();
            if (!selectedPromptFile)
                setPromptDisplayText(QString());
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
    const QPointer<MyHomePageState> self(this);
    const quint64 load = ++m_promptLoad;
    if (!selectedPromptFile) {
        setState([this] { setPromptDisplayText(QString()); });
        co_return;
    }
    const QString path = *selectedPromptFile;
    // Another prompt may have been chosen meanwhile, or this one loaded again; the latest
    // load shows what it read.
    const auto overtaken = [&] { return !self || m_promptLoad != load || selectedPromptFile != path; };
    if (QFileInfo::exists(path)) {
        holdPromptDisplayFill();
        // A long prompt shows its first lines while the rest is read, unless it is shown
        // already: starting over would lose the place the user had scrolled to.
        if (m_promptDisplaySource != path && QFileInfo(path).size() > promptDisplaySlice) {
            QFuture<std::optional<QString>> heading = QtConcurrent::run([path] { return readPromptHead(path); });
            const std::optional<QString> head = co_await heading;
            if (overtaken())
                co_return;
            if (head)
                setState([&] { showPromptDisplayHead(*head); });
        }
        // A prompt can be tens of megabytes: read and decode it off the UI thread.
        QFuture<PromptRead> reading = QtConcurrent::run([path] { return readPrompt(path); });
        const PromptRead read = co_await reading;
        if (overtaken())
            co_return;
        if (read.content) {
            setState([&] {
                setPromptDisplayText(*read.content);
                m_promptDisplaySource = path;
            });
        } else {
            console::writeLine(u"读取提示词文件失败: "_qs + read.failure);
            setState([this] { setPromptDisplayText(QString::fromUtf16(statusReadFailed)); });
        }
        co_return;
    }
    console::writeLine(u"错误：选中的提示词文件不存在: "_qs + path);
    setState([this] { setPromptDisplayText(QString::fromUtf16(statusFileMissing)); });
    co_await _loadSavedPrompts();
}

QCoro::Task<> MyHomePageState::_saveEditedPrompt()
{
    if (!selectedPromptFile || selectedPromptFile->isEmpty())
        co_return;
    if (isGenerating) {
        console::writeLine(u"正在生成提示词，暂时无法保存手动编辑。"_qs);
        co_return;
    }
    // The document holds only part of the prompt yet: written back, it would cut the file short.
    if (isPromptDisplayFilling()) {
        console::writeLine(u"提示词尚未载入完毕，暂不保存。"_qs);
        co_return;
    }
    const QString path = *selectedPromptFile;
    const QString text = documentText(promptDisplayController);
    // A status text stands in for content that could not be read; writing it would destroy
    // the file it reports on.
    if (isStatusText(text))
        co_return;
    console::writeLine(u"保存编辑后的提示词到: "_qs + path);
    try {
        writeTextFileDurably(path, text);
        console::writeLine(u"提示文件保存成功。"_qs);
    } catch (const Failure& failure) {
        console::writeLine(u"保存编辑后的提示文件失败 '"_qs + path + u"': " + failure.description());
        m_platform.showMessage(u"保存改动失败: "_qs + failure.description(), MessageTone::error, 4s);
    }
}

void MyHomePageState::_handlePromptDisplayFocusChange()
{
    if (!promptDisplayFocusNode->hasFocus())
        _saveEditedPrompt();
}

} // namespace tavrin
