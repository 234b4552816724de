// The rule search over a project's files, as a prompt is made (one search per file), against
// Vectorscan's search for many literals on the same bytes. Both must find the very same
// matches (every start of every pattern, overlapping ones included); the program says so
// and fails when they differ.
//   bench_rule_search RULES.json LIST [RUNS]
// LIST holds one path a line. Prints, for each way, the median of RUNS runs over all files.

#include "anonymize/anonymization_rule.h"
#include "anonymize/apply_rules.h"
#include "anonymize/multi_pattern_search.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <hs/hs.h>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using Found = std::vector<std::pair<qsizetype, unsigned>>; // start, pattern

// An unreadable file ends the program with status 2, so a wrong path in LIST can't pass as an
// empty file and distort the figures.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        std::exit(2);
    }
    return file.readAll();
}

// Runs the work once untimed, then times each run and sorts the times. The element at size / 2 is
// the median: index 2 of 5 runs, or the upper of the two middle ones for an even count (index 2 of
// 4). Needs runs to be at least 1.
double medianMs(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    work(); // warm-up
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Owns the compiled database and its scratch space, both freed in the destructor. A scan writes to
// the scratch although findAll is const, so one object can serve only one scan at a time.
struct VectorscanSearch
{
    hs_database_t* database = nullptr;
    hs_scratch_t* scratch = nullptr;
    // Byte length of each pattern, indexed by pattern id. The compile call needs it, and findAll
    // uses it to turn a match's end into its start.
    std::vector<size_t> lengths;

    // Each pattern's id is its index in the list. MultiPatternSearch gets the same patterns in the
    // same order, which is what makes the pattern numbers of both searches comparable.
    explicit VectorscanSearch(const std::vector<QByteArray>& patterns)
    {
        std::vector<const char*> texts;
        // No flags: matching is case-sensitive, and a pattern is reported at every place it ends,
        // not just once.
        std::vector<unsigned> flags(patterns.size(), 0);
        std::vector<unsigned> ids;
        for (size_t i = 0; i < patterns.size(); ++i) {
            texts.push_back(patterns[i].constData());
            lengths.push_back(static_cast<size_t>(patterns[i].size()));
            ids.push_back(static_cast<unsigned>(i));
        }
        hs_compile_error_t* error = nullptr;
        if (hs_compile_lit_multi(texts.data(), flags.data(), ids.data(), lengths.data(),
                                 static_cast<unsigned>(patterns.size()), HS_MODE_BLOCK, nullptr, &database, &error)
            != HS_SUCCESS) {
            std::fprintf(stderr, "vectorscan: %s\n", error->message);
            std::exit(2);
        }
        if (hs_alloc_scratch(database, &scratch) != HS_SUCCESS)
            std::exit(2);
    }
    ~VectorscanSearch()
    {
        hs_free_scratch(scratch);
        hs_free_database(database);
    }

    struct Context
    {
        const std::vector<size_t>* lengths;
        Found* found;
    };

    void findAll(QByteArrayView text, Found& found) const
    {
        // The callback has to convert to a plain function pointer, so it captures nothing and
        // reaches the lengths and the result list through this context.
        Context context{&lengths, &found};
        const auto onMatch = [](unsigned id, unsigned long long, unsigned long long to, unsigned, void* data) {
            auto* c = static_cast<Context*>(data);
            // Vectorscan gives the offset just past the match, so the start is that offset less
            // the pattern's length: an end of 10 with a 3-byte pattern gives 7.
            c->found->emplace_back(static_cast<qsizetype>(to - (*c->lengths)[id]), id);
            // Any other value would stop the scan at this match.
            return 0;
        };
        hs_scan(database, text.data(), static_cast<unsigned>(text.size()), 0, scratch, onMatch, &context);
    }
};

// Orders by start, then by pattern, so that the comparison doesn't depend on the order in which a
// search reports its matches. Duplicates stay and count as differences.
void sortFound(Found& found)
{
    std::sort(found.begin(), found.end());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_rule_search RULES.json LIST [RUNS]\n");
        return 2;
    }
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
    QList<tavrin::AnonymizationRule> rules;
    for (const QJsonValue& value : QJsonDocument::fromJson(readAll(QString::fromLocal8Bit(argv[1]))).array()) {
        const QJsonObject object = value.toObject();
        rules.append(
            {object[u"id"].toString(), object[u"originalString"].toString(), object[u"placeholder"].toString()});
    }
    std::vector<QByteArray> files;
    qint64 bytes = 0;
    for (const QByteArray& line : readAll(QString::fromLocal8Bit(argv[2])).split('\n')) {
        if (line.isEmpty())
            continue;
        files.push_back(readAll(QString::fromLocal8Bit(line)));
        bytes += files.back().size();
    }
    std::vector<QByteArray> patterns;
    std::vector<std::string_view> views;
    for (const tavrin::AnonymizationRule& rule : std::as_const(rules))
        patterns.push_back(rule.originalString.toUtf8());
    // The views point into the bytes held by patterns, so that list is filled first and left
    // unchanged from here on.
    for (const QByteArray& pattern : patterns)
        views.emplace_back(pattern.constData(), static_cast<size_t>(pattern.size()));

    // Covers compiling the database and allocating the scratch; building the other search is not
    // timed.
    const auto compileStart = std::chrono::steady_clock::now();
    const VectorscanSearch vectorscan(patterns);
    const double compileMs
        = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - compileStart).count();
    const tavrin::MultiPatternSearch<char> ours(views);

    // The same matches, file by file.
    qint64 matchCount = 0;
    for (const QByteArray& file : files) {
        Found theirs;
        vectorscan.findAll(file, theirs);
        const auto found = ours.findAll({file.constData(), static_cast<size_t>(file.size())});
        Found mine;
        for (const auto& match : found.byPosition)
            mine.emplace_back(match.start, static_cast<unsigned>(match.pattern));
        sortFound(theirs);
        sortFound(mine);
        if (mine != theirs) {
            std::fprintf(stderr, "the searches differ: %zu matches against Vectorscan's %zu\n", mine.size(),
                         theirs.size());
            return 1;
        }
        matchCount += static_cast<qint64>(mine.size());
    }

    // Takes in a size from every timed pass, so that the compiler can't drop the work as unused.
    qint64 sink = 0;
    const double oursMs = medianMs(runs, [&] {
        for (const QByteArray& file : files)
            sink += static_cast<qint64>(
                ours.findAll({file.constData(), static_cast<size_t>(file.size())}).byPosition.size());
    });
    // Shared by all files and runs: clear() keeps the capacity, so after the warm-up the list
    // seldom has to grow within the timing.
    Found scratch;
    const double theirsMs = medianMs(runs, [&] {
        for (const QByteArray& file : files) {
            scratch.clear();
            vectorscan.findAll(file, scratch);
            sink += static_cast<qint64>(scratch.size());
        }
    });
    // Built once outside the timing, so the figure covers applying the rules and not preparing
    // them. The output pieces are only measured, not joined.
    const tavrin::AnonymizationPass pass(rules);
    const double passMs = medianMs(runs, [&] {
        for (const QByteArray& file : files) {
            QList<tavrin::AnonymizationRule> applied;
            pass.applyUtf8(file, applied, [&sink](QByteArrayView piece) { sink += piece.size(); });
        }
    });

    // Megabytes per millisecond equal gigabytes per second, so the divisions below need no factor:
    // 50 MB in 10 ms is 5 GB/s.
    const double megabytes = static_cast<double>(bytes) / 1e6;
    std::printf("%zu files, %.1f MB, %zu patterns, %lld matches (the same in both)\n", files.size(), megabytes,
                patterns.size(), static_cast<long long>(matchCount));
    std::printf("ours (MultiPatternSearch)     %8.2f ms  %6.2f GB/s\n", oursMs, megabytes / oursMs);
    std::printf("vectorscan (hs_scan)          %8.2f ms  %6.2f GB/s  (compile %.2f ms)\n", theirsMs,
                megabytes / theirsMs, compileMs);
    std::printf("ours, whole rule pass         %8.2f ms  %6.2f GB/s\n", passMs, megabytes / passMs);
    // The sum of sizes is never -1, so this returns 0; the test is there to make use of sink.
    return sink == -1 ? 1 : 0;
}
