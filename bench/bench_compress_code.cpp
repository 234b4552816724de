// compressCode over one file, which the benchmark scripts also hand to the JavaScript
// reference: on the file's UTF-8 bytes, as prompts are made, and through UTF-16.
//   bench_compress_code [benchmark flags] FILE

#include "common/utf8_text.h"
#include "prompt/compress_code.h"

#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

void compressBytes(benchmark::State& state, const QByteArray& bytes)
{
    QByteArray buffer;
    for (auto _ : state) {
        QByteArrayView result = tavrin::compressCodeUtf8(bytes, buffer);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.size());
}

void compressText(benchmark::State& state, const QString& text)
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
    const QString path = QString::fromLocal8Bit(argv[1]);
    benchmark::RegisterBenchmark("compressCodeUtf8", compressBytes, tavrin::readUtf8FileBytes(path))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("compressCode", compressText, tavrin::readUtf8File(path))
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
