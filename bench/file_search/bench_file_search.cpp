// The go-to-file search on a project of 100,000 files, measured three ways for every key of a
// few queries typed one character after the other:
//   1. the matcher alone: one search over the whole index, as the worker thread runs it for the
//      first key (later keys look only among the matches of the key before);
//   2. through the real file list panel in an offscreen window: from the key press in the box
//      until the matches are in the list (the search on the worker, the hop back to the UI
//      thread, the state change and the list's update);
//   3. `find . -type f | grep -i` of the same characters in order ("f.*l.*p"), run in the root.
// And the index build against `find . -type f`. Times are medians of --runs runs after a
// warm-up run.
//
//   QT_QPA_PLATFORM=offscreen bench_file_search [--files 100000] [--runs 7] [--data DIR]

#include "browser/file_index.h"
#include "browser/file_list_panel.h"
#include "browser/file_search_operations.h"
#include "settings/preferences_store.h"
#include "settings/secret_store.h"
#include "workspace/my_home_page_state.h"
#include "workspace/qt_platform_services.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

using namespace tavrin;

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

double milliseconds(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Milliseconds of one run of `work`, median over `runs` after a warm-up.
double measure(int runs, const std::function<void()>& work)
{
    QList<double> times;
    for (int run = 0; run <= runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        if (run > 0)
            times.append(milliseconds(timer));
    }
    return median(times);
}

const QStringList words{u"file"_qs,   u"list"_qs,   u"panel"_qs,  u"window"_qs, u"parser"_qs,
                        u"socket"_qs, u"buffer"_qs, u"render"_qs, u"config"_qs, u"thread"_qs,
                        u"widget"_qs, u"model"_qs,  u"view"_qs,   u"cache"_qs,  u"index"_qs,
                        u"query"_qs,  u"token"_qs,  u"stream"_qs, u"event"_qs,  u"timer"_qs};
const QStringList areas{u"app"_qs, u"core"_qs, u"net"_qs,  u"ui"_qs,   u"db"_qs,
                        u"io"_qs,  u"util"_qs, u"test"_qs, u"docs"_qs, u"tools"_qs};
const QStringList extensions{u"cpp"_qs, u"h"_qs, u"py"_qs, u"md"_qs, u"json"_qs};

// A project shaped like a large source tree: src/<area>/<module>/<file>, names made of words.
void makeProject(const QString& root, int files)
{
    const QString done = root + u"/.made-%1"_qs.arg(files);
    if (QFile::exists(done))
        return;
    QDir(root).removeRecursively();
    std::fprintf(stderr, "making %d files in %s ...\n", files, qPrintable(root));
    const int modules = std::max(1, files / 1000); // a hundred files per module, ten areas
    for (int i = 0; i < files; ++i) {
        const int module = (i / 100) % modules;
        const QString folder = root + u"/src/"_qs + areas[(i / 100 / modules) % areas.size()] + u'/'
            + words[module % 20] + u'_' + words[(module / 20 + 3) % 20] + QString::number(module);
        if (i % 100 == 0)
            QDir().mkpath(folder);
        const QString name = words[i % 20] + u'_' + words[(i / 20) % 20] + u'_' + words[(i / 7 + 5) % 20]
            + QString::number(i) + u'.' + extensions[i % extensions.size()];
        QFile file(folder + u'/' + name);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot create %s", qPrintable(file.fileName()));
    }
    QFile marker(done);
    if (!marker.open(QIODevice::WriteOnly))
        qFatal("cannot create %s", qPrintable(done));
}

// The characters in order, anything between them: what the search matches, as a grep pattern.
QString subsequencePattern(const QString& typed)
{
    QStringList parts;
    for (QChar c : typed)
        parts.append(QRegularExpression::escape(QString(c)));
    return parts.join(u".*"_qs);
}

double findGrepMilliseconds(const QString& root, const QString& typed, int runs)
{
    return measure(runs, [&] {
        QProcess::execute(u"sh"_qs,
                          {u"-c"_qs, u"cd \"$0\" && find . -type f | grep -i -e \"$1\" > /dev/null"_qs, root,
                           subsequencePattern(typed)});
    });
}

// From one key press in the box until the matches that answer it are in the state.
double panelKeyMilliseconds(MyHomePageState& state, QLineEdit* box, QChar key)
{
    const QList<DirectoryEntry> before = state.fileSearchResults;
    QEventLoop loop;
    const auto connection = QObject::connect(&state, &MyHomePageState::changed, &loop, [&] {
        if (state.fileSearchResults.constData() != before.constData())
            loop.quit();
    });
    QTimer::singleShot(10000, &loop, [] { qFatal("no matches came back"); });
    QElapsedTimer timer;
    timer.start();
    QTest::keyClick(box, key.toLatin1());
    if (state.fileSearchResults.constData() == before.constData())
        loop.exec();
    const double elapsed = milliseconds(timer);
    QObject::disconnect(connection);
    return elapsed;
}

struct QueryFigures
{
    QList<double> search, panel, findGrep; // one median per key
};

QueryFigures measureQuery(const FileIndex& index, MyHomePageState& state, QLineEdit* box, const QString& query,
                          const QString& root, int runs)
{
    QueryFigures figures;
    QList<QList<double>> panelRuns(query.size());
    for (int run = 0; run <= runs; ++run) {
        state.closeFileSearch();
        state.openFileSearch();
        QCoreApplication::processEvents();
        for (qsizetype key = 0; key < query.size(); ++key) {
            const double ms = panelKeyMilliseconds(state, box, query[key]);
            if (run > 0)
                panelRuns[key].append(ms);
        }
    }
    for (qsizetype key = 0; key < query.size(); ++key) {
        const QString typed = query.left(key + 1);
        figures.search.append(measure(runs, [&] { index.matcher.search(typed, shownFileMatches); }));
        figures.panel.append(median(panelRuns[key]));
        figures.findGrep.append(findGrepMilliseconds(root, typed, runs));
    }
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{u"files"_qs, u"Files in the project."_qs, u"n"_qs, u"100000"_qs},
                       {u"runs"_qs, u"Measured runs per figure."_qs, u"n"_qs, u"7"_qs},
                       {u"data"_qs, u"Folder for the generated project (kept between runs)."_qs, u"dir"_qs,
                        QDir::tempPath() + u"/tavrin-bench-file-search"_qs}});
    parser.process(app);
    const int fileCount = parser.value(u"files"_qs).toInt();
    const int runs = parser.value(u"runs"_qs).toInt();
    const QString root = parser.value(u"data"_qs);
    makeProject(root, fileCount);

    FileIndex index;
    const double build = measure(runs, [&] { index = buildFileIndex(root); });
    const double find = measure(runs, [&] {
        QProcess::execute(u"sh"_qs, {u"-c"_qs, u"cd \"$0\" && find . -type f > /dev/null"_qs, root});
    });
    std::printf("index of %lld files: built in %.1f ms (median of %d), find . -type f: %.1f ms, ratio %.2f\n",
                static_cast<long long>(index.relativePaths.size()), build, runs, find, build / find);

    QTemporaryDir config;
    PreferencesStore preferences(config.filePath(u"preferences.json"_qs));
    NoSecrets secrets;
    QtPlatformServices platform;
    MyHomePageState state(platform, preferences, secrets);
    FileListPanel panel(state);
    panel.resize(400, 650);
    panel.show();
    if (!QTest::qWaitForWindowExposed(&panel))
        qFatal("the panel was never shown");
    state.setState([&] {
        state.initialDirectoryPath = root;
        state.currentDirectoryPath = root;
    });
    state._loadDirectoryContents(root);
    QElapsedTimer waited;
    waited.start();
    while (!state.fileIndex || state.isIndexingFiles) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (waited.elapsed() > 120000)
            qFatal("the index was never built");
    }
    auto* box = panel.findChild<QLineEdit*>(u"fileFilterLineEdit"_qs);

    const QStringList queries{u"flp"_qs, u"uiwidgetview"_qs, u"stream_timer42"_qs, u"netsocketbuffer.h"_qs};
    QList<double> allSearch, allPanel, allFindGrep;
    std::printf("\nper key, median of %d runs (ms):\n%-22s %10s %10s %12s %10s\n", runs, "typed", "search", "panel",
                "find|grep", "ratio");
    for (const QString& query : queries) {
        const QueryFigures figures = measureQuery(index, state, box, query, root, runs);
        for (qsizetype key = 0; key < query.size(); ++key) {
            std::printf("%-22s %10.2f %10.2f %12.1f %9.0fx\n", qPrintable(query.left(key + 1)), figures.search[key],
                        figures.panel[key], figures.findGrep[key], figures.findGrep[key] / figures.search[key]);
        }
        allSearch += figures.search;
        allPanel += figures.panel;
        allFindGrep += figures.findGrep;
    }
    const double search = median(allSearch);
    const double panelKey = median(allPanel);
    const double findGrep = median(allFindGrep);
    std::printf(
        "\nall %lld keys: median per key %.2f ms in the matcher over the whole index, %.2f ms through the panel "
        "(slowest %.2f ms); "
        "find | grep %.1f ms\n",
        static_cast<long long>(allSearch.size()), search, panelKey,
        *std::max_element(allPanel.cbegin(), allPanel.cend()), findGrep);
    std::printf("find | grep takes %.0fx the matcher's time, %.0fx the panel's\n", findGrep / search,
                findGrep / panelKey);
    return 0;
}
