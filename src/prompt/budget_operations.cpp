#include "prompt/budget_operations.h"

#include "prompt/file_budget.h"
#include "prompt/file_source.h"
#include "prompt/selection_budget.h"
#include "workspace/guarded_wait.h"
#include "workspace/my_home_page_state.h"
#include "workspace/prompt_display_document.h"

#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <exception>

using namespace std::chrono_literals;

namespace tavrin {

namespace {

// How long the worker measures before it hands over what it has: about ten updates a second
// while a large selection is being measured, each one a single state change.
constexpr auto handOverAfter = 100ms;
constexpr qsizetype mostPerRound = 4096;
constexpr qint64 frameMilliseconds = 16;

// `longer` is `shorter` with paths appended: the common tick.
bool onlyAppended(const QStringList& shorter, const QStringList& longer)
{
    if (longer.size() < shorter.size())
        return false;
    for (qsizetype i = 0; i < shorter.size(); ++i) {
        if (shorter.at(i) != longer.at(i))
            return false;
    }
    return true;
}

} // namespace

BudgetOperations::BudgetOperations(MyHomePageState& state)
    : m_state(state)
    , m_seenSendMode(state.sendMode)
{
    m_pool.setMaxThreadCount(1);
    m_promptPool.setMaxThreadCount(1);
    m_applyTimer.setSingleShot(true);
    connect(&m_applyTimer, &QTimer::timeout, this, &BudgetOperations::applyArrived);
    // Connected before any view: the budget is brought in line within the same change,
    // before the panels draw it.
    connect(&state, &MyHomePageState::changed, this, &BudgetOperations::workspaceChanged);
    const PromptDisplayDocument* shown = state.promptDisplayController;
    connect(shown, &PromptDisplayDocument::replaced, this, [this] { shownPromptChanged(true); });
    connect(shown, &PromptDisplayDocument::edited, this, [this] { shownPromptChanged(false); });
    m_promptPause.setSingleShot(true);
    m_promptPause.setInterval(promptEditPause);
    connect(&m_promptPause, &QTimer::timeout, this, [this] { endsWithOwner(measureShownPrompt()); });
}

BudgetOperations::~BudgetOperations() = default;

void BudgetOperations::workspaceChanged()
{
    const QStringList& selection = m_state.selectedFilePaths.toList();
    const bool modeChanged = m_state.sendMode != m_seenSendMode;
    if (selection.isSharedWith(m_seenSelection) && !modeChanged)
        return;

    // A newly ticked file is looked at again even when known: it may have changed since. Its
    // known budget counts meanwhile, so ticking it again shows at once.
    if (onlyAppended(m_seenSelection, selection)) {
        for (qsizetype i = m_seenSelection.size(); i < selection.size(); ++i)
            queue(selection.at(i));
    } else {
        const QSet<QString> before(m_seenSelection.cbegin(), m_seenSelection.cend());
        for (const QString& path : selection) {
            if (!before.contains(path) || !m_state.fileBudgets.contains(path))
                queue(path);
        }
    }
    if (modeChanged && m_state.sendMode == SendMode::compressedAndAnonymized) {
        for (const QString& path : selection) {
            const auto known = m_state.fileBudgets.constFind(path);
            if (known != m_state.fileBudgets.cend() && known->budget.textGoesIn && !known->budget.compressedTokens)
                queue(path);
        }
    }
    m_seenSelection = selection;
    m_seenSendMode = m_state.sendMode;
    // Set within the change under way, which every view draws from next.
    recomputeSelectionBudget();
    if (!m_waiting.isEmpty())
        endsWithOwner(measureWaitingFiles());
}

void BudgetOperations::queue(const QString& path)
{
    if (!m_waitingSet.contains(path)) {
        m_waitingSet.insert(path);
        m_waiting.append(path);
    }
}

void BudgetOperations::lookAgainAtSelection()
{
    for (const QString& path : m_state.selectedFilePaths.toList())
        queue(path);
    if (!m_waiting.isEmpty())
        endsWithOwner(measureWaitingFiles());
}

void BudgetOperations::recomputeSelectionBudget()
{
    const bool compressed = m_state.sendMode == SendMode::compressedAndAnonymized;
    SelectionBudget total;
    for (const QString& path : m_state.selectedFilePaths.toList()) {
        const auto known = m_state.fileBudgets.constFind(path);
        if (known == m_state.fileBudgets.cend()) {
            ++total.files;
            ++total.waiting;
            continue;
        }
        if (known->stamp.isFolder)
            continue;
        ++total.files;
        const FileBudget& budget = known->budget;
        total.bytes += std::max<qint64>(budget.bytes, 0);
        total.tokens += budget.tokensFor(compressed);
        total.originalForCompressed |= compressed && budget.textGoesIn && !budget.compressedTokens;
    }
    m_state.selectionBudget = total;
}

QCoro::Task<> BudgetOperations::measureWaitingFiles()
{
    if (m_measuringFiles)
        co_return;
    m_measuringFiles = true;
    try {
        while (!m_waiting.isEmpty()) {
            const bool compress = m_state.sendMode == SendMode::compressedAndAnonymized;
            const QStringList round = m_waiting.mid(0, mostPerRound);
            QList<std::optional<MeasuredFile>> known;
            known.reserve(round.size());
            for (const QString& path : round) {
                const auto found = m_state.fileBudgets.constFind(path);
                known.append(found == m_state.fileBudgets.cend() ? std::nullopt : std::optional(*found));
            }
            QFuture<QList<MeasuredFile>> measuring = QtConcurrent::run(&m_pool, [round, known, compress] {
                return measureFiles(round, known, localFileSource(), compress, handOverAfter);
            });
            const QList<MeasuredFile> measured = co_await guarded(&m_state, measuring);
            // Paths are only ever appended to the queue, so the round is still at its front.
            m_waiting.remove(0, measured.size());
            for (qsizetype i = 0; i < measured.size(); ++i)
                m_waitingSet.remove(round.at(i));
            // A file looked at again that has not changed changes nothing: no redraw of a long
            // selection for it.
            const bool compressNow = m_state.sendMode == SendMode::compressedAndAnonymized;
            for (qsizetype i = 0; i < measured.size(); ++i) {
                const auto known = m_state.fileBudgets.constFind(round.at(i));
                const FileBudget& budget = measured.at(i).budget;
                const bool unchanged = known != m_state.fileBudgets.cend() && known->stamp == measured.at(i).stamp
                    && known->budget == budget && !(compressNow && budget.textGoesIn && !budget.compressedTokens);
                if (!unchanged)
                    m_arrived.append({round.at(i), measured.at(i)});
            }
            if (!m_arrived.isEmpty() && !m_applyTimer.isActive()) {
                const qint64 since = m_sinceApplied.isValid() ? m_sinceApplied.elapsed() : frameMilliseconds;
                m_applyTimer.start(static_cast<int>(std::max<qint64>(0, frameMilliseconds - since)));
            }
        }
    } catch (const std::exception&) {
        // Measuring is a courtesy: what failed stays unmeasured, and the next tick tries again.
        m_waiting.clear();
        m_waitingSet.clear();
    }
    m_measuringFiles = false;
}

void BudgetOperations::applyArrived()
{
    if (m_arrived.isEmpty())
        return;
    m_state.setState([this] {
        // The send mode may have turned compressed while these were measured without.
        const bool compressNow = m_state.sendMode == SendMode::compressedAndAnonymized;
        for (const auto& [path, measured] : std::as_const(m_arrived)) {
            m_state.fileBudgets.insert(path, measured);
            if (compressNow && measured.budget.textGoesIn && !measured.budget.compressedTokens)
                queue(path);
        }
        m_arrived.clear();
        recomputeSelectionBudget();
    });
    m_sinceApplied.start();
    if (!m_waiting.isEmpty())
        endsWithOwner(measureWaitingFiles());
}

void BudgetOperations::shownPromptChanged(bool atOnce)
{
    ++m_promptChanges;
    const PromptDisplayDocument& shown = *m_state.promptDisplayController;
    if (shown.isEmpty() || shown.looksLikeStatusText()) {
        m_promptPause.stop();
        if (m_state.promptBudget)
            m_state.setState([this] { m_state.promptBudget.reset(); });
        return;
    }
    if (!atOnce) {
        m_promptPause.start();
        return;
    }
    m_promptPause.stop();
    endsWithOwner(measureShownPrompt());
}

// One measure at a time; a change meanwhile is measured next, and only the figure of the
// text still on show reaches the window.
QCoro::Task<> BudgetOperations::measureShownPrompt()
{
    if (m_measuringPrompt) {
        m_measurePromptAgain = true;
        co_return;
    }
    m_measuringPrompt = true;
    try {
        do {
            m_measurePromptAgain = false;
            const PromptDisplayDocument& shown = *m_state.promptDisplayController;
            if (shown.isEmpty() || shown.looksLikeStatusText())
                continue;
            const quint64 change = m_promptChanges;
            QFuture<PromptBudget> measuring = QtConcurrent::run(&m_promptPool, [shared = shown.bytes()]() mutable {
                return measurePromptText(PromptDisplayDocument::ownCopy(std::move(shared)));
            });
            const PromptBudget budget = co_await guarded(&m_state, measuring);
            if (change == m_promptChanges && budget != m_state.promptBudget)
                m_state.setState([&] { m_state.promptBudget = budget; });
        } while (m_measurePromptAgain);
    } catch (const std::exception&) {
        // Measuring is a courtesy, but the flag must come down, or no prompt is measured again.
        m_measurePromptAgain = false;
    }
    m_measuringPrompt = false;
}

} // namespace tavrin
