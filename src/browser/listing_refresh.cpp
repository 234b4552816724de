#include "browser/browsing_operations.h"
#include "browser/directory_listing.h"
#include "browser/file_index.h"
#include "common/debug_console.h"
#include "common/failure.h"
#include "workspace/guarded_wait.h"
#include "workspace/my_home_page_state.h"
#include "workspace/platform_services.h"

#include <QtConcurrent/QtConcurrentRun>

using namespace std::chrono_literals;

namespace tavrin {

namespace {

struct RefreshedListing
{
    QList<DirectoryEntry> entries;
    bool unchanged = false;
    std::optional<QString> failure;
};

// On the worker: the folder read as a listing reads it, and whether that is what is shown. A
// listing that changed nothing is dropped here, where freeing it costs the window nothing.
RefreshedListing readAgain(const QString& folder, const QList<DirectoryEntry>& shown)
{
    RefreshedListing listing;
    try {
        listing.entries = listFolderForBrowsing(folder);
        listing.unchanged = listing.entries == shown;
        if (listing.unchanged)
            listing.entries.clear();
    } catch (const Failure& failure) {
        listing.failure = failure.description();
    }
    return listing;
}

// What the refresh replaced - a listing of a large folder, the index of every file of a
// project - is freed on a worker: freeing hundreds of thousands of paths takes tens of
// milliseconds, a frame or two of the window's.
template <typename... Held>
void releaseOnWorker(Held&&... held)
{
    QFuture<void> released = QtConcurrent::run([... held = std::forward<Held>(held)]() mutable {
        [[maybe_unused]] const auto dropped = std::make_tuple(std::move(held)...);
    });
}

} // namespace

QCoro::Task<> BrowsingOperations::refreshListing(bool userAsked)
{
    if (m_refreshing) {
        m_refreshAgain = true;
        m_againUserAsked |= userAsked;
        co_return;
    }
    m_refreshing = true;
    try {
        co_await guarded(&m_state, refreshOnce(userAsked));
        while (m_refreshAgain) {
            m_refreshAgain = false;
            const bool asked = std::exchange(m_againUserAsked, false);
            co_await guarded(&m_state, refreshOnce(asked));
        }
    } catch (const OwnerGone&) {
        throw;
    } catch (const std::exception& error) {
        console::writeLine(u"刷新目录内容时出错: "_qs + QString::fromLocal8Bit(error.what()));
    }
    m_refreshing = false;
    m_refreshAgain = false;
    m_againUserAsked = false;
}

QCoro::Task<> BrowsingOperations::refreshOnce(bool userAsked)
{
    // While a listing or a pick is under way, what it shows next is newer than a refresh.
    if (!m_state.currentDirectoryPath || m_state.isLoading)
        co_return;
    const QString folder = *m_state.currentDirectoryPath;
    QList<DirectoryEntry> shown = m_state.directoryEntries;
    // Held until the new index is in place, so that the old one is not freed on the UI thread.
    std::shared_ptr<const FileIndex> previousIndex = m_state.fileIndex;
    QCoro::Task<> indexing = m_state.refreshFileIndex();
    QFuture<RefreshedListing> reading = QtConcurrent::run([folder, shown] { return readAgain(folder, shown); });
    const RefreshedListing listing = co_await guarded(&m_state, std::move(reading));

    // A listing that finished meanwhile, or a move to another folder, decides what is shown.
    const bool stillShown
        = m_state.currentDirectoryPath == folder && !m_state.isLoading && m_state.directoryEntries.isSharedWith(shown);
    if (listing.failure) {
        console::writeLine(u"加载目录内容时出错: "_qs + *listing.failure);
        if (stillShown && !m_state.directoryEntries.isEmpty())
            m_state.setState([this] { m_state.directoryEntries.clear(); });
        if (userAsked)
            m_platform.showMessage(u"加载目录内容失败: "_qs + *listing.failure, MessageTone::standard, 3s);
    } else if (stillShown && !listing.unchanged) {
        m_state.setState([&] { m_state.directoryEntries = listing.entries; });
    }
    co_await guarded(&m_state, std::move(indexing));
    releaseOnWorker(std::move(shown), std::move(previousIndex));
}

} // namespace tavrin
