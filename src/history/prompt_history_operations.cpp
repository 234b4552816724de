#include "history/prompt_history_operations.h"

#include "common/debug_console.h"
#include "common/failure.h"
#include "common/paths.h"
#include "history/prompt_file_io.h"
#include "history/prompt_files.h"
#include "workspace/guarded_wait.h"
#include "workspace/handles.h"
#include "workspace/my_home_page_state.h"
#include "workspace/platform_services.h"
#include "workspace/prompt_display_document.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

using namespace std::chrono_literals;

namespace tavrin {

PromptHistoryOperations::PromptHistoryOperations(MyHomePageState& state, PlatformServices& platform)
    : m_state(state)
    , m_platform(platform)
    , m_lastWrite(QtFuture::makeReadyFuture())
{
    m_editPause.setSingleShot(true);
    m_editPause.setInterval(editPause);
    QObject::connect(&m_editPause, &QTimer::timeout, &m_editPause, [this] { saveEditedPrompt(); });
    const PromptDisplayDocument* document = m_state.promptDisplayController;
    QObject::connect(document, &PromptDisplayDocument::changed, &m_editPause, [this, document] {
        if (document->isEdited())
            m_editPause.start();
    });
}

QCoro::Task<std::optional<QString>> PromptHistoryOperations::getOrCreatePromptsSaveDirectory()
{
    if (!m_state.initialDirectoryPath || m_state.initialDirectoryPath->isEmpty()) {
        console::writeLine(u"错误：未设置项目根目录，无法确定提示词保存位置。"_qs);
        m_platform.showMessage(u"请先选择工作目录以保存提示词"_qs, MessageTone::warning, 4s);
        co_return std::nullopt;
    }
    const QString folder = promptFolderPath(*m_state.initialDirectoryPath);
    try {
        if (isLinkedPromptFolder(folder))
            throw Failure(QString::fromUtf16(linkedPromptFolderText) + folder);
        const QFileInfo info(folder);
        if (!info.isDir()) {
            if (info.exists())
                throw Failure(u"路径已存在但不是目录: "_qs + folder);
            if (!QDir().mkpath(folder))
                throw Failure(u"无法创建目录: "_qs + folder);
            console::writeLine(u"已创建提示词保存目录: "_qs + folder);
        }
        m_state.promptsSaveDirectoryPath = folder;
        co_return folder;
    } catch (const Failure& failure) {
        console::writeLine(u"创建或访问提示词保存目录失败: "_qs + failure.description());
        m_platform.showMessage(u"无法创建或访问提示词保存目录: "_qs + failure.description(), MessageTone::error, 4s);
        co_return std::nullopt;
    }
}

void PromptHistoryOperations::clearPromptHistory()
{
    m_state.setState([this] {
        m_state.savedPromptFiles.clear();
        // An edit that no write could keep stays on show, with the file it belongs to.
        if (m_state.promptDisplayController->isEdited())
            return;
        m_state.selectedPromptFile.reset();
        m_state.promptDisplayController->clear();
    });
}

QCoro::Task<> PromptHistoryOperations::loadSavedPrompts(std::optional<QString> newlySavedFile)
{
    // What the reload could replace goes into its file first.
    co_await guarded(&m_state, writeBackEdit());
    if (!m_state.promptsSaveDirectoryPath) {
        const std::optional<QString> folder = co_await guarded(&m_state, getOrCreatePromptsSaveDirectory());
        m_state.promptsSaveDirectoryPath = folder;
    }
    if (!m_state.promptsSaveDirectoryPath) {
        clearPromptHistory();
        co_return;
    }
    const QString folder = *m_state.promptsSaveDirectoryPath;
    try {
        if (!QFileInfo(folder).isDir()) {
            console::writeLine(u"提示词目录不存在: "_qs + folder);
            clearPromptHistory();
            co_return;
        }
        removeStaleWriteLeftovers(folder);
        const QStringList prompts = listPromptFiles(folder);
        const PromptDisplayDocument& document = *m_state.promptDisplayController;
        m_state.setState([&] {
            m_state.savedPromptFiles = prompts;
            if (document.isEdited() && document.file() && prompts.contains(*document.file()))
                m_state.selectedPromptFile = document.file(); // an edit no write could keep stays on show
            else if (newlySavedFile && prompts.contains(*newlySavedFile))
                m_state.selectedPromptFile = newlySavedFile;
            else if (prompts.isEmpty())
                m_state.selectedPromptFile.reset();
            else if (!m_state.selectedPromptFile || !prompts.contains(*m_state.selectedPromptFile))
                m_state.selectedPromptFile = prompts.first();
            if (!m_state.selectedPromptFile) {
                if (!document.isEdited())
                    m_state.promptDisplayController->clear();
            } else {
                loadSelectedPromptContent();
            }
        });
        console::writeLine(u"加载了 "_qs + QString::number(m_state.savedPromptFiles.size())
                           + u" 个提示词文件。当前选中: " + m_state.selectedPromptFile.value_or(u"null"_qs));
    } catch (const Failure& failure) {
        console::writeLine(u"加载提示词文件列表失败: "_qs + failure.description());
        clearPromptHistory();
        m_platform.showMessage(u"加载历史提示词失败: "_qs + failure.description(), MessageTone::warning, 4s);
    }
}

QCoro::Task<> PromptHistoryOperations::loadSelectedPromptContent()
{
    const quint64 load = ++m_promptLoad;
    PromptDisplayDocument& document = *m_state.promptDisplayController;
    if (!m_state.selectedPromptFile) {
        if (!document.isEdited())
            m_state.setState([&] { document.clear(); });
        co_return;
    }
    const QString path = *m_state.selectedPromptFile;
    // Another prompt may have been chosen meanwhile, or this one loaded again; the latest
    // load shows what it read.
    const auto overtaken = [&] { return m_promptLoad != load || m_state.selectedPromptFile != path; };
    while (true) {
        // A write-back under way may be into this very file: the file is read as it leaves it.
        co_await guarded(&m_state, writesLanded());
        if (overtaken())
            co_return;
        // Text with an edit that is in no file yet is never replaced: its write-back comes.
        if (document.isEdited())
            co_return;
        const QFileInfo entry(path);
        if (!entry.exists() && !entry.isSymLink())
            break;
        const PromptDisplayDocument::Content& before = document.content();
        const std::optional<QString> beforeFile = before.file;
        const std::optional<FileChangeStamp> beforeStamp = before.fileStamp;
        const quint64 beforeRevision = before.revision;
        // The viewer's text as the file last held it need not be read again while the file
        // keeps the same stamp: a reload after every folder listing costs nothing then.
        const std::optional<FileChangeStamp> shown = beforeFile == path ? beforeStamp : std::nullopt;
        QFuture<PromptRead> reading
            = QtConcurrent::run([path, shown] { return readPromptUnlessUnchanged(path, shown); });
        PromptRead read = co_await guarded(&m_state, reading);
        if (overtaken())
            co_return;
        // An edit, a write-back or another load changed the text while the file was read: what
        // was read may be older than what is on show. Look again.
        if (m_writing || document.file() != beforeFile || document.fileStamp() != beforeStamp
            || document.revision() != beforeRevision)
            continue;
        if (read.unchanged)
            co_return;
        if (read.content) {
            m_state.setState([&] { document.showPrompt(path, *std::move(read.content), read.stamp); });
        } else {
            console::writeLine(u"读取提示词文件失败: "_qs + read.failure);
            m_state.setState([&] { document.showStatus(QString::fromUtf16(statusReadFailed)); });
        }
        co_return;
    }
    console::writeLine(u"错误：选中的提示词文件不存在: "_qs + path);
    m_state.setState([&] { document.showStatus(QString::fromUtf16(statusFileMissing)); });
    co_await guarded(&m_state, loadSavedPrompts(std::nullopt));
}

QCoro::Task<> PromptHistoryOperations::saveEditedPrompt()
{
    if (!m_state.selectedPromptFile || m_state.selectedPromptFile->isEmpty())
        co_return;
    if (m_state.isGenerating) {
        console::writeLine(u"正在生成提示词，暂时无法保存手动编辑。"_qs);
        co_return;
    }
    // One write at a time: each compares the file with the stamp the one before it left, and
    // takes the text as it is when its turn comes, so a file ends up with the latest text.
    co_await guarded(&m_state, writesLanded());
    const PromptDisplayDocument& document = *m_state.promptDisplayController;
    // Only an edit is written: rewriting an unchanged file gains nothing and could only lose.
    // The text must also be the selected file's own (a status text stands for none) and whole
    // (a cut view would cut the file short).
    if (m_writing || m_state.isGenerating || !m_state.selectedPromptFile || !document.isEdited()
        || document.file() != m_state.selectedPromptFile || document.isCut())
        co_return;
    m_editPause.stop();
    const QString path = *m_state.selectedPromptFile;
    const quint64 revision = document.revision();
    console::writeLine(u"保存编辑后的提示词到: "_qs + path);
    // The bytes are handed over shared, at no cost to the window, and the writer takes its own
    // copy at once: a write and its sync can take long, and a key typed into shared text
    // would copy all of it on the way.
    QFuture<PromptWrite> writing = QtConcurrent::run(
        [path, shared = document.bytes(), loaded = document.fileStamp(), now = m_platform.currentDateTime()]() mutable {
            return writePromptEdit(path, PromptDisplayDocument::ownCopy(std::move(shared)), loaded, now);
        });
    m_lastWrite = QFuture<void>(writing);
    m_writing = true;
    const PromptWrite written = co_await guarded(&m_state, writing);
    m_writing = false;
    if (!written.failure.isEmpty()) {
        m_lastWriteFailure = written.failure;
        console::writeLine(u"保存编辑后的提示文件失败 '"_qs + path + u"': " + written.failure);
        m_platform.showMessage(u"保存改动失败: "_qs + written.failure, MessageTone::error, 4s);
        co_return;
    }
    console::writeLine(u"提示文件保存成功。"_qs);
    m_state.promptDisplayController->markSaved(path, revision, written.writtenTo, written.stamp);
    if (written.writtenTo != path)
        keepEditBeside(path, written.writtenTo);
}

void PromptHistoryOperations::keepEditBeside(const QString& path, const QString& beside)
{
    // Both texts are kept: the other program's in its file, the edit in a new prompt file.
    console::writeLine(u"提示词文件已被其他程序修改，改动已另存为: "_qs + beside);
    m_platform.showMessage(u"提示词文件已被其他程序修改，改动已另存为: "_qs + PathRules::host().baseName(beside),
                           MessageTone::warning, 4s);
    if (m_state.selectedPromptFile == path)
        m_state.setState([&] { m_state.selectedPromptFile = beside; });
    loadSavedPrompts(beside);
}

QCoro::Task<> PromptHistoryOperations::writesLanded()
{
    while (m_writing) {
        if (!m_lastWrite.isFinished()) {
            QFuture<void> last = m_lastWrite;
            co_await guarded(&m_state, last);
        } else {
            // On the disk; the save that waits for it notes that on a later turn.
            co_await guarded(&m_state, QCoro::sleepFor(0ms));
        }
    }
}

QCoro::Task<bool> PromptHistoryOperations::writeBackEdit()
{
    const PromptDisplayDocument& document = *m_state.promptDisplayController;
    if (document.isEdited())
        co_await guarded(&m_state, saveEditedPrompt());
    co_await guarded(&m_state, writesLanded());
    co_return !(document.isEdited() && document.file());
}

void PromptHistoryOperations::handlePromptDisplayFocusChange()
{
    if (!m_state.promptDisplayFocusNode->hasFocus())
        saveEditedPrompt();
}

void PromptHistoryOperations::choosePromptFile(const QString& path)
{
    endsWithOwner(chooseAfterWriteBack(path));
}

QCoro::Task<> PromptHistoryOperations::chooseAfterWriteBack(QString path)
{
    if (!co_await guarded(&m_state, writeBackEdit())) {
        // The edit stays on show with the message of its failed write; the list shows its file again.
        m_state.setState([] {});
        co_return;
    }
    m_state.setState([&] { m_state.selectedPromptFile = path; });
    co_await guarded(&m_state, loadSelectedPromptContent());
}

} // namespace tavrin
