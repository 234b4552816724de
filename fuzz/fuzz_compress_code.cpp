#include "fuzz_input.h"
#include "prompt/compress_code.h"

// Besides not crashing, the result must be a fixed point (compressing twice changes
// nothing), never longer than the input, and the same when compressed as UTF-8 bytes. Hangs and quadratic blow-ups show
// up as libFuzzer timeouts (-timeout) when run with -max_len of a megabyte; scripts/fuzz.sh also runs
// fuzz/scaling_check.sh against the linear-time promise.
TAVRIN_FUZZ_ENTRY(compressCode)
{
    const QString input = tavrin::fuzz::text(data, size);
    const QString once = tavrin::compressCode(input);
    tavrin::fuzz::check(once.size() <= input.size(), "compressCode never lengthens the text");
    tavrin::fuzz::check(tavrin::compressCode(once) == once, "compressCode is idempotent");
    QByteArray buffer;
    const QByteArrayView bytes = tavrin::compressCodeUtf8(input.toUtf8(), buffer);
    tavrin::fuzz::check(bytes == once.toUtf8(), "the bytes compress to the same text");
    return 0;
}
