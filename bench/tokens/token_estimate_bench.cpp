// The token estimate at work, for bench/tokens/calibrate.py:
//   bench_token_estimate features FILE...      one tab-separated row of features per file
//   bench_token_estimate estimate FILE...      one row per file: path, bytes, estimated tokens
//   bench_token_estimate time FILE... [--mb N] [--runs N]
//                                              the files repeated to N megabytes (55; 0: the files
//                                              as they are), estimated whole N times (9); the
//                                              median and fastest in ms, beside the same for one
//                                              plain pass over the bytes (a sum of 64-bit words):
//                                              the floor on this machine

#include "prompt/token_estimate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace tavrin;

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

quint64 plainPass(const QByteArray& text)
{
    quint64 sum = 0;
    for (qsizetype i = 0; i + 8 <= text.size(); i += 8) {
        quint64 word;
        std::memcpy(&word, text.constData() + i, sizeof word);
        sum += word >> 7;
    }
    return sum;
}

void printFeatures(const QStringList& files)
{
    std::printf("path\tbytes");
    for (int f = 0; f < TokenFeatures::count; ++f)
        std::printf("\t%s", TokenFeatures::name(TokenFeatures::Feature(f)));
    std::printf("\n");
    for (const QString& path : files) {
        TokenEstimator estimator;
        estimator.add(readAll(path));
        const TokenFeatures features = estimator.features();
        std::printf("%s\t%lld", qPrintable(path), features.bytes);
        for (const qint64 value : features.values)
            std::printf("\t%lld", value);
        std::printf("\n");
    }
}

void printEstimates(const QStringList& files)
{
    for (const QString& path : files) {
        const QByteArray bytes = readAll(path);
        std::printf("%s\t%lld\t%lld\n", qPrintable(path), static_cast<long long>(bytes.size()), estimateTokens(bytes));
    }
}

void printTimes(const QStringList& arguments)
{
    QStringList files;
    qint64 megabytes = 55;
    int runs = 9;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == u"--mb" && i + 1 < arguments.size())
            megabytes = arguments[++i].toLongLong();
        else if (arguments[i] == u"--runs" && i + 1 < arguments.size())
            runs = arguments[++i].toInt();
        else
            files.append(arguments[i]);
    }
    QByteArray sample;
    for (const QString& path : files)
        sample += readAll(path);
    if (sample.isEmpty())
        qFatal("nothing to time");
    QByteArray text = sample;
    if (megabytes > 0) {
        const qint64 target = megabytes * 1000 * 1000;
        text.reserve(target + sample.size());
        while (text.size() < target)
            text += sample;
        text.truncate(target);
    }

    // Estimate and plain pass take turns, so that both see the same load of the machine.
    std::vector<double> estimates, passes;
    qint64 tokens = 0;
    quint64 sum = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        tokens = estimateTokens(text);
        estimates.push_back(double(timer.nsecsElapsed()) / 1e6);
        timer.start();
        sum += plainPass(text);
        passes.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(estimates.begin(), estimates.end());
    std::sort(passes.begin(), passes.end());
    std::printf("bytes\t%lld\ntokens\t%lld\nmedian_ms\t%.2f\nfastest_ms\t%.2f\nplain_median_ms\t%.2f\n"
                "plain_fastest_ms\t%.2f\nchecksum\t%llu\n",
                static_cast<long long>(text.size()), tokens, estimates[estimates.size() / 2], estimates.front(),
                passes[passes.size() / 2], passes.front(), static_cast<unsigned long long>(sum));
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty()) {
        std::fprintf(stderr, "usage: bench_token_estimate features|estimate|time FILE...\n");
        return 2;
    }
    const QString command = arguments.takeFirst();
    if (command == u"features")
        printFeatures(arguments);
    else if (command == u"estimate")
        printEstimates(arguments);
    else if (command == u"time")
        printTimes(arguments);
    else
        return 2;
    return 0;
}
