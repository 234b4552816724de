#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Shared by the fuzz targets: the entry point, the input as bytes and as text, and a check
// that stops the run with a report libFuzzer records as a crash.
//
// TAVRIN_FUZZ_ENTRY(name) is libFuzzer's entry point in a fuzz build; test_fuzz_regressions
// compiles the same files with TAVRIN_FUZZ_REPLAY, where it is tavrin::fuzz::name, so the
// tests replay kept inputs through exactly the code the fuzzer ran.
#ifdef TAVRIN_FUZZ_REPLAY
#define TAVRIN_FUZZ_ENTRY(name) int tavrin::fuzz::name(const std::uint8_t* data, std::size_t size)
#else
#define TAVRIN_FUZZ_ENTRY(name) extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
#endif

namespace tavrin::fuzz {

int compressCode(const std::uint8_t* data, std::size_t size);
int loginReply(const std::uint8_t* data, std::size_t size);
int uploadReply(const std::uint8_t* data, std::size_t size);
int anonymizationRules(const std::uint8_t* data, std::size_t size);
int applyRules(const std::uint8_t* data, std::size_t size);
int preferences(const std::uint8_t* data, std::size_t size);
int paths(const std::uint8_t* data, std::size_t size);

inline QByteArray bytes(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

inline QString text(const std::uint8_t* data, std::size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

inline void check(bool holds, const char* what)
{
    if (holds)
        return;
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

} // namespace tavrin::fuzz
