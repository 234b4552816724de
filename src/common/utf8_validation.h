#pragma once

#include <QtGlobal>

namespace tavrin {

// Whether `size` bytes at `data` are strict UTF-8: no overlong forms, no surrogates, nothing
// past U+10FFFF, no sequence cut short. On x86 processors with SSSE3 sixteen bytes are
// checked at a time; elsewhere, and for the last few bytes, one sequence at a time.
bool isValidUtf8Bytes(const unsigned char* data, qsizetype size);

// The one-sequence-at-a-time check alone, which the vector check must always agree with.
bool isValidUtf8BytesOneByOne(const unsigned char* data, qsizetype size);

} // namespace tavrin
