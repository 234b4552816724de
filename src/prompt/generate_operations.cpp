#include "prompt/generate_operations.h"

#include "common/debug_console.h"
#include "common/failure.h"
#include "common/paths.h"
#include "common/white_space.h"
#include "history/prompt_files.h"
#include "prompt/file_source.h"
#include "prompt/inclusion_report_text.h"
#include "prompt/prompt_document.h"
#include "prompt/prompt_file_writer.h"
#include "workspace/document_text.h"
#include "workspace/guarded_wait.h"
#include "workspace/handles.h"
#include "workspace/my_home_page_state.h"
#include "workspace/platform_services.h"

#include <QCoro/QCoroFuture>
#include <QTextDocument>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>

using namespace std::chrono_literals;

namespace tavrin {

namespace {
// Raised when the generation ends early after it has told the user why.
struct Stopped
{
};

void reportGenerationFailure(const QString& description, PlatformServices& platform)
{
    console::writeLine(u"生成或保存 prompt.txt 时出错: "_qs + description);
    platform.showMessage(u"生成提示词失败: "_qs + description, MessageTone::error, 4s);
}

// What the worker hands back: the failure's text (empty on success) and the files' fate.
struct WrittenPrompt
{
    QString failure;
    InclusionReport report;
};
} // namespace

GenerateOperations::GenerateOperations(MyHomePageState& state, PlatformServices& platform)
    : m_state(state)
    , m_platform(platform)
{
}

QCoro::Task<> GenerateOperations::generateAndSavePrompt()
{
    if (m_state.promptDisplayFocusNode->hasFocus()) {
        // Leaving the viewer writes its edit into the file selected until now, before the
        // flag below makes the write-back refuse.
        m_state.promptDisplayFocusNode->unfocus();
        co_await guarded(&m_state, m_platform.pause(50ms));
    }
    // The new prompt replaces the viewer's text: an edit that cannot be written stops it.
    if (!co_await guarded(&m_state, m_state.writeBackPromptEdit()))
        co_return;
    m_state.setState([this] { m_state.isGenerating = true; });
    co_await guarded(&m_state, m_state._saveState());

    try {
        PromptRequest request;
        request.projectIntro = trimmedText(documentText(m_state.projectIntroController));
        request.promptText = trimmedText(documentText(m_state.promptTextController));
        request.codeGenerationMode = m_state.codeGenerationMode;
        request.sendMode = m_state.sendMode;
        request.selectedFiles = selectedFilesForPrompt(m_state.selectedFilePaths.toList(), localFileSource());
        request.anonymizationRules = m_state.anonymizationRules;
        const QStringList screenshots = m_state.screenshotPaths;

        if (request.promptText.isEmpty()) {
            m_platform.showMessage(u"请输入您的问题或需求"_qs, MessageTone::warning, 4s);
            throw Stopped();
        }
        if (request.selectedFiles.isEmpty() && request.projectIntro.isEmpty())
            console::writeLine(u"警告：未选择任何文件且项目介绍为空。"_qs);
        if (!screenshots.isEmpty()) {
            std::optional<QStringList> names = co_await guarded(&m_state, m_state._uploadScreenshots(screenshots));
            if (!names)
                throw Stopped();
            request.uploadedImageNames = std::move(names);
        }

        const std::optional<QString> folder = co_await guarded(&m_state, m_state._getOrCreatePromptsSaveDirectory());
        if (!folder)
            throw Stopped();

        const QString path = newPromptFilePath(*folder, m_platform.currentDateTime());
        request.initialDirectoryPath = m_state.initialDirectoryPath;
        // Reading and composing can take seconds on a big selection: keep the window painting.
        // The future is made in a statement of its own: GCC 12 destroys temporaries of a
        // co_await operand too early when they hold copies of coroutine locals.
        QFuture<WrittenPrompt> writing = QtConcurrent::run([request, path] {
            WrittenPrompt written;
            written.failure = writePromptFile(request, path, PathRules::host(), localFileSource(), &written.report);
            return written;
        });
        WrittenPrompt written = co_await guarded(&m_state, writing);
        if (!written.failure.isEmpty())
            throw Failure(written.failure);
        m_state.setState([&] { m_state.lastInclusionReport = std::move(written.report); });

        console::writeLine(u"提示词已保存至: "_qs + path);
        co_await guarded(&m_state, m_state._loadSavedPrompts(path));
        // The notice of the new prompt stays the newest message, below this account.
        reportInclusion(request.selectedFiles.isEmpty());
        m_platform.showMessage(u"提示词已生成并保存: "_qs + PathRules::host().baseName(path), MessageTone::standard,
                               3s);
    } catch (const Stopped&) {
    } catch (const Failure& failure) {
        reportGenerationFailure(failure.description(), m_platform);
    } catch (const std::exception& error) {
        // Whatever went wrong, the flag must come down, or the request panel stays locked
        // until a restart.
        reportGenerationFailure(QString::fromLocal8Bit(error.what()), m_platform);
    }
    m_state.setState([this] { m_state.isGenerating = false; });
}

void GenerateOperations::reportInclusion(bool noFiles)
{
    const std::optional<InclusionReport>& report = m_state.lastInclusionReport;
    if (noFiles || !report)
        return;
    const QString summary = inclusionSummary(*report);
    if (report->skippedFiles.isEmpty()) {
        m_platform.showMessage(summary, MessageTone::standard, 4s);
        return;
    }
    // Longer than a plain message: there is a list to open.
    m_platform.showOpenableMessage(summary, MessageTone::warning, 8s, [state = QPointer<MyHomePageState>(&m_state)] {
        if (state)
            state->showSkippedFiles();
    });
}

void GenerateOperations::showSkippedFiles()
{
    const std::optional<InclusionReport>& report = m_state.lastInclusionReport;
    if (report && !report->skippedFiles.isEmpty())
        m_platform.showSkippedFiles(*report, m_state.initialDirectoryPath);
}

void GenerateOperations::chooseSendMode(SendMode mode)
{
    if (m_state.sendMode == mode)
        return;
    m_state.setState([&] { m_state.sendMode = mode; });
    m_state._saveState();
}

void GenerateOperations::chooseGenerationMode(CodeGenerationMode mode)
{
    m_state.setState([&] { m_state.codeGenerationMode = mode; });
    m_state._saveState();
}

} // namespace tavrin
