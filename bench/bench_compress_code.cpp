// compressCode over one file, which run_benchmarks.py also hands to the JavaScript reference.
//   bench_compress_code [benchmark flags] FILE

#include "common/utf8_text.h"
#include "prompt/compress_code.h"

#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

void compressFile(benchmark::State& state, const QString& text)
{
    for (auto _ : state) {
        QString result = tavrin::compressCode(text);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size() * 2);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_compress_code [benchmark flags] FILE\n");
        return 2;
    }
    const QString text = tavrin::readUtf8File(QString::fromLocal8Bit(argv[1]));
    benchmark::RegisterBenchmark("compressCode", compressFile, text)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
