// Responsiveness of the file list and the prompt viewer at scale, measured on the real panels
// in an offscreen window:
//   1. listing a folder of 100,000 files and showing it (model reset and a painted frame),
//      against `ls -f | sort` of the same folder;
//   2. ticking one file in that folder: the state change and the repaint, and the same through
//      a mouse click (which also stores the settings, as every tick does), both with another
//      file ticked already and as the first tick (which brings up the ticked-files section);
//   3. loading a 20 MB prompt into the viewer, and one made of a single 5 MiB line: the time
//      until the viewer first paints some of it, the time until all of it is in the document,
//      and the longest the window stood still from the load until half a second after it
//      (Scintilla wraps the lines off screen while the window is idle);
//   4. typing into the 20 MB prompt, at its middle and at its end: one key press and the
//      repaint that follows; and jumping to its end (Ctrl+End) right after it is shown;
//   5. the work on a selected 20 MB prompt in a project's prompt folder that the user does not
//      wait for but the window must not stand still for: the history reloaded by a listing of
//      the project (the prompt unchanged), the copy button, and writing an edit back when the
//      text loses the focus. Each as the longest wait of an input event, from the step until
//      its work is done and a little after;
//   4b. typing at the end of the 20 MB prompt selected in that history as a user does, with the
//      event loop running between keys and pauses that let its figure and the write-back run;
//   6. ticking one more file with 10,000 source files ticked, the request panel showing their
//      token budget: with all of them measured, and right after they were ticked unmeasured,
//      while the worker measures them; and, for the latter, how long until the budget is
//      complete and the longest an input event waited meanwhile; ticking one more through the
//      operation a click calls, which stores the settings; and storing the settings with them
//      ticked: the time the UI thread spends, and the time until the file is written;
//   7. reading the folder of 100,000 files again (F5, or the window activated), with nothing
//      changed and with one file added: the longest wait of an input event, and until done
//      (the go-to-file index of the whole data folder is read again too).
// Times are medians of --runs runs after one warm-up run.
//
//   QT_QPA_PLATFORM=offscreen bench_panels [--files 100000] [--prompt-mb 20] [--runs 7] [--data DIR]

#include "browser/file_list_panel.h"
#include "common/utf8_text.h"
#include "history/prompt_files.h"
#include "history/prompt_text.h"
#include "panels/prompt_editor.h"
#include "panels/prompt_viewer_panel.h"
#include "panels/request_panel.h"
#include "settings/preferences_store.h"
#include "settings/secret_store.h"
#include "workspace/handles.h"
#include "workspace/my_home_page_state.h"
#include "workspace/qt_platform_services.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHBoxLayout>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

using namespace tavrin;
using namespace std::chrono_literals;

namespace {

class NoSecrets final : public SecretStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString) override { co_return std::nullopt; }
    QCoro::Task<> write(QString, QString) override { co_return; }
    QCoro::Task<> remove(QString) override { co_return; }
};

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Milliseconds of one run of `work`, median over `runs` after a warm-up.
double measure(int runs, const std::function<void()>& prepare, const std::function<void()>& work)
{
    QList<double> times;
    for (int run = 0; run <= runs; ++run) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        work();
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        if (run > 0)
            times.append(ms);
    }
    return median(times);
}

void makeManyFiles(const QString& folder, int count)
{
    QDir().mkpath(folder);
    if (QDir(folder).count() >= static_cast<uint>(count))
        return;
    std::fprintf(stderr, "making %d files in %s ...\n", count, qPrintable(folder));
    for (int i = 0; i < count; ++i) {
        QFile file(folder + u"/source_file_%1.cpp"_qs.arg(i, 6, 10, QChar(u'0')));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot create %s", qPrintable(file.fileName()));
    }
}

QString makePrompt(const QString& folder, int megabytes)
{
    QDir().mkpath(folder);
    const QString path = folder + u"/prompt_20240315_142507.txt"_qs;
    const qint64 size = qint64(megabytes) * 1024 * 1024;
    if (QFileInfo(path).size() >= size)
        return path;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot create %s", qPrintable(path));
    const QByteArray lines[] = {
        "    for (int index = 0; index < count; ++index) { total += values[index] * weight; }\n",
        "// 计算每个文件的校验和，并在结果中记录原始路径与大小。\n",
        "    return QStringLiteral(\"result\") + QString::number(total);\n",
        "\n",
    };
    qint64 written = 0;
    for (int i = 0; written < size; ++i)
        written += file.write(lines[i % 4]);
    return path;
}

// Source files of about 2 KB each, the size of a typical header.
QStringList makeBudgetFiles(const QString& folder, int count)
{
    QDir().mkpath(folder);
    QStringList paths;
    const QByteArray body = QByteArray("// 计算每个文件的校验和，并在结果中记录原始路径与大小。\n"
                                       "    for (int index = 0; index < count; ++index) { total += values[index]; }\n")
                                .repeated(16);
    for (int i = 0; i < count; ++i) {
        paths.append(folder + u"/budget_%1.cpp"_qs.arg(i, 6, 10, QChar(u'0')));
        if (QFileInfo(paths.last()).size() == body.size())
            continue;
        QFile file(paths.last());
        if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size())
            qFatal("cannot create %s", qPrintable(paths.last()));
    }
    return paths;
}

// A minified file or a base64 blob: one line without a break opportunity.
QString makeOneLinePrompt(const QString& folder, int mebibytes)
{
    QDir().mkpath(folder);
    const QString path = folder + u"/prompt_20240315_142508.txt"_qs;
    const qint64 size = qint64(mebibytes) * 1024 * 1024;
    if (QFileInfo(path).size() == size)
        return path;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(size, 'a')) != size)
        qFatal("cannot create %s", qPrintable(path));
    return path;
}

// Times of one load of the large prompt, each a median over the runs.
struct PromptLoad
{
    double firstPaint = 0; // until the viewer has painted the first of its text
    double complete = 0; // until the whole text is in the document
    double longestStall = 0; // the longest an input event waited for the UI thread
};

// Notes when the viewer first paints some text. The paint is delivered here, inside the
// filter, so that the time taken includes the painting.
class FirstPaintWatch : public QObject
{
public:
    FirstPaintWatch(PromptEditor* editor, QElapsedTimer& clock)
        : m_editor(editor)
        , m_clock(clock)
    {
        editor->viewport()->installEventFilter(this);
    }
    void reset() { m_paintedAt = -1; }
    double paintedAt() const { return m_paintedAt; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || m_delivering || m_paintedAt >= 0 || m_editor->length() == 0)
            return false;
        m_delivering = true;
        QCoreApplication::sendEvent(watched, event);
        m_delivering = false;
        m_paintedAt = static_cast<double>(m_clock.nsecsElapsed()) / 1e6;
        return true;
    }

private:
    PromptEditor* m_editor;
    QElapsedTimer& m_clock;
    double m_paintedAt = -1;
    bool m_delivering = false;
};

// Stands in for the window system: from another thread it posts an event every 5 ms, the way
// input arrives, and notes how long each one waited for the UI thread. The longest wait is
// the longest the window could not react to a key or a click.
class InputProbe : public QObject
{
public:
    explicit InputProbe(const QElapsedTimer& clock)
        : m_clock(clock)
    {
    }
    void start()
    {
        m_longestWait = 0;
        m_running = true;
        m_thread.reset(QThread::create([this] {
            while (m_running) {
                QCoreApplication::postEvent(this, new Stamp(now()));
                QThread::msleep(5);
            }
        }));
        m_thread->start();
    }
    // The longest wait since start().
    double stop()
    {
        m_running = false;
        m_thread->wait();
        QCoreApplication::removePostedEvents(this);
        return m_longestWait;
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != Stamp::kind())
            return QObject::event(event);
        m_longestWait = std::max(m_longestWait, now() - static_cast<Stamp*>(event)->postedAt);
        return true;
    }

private:
    struct Stamp : QEvent
    {
        explicit Stamp(double at)
            : QEvent(kind())
            , postedAt(at)
        {
        }
        static QEvent::Type kind()
        {
            static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
            return type;
        }
        double postedAt;
    };
    double now() const { return static_cast<double>(m_clock.nsecsElapsed()) / 1e6; }

    const QElapsedTimer& m_clock;
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_running = false;
    double m_longestWait = 0;
};

PromptLoad measurePromptLoad(MyHomePageState& state, PromptEditor* editor, const QString& prompt, int runs)
{
    const PromptDisplayDocument* document = state.promptDisplayController;
    QElapsedTimer clock;
    FirstPaintWatch paint(editor, clock);
    InputProbe input(clock);
    QEventLoop loop;
    double completeAt = -1;
    QObject::connect(document, &PromptDisplayDocument::replaced, &loop, [&] {
        if (completeAt < 0 && document->file() == prompt) {
            completeAt = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            // The paint, and the wrapping of the lines off screen while the window is idle,
            // still count as time the window may stand still.
            QTimer::singleShot(500, &loop, &QEventLoop::quit);
        }
    });

    QList<double> firstPaints, completes, stalls;
    for (int run = 0; run <= runs; ++run) {
        state.setState([&] { state.selectedPromptFile.reset(); });
        state._loadSelectedPromptContent();
        QCoreApplication::processEvents();
        paint.reset();
        completeAt = -1;
        clock.start();
        input.start();
        state.setState([&] { state.selectedPromptFile = prompt; });
        state._loadSelectedPromptContent();
        QTimer giveUp;
        giveUp.callOnTimeout(&loop, [] { qFatal("the prompt never got into the viewer"); });
        giveUp.start(60000);
        loop.exec();
        const double longestWait = input.stop();
        if (run == 0)
            continue;
        firstPaints.append(paint.paintedAt());
        completes.append(completeAt);
        stalls.append(longestWait);
    }
    return {median(firstPaints), median(completes), median(stalls)};
}

double lsSortMilliseconds(const QString& folder, int runs)
{
    return measure(
        runs, [] {},
        [&] {
            QProcess::execute(u"sh"_qs, {u"-c"_qs, u"ls -f \"$0\" | sort > /dev/null"_qs, folder});
        });
}

// The longest an input event waited from `step` until `done` holds and `after` later: work
// that the step leaves to the event loop or to a worker still counts when it comes back to the
// UI thread. Also the time until `done`. Medians over the runs after a warm-up.
struct Stall
{
    double longestWait = 0;
    double done = 0;
};

Stall measureStall(int runs, const std::function<void()>& prepare, const std::function<void()>& step,
                   const std::function<bool()>& done, std::chrono::milliseconds after)
{
    QElapsedTimer clock;
    InputProbe input(clock);
    QList<double> waits, dones;
    for (int run = 0; run <= runs; ++run) {
        prepare();
        QCoreApplication::processEvents();
        clock.start();
        input.start();
        step();
        QEventLoop loop;
        QTimer poll;
        double doneAt = -1;
        poll.callOnTimeout(&loop, [&] {
            if (doneAt < 0 && done()) {
                doneAt = static_cast<double>(clock.nsecsElapsed()) / 1e6;
                QTimer::singleShot(after, &loop, &QEventLoop::quit);
            } else if (doneAt < 0 && clock.elapsed() > 60000) {
                qFatal("the work never finished");
            }
        });
        poll.start(1);
        loop.exec();
        const double longestWait = input.stop();
        if (run == 0)
            continue;
        waits.append(longestWait);
        dones.append(doneAt);
    }
    return {median(waits), median(dones)};
}

// A project whose prompt folder holds a copy of the large prompt as its only prompt.
QString makeHistoryProject(const QString& folder, const QString& prompt)
{
    const QString prompts = promptFolderPath(folder);
    QDir().mkpath(prompts);
    const QString copy = prompts + u"/prompt_20240315_142509.txt"_qs;
    if (!QFileInfo::exists(copy) && !QFile::copy(prompt, copy))
        qFatal("cannot copy the prompt to %s", qPrintable(copy));
    QFile source(folder + u"/main.cpp"_qs);
    if (!source.exists() && (!source.open(QIODevice::WriteOnly) || source.write("int main() {}\n") < 0))
        qFatal("cannot create %s", qPrintable(source.fileName()));
    return copy;
}

// Keys typed at the end of the large prompt as a user types them: some 25 a second, with the
// event loop running between them, in bursts with pauses long enough for the prompt to be
// measured again and the edit to be written back while the next burst is typed. Each key is
// timed from its press until the window has painted it.
struct Typing
{
    double medianKey = 0;
    double slowestKey = 0;
    double longestWait = 0; // of an input event, over the whole typing
    int keys = 0;
};

Typing measureTypingLikeAUser(QWidget& window, PromptEditor* editor, int bursts, int keysPerBurst)
{
    QElapsedTimer clock;
    InputProbe input(clock);
    editor->setFocus();
    editor->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    window.repaint();
    QList<double> keys;
    clock.start();
    input.start();
    for (int burst = 0; burst < bursts; ++burst) {
        for (int key = 0; key < keysPerBurst; ++key) {
            QElapsedTimer timer;
            timer.start();
            QTest::keyClick(editor, Qt::Key_A);
            window.repaint();
            keys.append(static_cast<double>(timer.nsecsElapsed()) / 1e6);
            QTest::qWait(40);
        }
        // Past the pause of the prompt's figure and that of the write-back.
        QTest::qWait(1300);
    }
    const double longestWait = input.stop();
    return {median(keys), *std::max_element(keys.cbegin(), keys.cend()), longestWait, static_cast<int>(keys.size())};
}

void printTyping(const Typing& typing)
{
    std::printf("%-58s %9.2f  (target <= 16)\n", "type at its end like a user: median key and repaint",
                typing.medianKey);
    std::printf("%-58s %9.2f\n", "  slowest key", typing.slowestKey);
    std::printf("%-58s %9.2f  (target < 33)\n", "  longest wait of an input event while typing", typing.longestWait);
    std::printf("%-58s %9d\n", "  keys typed", typing.keys);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{u"files"_qs, u"Files in the large folder."_qs, u"n"_qs, u"100000"_qs},
                       {u"prompt-mb"_qs, u"Size of the large prompt."_qs, u"mb"_qs, u"20"_qs},
                       {u"runs"_qs, u"Measured runs per figure."_qs, u"n"_qs, u"7"_qs},
                       {u"data"_qs, u"Folder for the generated project (kept between runs)."_qs, u"dir"_qs,
                        QDir::tempPath() + u"/tavrin-bench-panels"_qs}});
    parser.process(app);
    const int fileCount = parser.value(u"files"_qs).toInt();
    const int promptMegabytes = parser.value(u"prompt-mb"_qs).toInt();
    const int runs = parser.value(u"runs"_qs).toInt();
    const QString root = parser.value(u"data"_qs);
    const QString many = root + u"/many"_qs;
    makeManyFiles(many, fileCount);
    // Outside the prompt folder, so that the listings do not load it into the viewer.
    const QString prompt = makePrompt(root + u"/large-prompt"_qs, promptMegabytes);
    const QString oneLinePrompt = makeOneLinePrompt(root + u"/one-line-prompt"_qs, 5);

    QTemporaryDir config;
    PreferencesStore preferences(config.filePath(u"preferences.json"_qs));
    NoSecrets secrets;
    QtPlatformServices platform;
    MyHomePageState state(platform, preferences, secrets);
    state.setState([&] {
        state.isLoading = false;
        state.initialDirectoryPath = root;
        state.currentDirectoryPath = root;
        state.promptsSaveDirectoryPath = root + u"/.qzr_prompts"_qs;
    });

    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* fileList = new FileListPanel(state, &window);
    auto* viewer = new PromptViewerPanel(state, &window);
    row->addWidget(fileList, 3);
    row->addWidget(new RequestPanel(state, &window), 4);
    row->addWidget(viewer, 3);
    window.resize(1200, 650);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        qFatal("the window was never shown");
    auto* entryView = fileList->findChild<QAbstractItemView*>(u"entryListView"_qs);
    auto* editor = viewer->findChild<PromptEditor*>(u"promptDisplayEditor"_qs);

    // 1. Listing and showing. The clock stops when the entries are on screen: the listing
    // then goes on to store the settings and reload the history, which the user does not wait for.
    const auto waitUntil = [](const std::function<bool()>& done) {
        while (!done())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    };
    QElapsedTimer clock;
    double shownAt = -1;
    QObject::connect(&state, &MyHomePageState::changed, &window, [&] {
        if (shownAt < 0 && !state.isLoading && state.directoryEntries.size() == fileCount) {
            window.repaint();
            shownAt = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        }
    });
    QList<double> listings;
    for (int run = 0; run <= runs; ++run) {
        state.setState([&] { state.directoryEntries.clear(); });
        QCoreApplication::processEvents();
        shownAt = -1;
        clock.start();
        state._loadDirectoryContents(many);
        waitUntil([&] { return shownAt >= 0; });
        if (run > 0)
            listings.append(shownAt);
    }
    const double listing = median(listings);
    const double lsSort = lsSortMilliseconds(many, runs);
    waitUntil([&] { return entryView->model()->rowCount() == fileCount; });
    QCoreApplication::processEvents();

    // 2. Ticking one file near the top of the list. Each figure ends after the posted layout
    // work has run and the window has been painted again.
    const QModelIndex target = entryView->indexAt(QPoint(40, entryView->viewport()->height() / 4));
    const QString targetPath = state.directoryEntries.at(target.row()).path;
    const QString otherPath = state.directoryEntries.first().path;
    const QPoint centre = entryView->visualRect(target).center();
    const auto settleAndPaint = [&] {
        QCoreApplication::processEvents();
        window.repaint();
    };
    const auto selectOnly = [&](const QStringList& paths) {
        return [&, paths] {
            state.setState([&] { state.selectedFilePaths = OrderedPathSet(paths); });
            settleAndPaint();
        };
    };
    const double tickState = measure(runs, selectOnly({otherPath}), [&] {
        state.setState([&] { state.selectedFilePaths.insert(targetPath); });
        settleAndPaint();
    });
    const double tickClick = measure(runs, selectOnly({otherPath}), [&] {
        QTest::mouseClick(entryView->viewport(), Qt::LeftButton, {}, centre);
        settleAndPaint();
    });
    if (!state.selectedFilePaths.contains(targetPath))
        qFatal("the click did not tick the file");
    const double firstTickState = measure(runs, selectOnly({}), [&] {
        state.setState([&] { state.selectedFilePaths.insert(targetPath); });
        settleAndPaint();
    });
    const double firstTick = measure(runs, selectOnly({}), [&] {
        QTest::mouseClick(entryView->viewport(), Qt::LeftButton, {}, centre);
        settleAndPaint();
    });
    const double save = measure(
        runs, [] {}, [&] { state._saveState(); });

    // 7. Reading the folder again.
    double refreshSameStall = -1, refreshSameDone = -1, refreshAddedStall = -1, refreshAddedDone = -1;
#if __has_include("browser/listing_refresh.cpp")
    {
        std::optional<QCoro::Task<>> refreshing;
        const auto refresh = [&] { refreshing.emplace(state.refreshListing(true)); };
        const auto refreshed = [&] { return refreshing->isReady(); };
        const Stall same = measureStall(
            runs, [] {}, refresh, refreshed, 100ms);
        const QString added = many + u"/source_file_added.cpp"_qs;
        const Stall oneAdded = measureStall(
            runs,
            [&] {
                QFile::remove(added);
                QCoro::waitFor(state.refreshListing(true));
                QFile file(added);
                if (!file.open(QIODevice::WriteOnly))
                    qFatal("cannot create %s", qPrintable(added));
            },
            refresh, refreshed, 100ms);
        if (state.directoryEntries.size() != fileCount + 1)
            qFatal("the refresh did not show the file added");
        QFile::remove(added);
        QCoro::waitFor(state.refreshListing(true));
        refreshSameStall = same.longestWait;
        refreshSameDone = same.done;
        refreshAddedStall = oneAdded.longestWait;
        refreshAddedDone = oneAdded.done;
    }
#endif

    // 6. Ticking with 10,000 files ticked.
    const QStringList budgetFiles = makeBudgetFiles(root + u"/budget"_qs, 10001);
    const QStringList tenThousand = budgetFiles.mid(0, 10000);
    const QString oneMore = budgetFiles.last();
    const auto waitForBudget = [&] {
#if __has_include("prompt/budget_operations.h")
        waitUntil([&] { return state.selectionBudget.waiting == 0; });
#endif
    };
    const auto tickTenThousand = [&](bool measured) {
        state.setState([&] { state.selectedFilePaths.clear(); });
#if __has_include("prompt/budget_operations.h")
        if (!measured)
            state.setState([&] { state.fileBudgets.clear(); });
#endif
        state.setState([&] { state.selectedFilePaths = OrderedPathSet(tenThousand); });
        if (measured)
            waitForBudget();
        settleAndPaint();
    };
    const auto tickOneMore = [&] {
        state.setState([&] { state.selectedFilePaths.insert(oneMore); });
        settleAndPaint();
    };
    const double tickMeasured = measure(
        runs, [&] { tickTenThousand(true); }, tickOneMore);
    const double tickMeasuring = measure(
        runs, [&] { tickTenThousand(false); }, tickOneMore);
    const double tickOperation = measure(
        runs, [&] { tickTenThousand(true); },
        [&] {
            state.setFileSelected(oneMore, true);
            settleAndPaint();
        });
    // Storing the settings with 10,000 ticked: each save waits for the one before.
    state.setState([&] { state.selectedFilePaths = OrderedPathSet(tenThousand); });
    std::optional<QCoro::Task<>> saving;
    const double saveTenThousand = measure(
        runs,
        [&] {
            if (saving)
                QCoro::waitFor(std::move(*saving));
            saving.reset();
        },
        [&] { saving.emplace(state._saveState()); });
    QCoro::waitFor(std::move(*saving));
    const double savedTenThousand = measure(
        runs, [] {}, [&] { QCoro::waitFor(state._saveState()); });
    QList<double> catchUps, catchUpStalls;
    for (int run = 0; run < runs; ++run) {
        tickTenThousand(true);
        InputProbe input(clock);
        clock.start();
        input.start();
        tickTenThousand(false);
        waitForBudget();
        catchUps.append(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        catchUpStalls.append(input.stop());
    }
    state.setState([&] { state.selectedFilePaths.clear(); });

    // 3. Loading the large prompts, on a running event loop as the user sees it.
    const qint64 promptBytes = QFileInfo(prompt).size();
    const PromptLoad oneLineLoad = measurePromptLoad(state, editor, oneLinePrompt, runs);
    if (!state.promptDisplayController->isCut())
        qFatal("the 5 MiB line was not cut");
    const PromptLoad promptLoad = measurePromptLoad(state, editor, prompt, runs);
    // Its parts: reading the file and looking for over-long lines, done on a worker thread.
    const double read = measure(
        runs, [] {}, [&] { promptTextFromBytes(readUtf8FileBytes(prompt)); });
    if (state.promptDisplayController->bytes().size() != promptBytes)
        qFatal("the prompt was not loaded");

    // 4. Typing into it, in the middle of the text and at its end.
    editor->setFocus();
    const auto typeAt = [&](long position) {
        editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, position);
        window.repaint();
        return measure(
            std::max(runs * 5, 100), [] {},
            [&] {
                QTest::keyClick(editor, Qt::Key_A);
                window.repaint();
            });
    };
    const double typingMiddle = typeAt(static_cast<long>(promptBytes / 2));
    const double typingEnd = typeAt(static_cast<long>(promptBytes) + std::max(runs * 5, 100));
    // Jumping to the end right after the prompt is shown, before the idle wrapping is done.
    const double jumpToEnd = measure(
        runs,
        [&] {
            state.setState([&] { state.selectedPromptFile.reset(); });
            QCoro::waitFor(state._loadSelectedPromptContent());
            state.setState([&] { state.selectedPromptFile = prompt; });
            QCoro::waitFor(state._loadSelectedPromptContent());
            window.repaint();
        },
        [&] {
            QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
            window.repaint();
        });

    // 5. The large prompt selected in a project's history. The focus listener is connected
    // as the workspace's initialisation does; the rest of that (a restore) is not wanted here.
    // What the machine itself adds: the window idle, nothing to do.
    const Stall idle = measureStall(
        runs, [] {}, [] {}, [] { return true; }, 500ms);
    const QString historyRoot = root + u"/history-project"_qs;
    const QString historyPrompt = makeHistoryProject(historyRoot, prompt);
    QObject::connect(state.promptDisplayFocusNode, &FocusHandle::focusChanged, &state,
                     &MyHomePageState::_handlePromptDisplayFocusChange);
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        qFatal("the window never became active");
    PromptDisplayDocument* document = state.promptDisplayController;
    state.setState([&] {
        state.initialDirectoryPath = historyRoot;
        state.currentDirectoryPath = historyRoot;
        state.promptsSaveDirectoryPath = promptFolderPath(historyRoot);
        state.selectedPromptFile.reset();
    });
    QCoro::waitFor(state._loadSavedPrompts());
    waitUntil([&] { return document->file() == historyPrompt; });
    const auto shownUnedited = [&] {
        if (state.selectedPromptFile != historyPrompt || document->file() != historyPrompt || document->isEdited())
            qFatal("the history's prompt is not shown as it is in its file");
    };
    std::optional<QCoro::Task<>> historyListing;
    const Stall reload = measureStall(
        runs, shownUnedited, [&] { historyListing.emplace(state._loadDirectoryContents(historyRoot)); },
        [&] { return historyListing->isReady(); }, 500ms);
    shownUnedited();
    std::optional<QCoro::Task<>> reloading;
    const Stall reloadAlone = measureStall(
        runs, shownUnedited, [&] { reloading.emplace(state._loadSavedPrompts()); },
        [&] { return reloading->isReady(); }, 500ms);
    shownUnedited();

    auto* copyButton = viewer->findChild<QToolButton*>(u"copyPromptButton"_qs);
    const Stall copy = measureStall(
        runs, [&] { QGuiApplication::clipboard()->clear(); }, [&] { QTest::mouseClick(copyButton, Qt::LeftButton); },
        [] { return true; }, 200ms);
    if (QGuiApplication::clipboard()->text().toUtf8() != document->bytes())
        qFatal("the prompt did not reach the clipboard whole");

    const Stall writeBack = measureStall(
        runs,
        [&] {
            editor->setFocus();
            editor->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
            QTest::keyClick(editor, Qt::Key_A);
            if (!document->isEdited() || !state.promptDisplayFocusNode->hasFocus())
                qFatal("the prompt was not edited in the viewer");
        },
        [&] { entryView->setFocus(); }, [&] { return !document->isEdited(); }, 100ms);
    if (QFileInfo(historyPrompt).size() != document->bytes().size())
        qFatal("the edit was not written back");
    const Typing typing = measureTypingLikeAUser(window, editor, 5, 20);
    QTest::qWait(1300);
    if (document->isEdited() || QFileInfo(historyPrompt).size() != document->bytes().size())
        qFatal("the typing was not written back");

    std::printf("folder of %d files, prompt of %.1f MB, median of %d runs (ms)\n", fileCount,
                static_cast<double>(promptBytes) / (1024.0 * 1024.0), runs);
    std::printf("%-58s %9.2f\n", "list and show the folder", listing);
    std::printf("%-58s %9.2f\n", "ls -f | sort", lsSort);
    std::printf("%-58s %9.2f  (target <= 2.00)\n", "  ratio", listing / lsSort);
    std::printf("%-58s %9.2f  (target < 16)\n", "tick a second file: state change and repaint", tickState);
    std::printf("%-58s %9.2f  (target < 16)\n", "tick a second file: click, settings stored, repaint", tickClick);
    std::printf("%-58s %9.2f\n", "  of which: storing the settings", save);
    std::printf("%-58s %9.2f  (target < 16)\n", "tick the first file: state change, section shown, repaint",
                firstTickState);
    std::printf("%-58s %9.2f  (target < 16)\n", "tick the first file: click, settings stored, repaint", firstTick);
    std::printf("%-58s %9.2f  (target < 16)\n", "10,000 ticked and measured: tick one more, repaint", tickMeasured);
    std::printf("%-58s %9.2f  (target < 16)\n", "10,000 ticked, being measured: tick one more, repaint", tickMeasuring);
    std::printf("%-58s %9.2f  (target < 16)\n", "10,000 ticked: tick one more by its operation, settings",
                tickOperation);
    std::printf("%-58s %9.2f\n", "10,000 ticked: store the settings, time on the UI thread", saveTenThousand);
    std::printf("%-58s %9.2f\n", "10,000 ticked: store the settings, until written", savedTenThousand);
    std::printf("%-58s %9.2f\n", "10,000 ticked: until their budget is complete", median(catchUps));
    std::printf("%-58s %9.2f  (target < 16)\n", "  longest wait of an input event meanwhile", median(catchUpStalls));
    if (refreshSameStall >= 0) {
        std::printf("%-58s %9.2f  (target < 16)\n", "refresh, nothing changed: longest wait of an input event",
                    refreshSameStall);
        std::printf("%-58s %9.2f\n", "  refresh done (folder and index)", refreshSameDone);
        std::printf("%-58s %9.2f  (target < 33)\n", "refresh, one file added: longest wait of an input event",
                    refreshAddedStall);
        std::printf("%-58s %9.2f\n", "  refresh done, the file shown", refreshAddedDone);
    }
    std::printf("%-58s %9.2f  (target < 250)\n", "load the prompt: first paint of its text", promptLoad.firstPaint);
    std::printf("%-58s %9.2f  (target < 250)\n", "load the prompt: all of it in the viewer", promptLoad.complete);
    std::printf("%-58s %9.2f  (target < 100)\n", "load the prompt: longest wait of an input event",
                promptLoad.longestStall);
    std::printf("%-58s %9.2f\n", "  of which: read, check, find long lines (worker)", read);
    std::printf("%-58s %9.2f  (target < 100)\n", "type one key in its middle and repaint", typingMiddle);
    std::printf("%-58s %9.2f  (target <= 16)\n", "type one key at its end and repaint", typingEnd);
    std::printf("%-58s %9.2f  (target < 100)\n", "jump to its end right after it is shown", jumpToEnd);
    std::printf("%-58s %9.2f  (target < 250)\n", "5 MiB line: first paint of its text", oneLineLoad.firstPaint);
    std::printf("%-58s %9.2f  (target < 250)\n", "5 MiB line: shown cut in the viewer", oneLineLoad.complete);
    std::printf("%-58s %9.2f  (target < 100)\n", "5 MiB line: longest wait of an input event",
                oneLineLoad.longestStall);
    std::printf("%-58s %9.2f\n", "idle window: longest wait of an input event", idle.longestWait);
    std::printf("%-58s %9.2f  (target < 33)\n", "history reload by listing: longest wait of an input event",
                reload.longestWait);
    std::printf("%-58s %9.2f\n", "  listing and reload done", reload.done);
    std::printf("%-58s %9.2f  (target < 33)\n", "history reload alone: longest wait of an input event",
                reloadAlone.longestWait);
    std::printf("%-58s %9.2f  (target < 33)\n", "copy the prompt: longest wait of an input event", copy.longestWait);
    std::printf("%-58s %9.2f  (target < 33)\n", "write an edit back: longest wait of an input event",
                writeBack.longestWait);
    std::printf("%-58s %9.2f\n", "  until the file is written", writeBack.done);
    printTyping(typing);
    return 0;
}
