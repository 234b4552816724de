#include "prompt/token_estimate.h"

#include "prompt/token_block_pieces.h"

#include <bit>
#include <cstring>

namespace tavrin {

using namespace token_cut;

namespace {

// Reads on from the pieces of input before: a character they cut is finished first.
class Reader
{
public:
    Reader(TokenCutState& state, const unsigned char* data, qsizetype size)
        : s(state)
        , m_data(data)
        , m_size(size)
        , m_planeKinds(basicPlaneKinds())
    {
    }

    void read()
    {
        qsizetype at = finishPending();
        while (at < m_size)
            at = readBlock(at);
    }

private:
    qsizetype finishPending()
    {
        qsizetype at = 0;
        // A pending sequence is always shorter than the buffer; the bound says so to the
        // optimiser, which cannot see it.
        while (s.pendingCount > 0 && s.pendingCount < qsizetype(sizeof s.pending) && at < m_size) {
            const int length = sequenceLength(s.pending[0]);
            if (!isContinuation(m_data[at])) {
                // The sequence was broken: its lead counts alone, the rest is read again.
                for (int i = 0; i < s.pendingCount; ++i)
                    addCharacter(s, 0, invalid);
                s.pendingCount = 0;
                break;
            }
            s.pending[s.pendingCount++] = m_data[at++];
            if (s.pendingCount == length) {
                const char32_t c = decode(s.pending, length);
                addCharacter(s, c, kindOfCharacter(m_planeKinds, c));
                s.pendingCount = 0;
            }
        }
        return at;
    }

    // Reads the 64 bytes from `at` on, or what is left; returns where the next block begins:
    // past them, or further when a character goes on past them, or two bytes before a piece
    // that goes on into the next block and is counted there.
    qsizetype readBlock(qsizetype at)
    {
        const int count = int(std::min<qsizetype>(blockBytes, m_size - at));
        const unsigned char* bytes = m_data + at;
        // The classifier reads the byte before the block and a whole block: at the text's ends
        // it reads a copy.
        unsigned char edge[1 + blockBytes];
        if (at == 0 || count < blockBytes) {
            std::memset(edge, 0, sizeof edge);
            edge[0] = at > 0 ? m_data[at - 1] : 0;
            std::memcpy(edge + 1, bytes, size_t(count));
            bytes = edge + 1;
        }
        const BlockMasks m = classifyBlock(bytes, bitsBetween(0, count));
        const std::uint64_t highOrEnd = m.high | ~bitsBetween(0, count);
        // Between two pieces, the two bytes before the next are the ones before it.
        int p = m_between ? 2 : 0;
        while (p < count) {
            if (bitAt(m.high, p)) {
                p = int(readCharacter(at + p) - at);
                continue;
            }
            const int to = std::min(count, p + std::countr_zero(highOrEnd >> p));
            p = readAscii(m, bytes, m_between ? 0 : p, p, to, to == count && at + count < m_size);
            if (m_between)
                return at + p - 2;
        }
        return at + p;
    }

    // Reads the ASCII bytes from `p` up to `to`, which begin at `from`: the pieces wholly
    // inside at once, the others a run at a time. `goesOn`: more ASCII may follow in the next
    // block, which can then count the last piece; the cut is left between pieces.
    int readAscii(const BlockMasks& m, const unsigned char* bytes, int from, int p, int to, bool goesOn)
    {
        // The pieces counted at once need the two bytes before them.
        if (!m_between) {
            while (p < to && p < from + 2)
                p = readRun(m, bytes, p);
        }
        if (p < to) {
            // The last piece may go on past the stretch.
            const quint8 lastKind = asciiKinds.kinds[bytes[to - 1]];
            const std::uint64_t group = lastKind <= capital ? m.letters
                : lastKind == digit                         ? m.digits
                : lastKind <= lineBreak                     ? m.blanks | m.lineBreaks
                                                            : m.punctuation;
            const int lastStart = to - std::countl_one(group << (64 - to));
            if (lastStart > p && countPieces(s, m, bytes, p, lastStart)) {
                m_between = goesOn;
                if (goesOn)
                    return lastStart;
                beginPieceAt(s, m, bytes, lastStart);
                p = lastStart;
            } else if (m_between) {
                beginPieceAt(s, m, bytes, p);
            }
            m_between = false;
        }
        while (p < to)
            p = readRun(m, bytes, p);
        return p;
    }

    // Reads the run of one kind of ASCII byte at `p`, returns its end.
    int readRun(const BlockMasks& m, const unsigned char* bytes, int p)
    {
        const unsigned char byte = bytes[p];
        const std::uint64_t smalls = m.letters & ~m.capitals;
        switch (asciiKinds.kinds[byte]) {
        case small:
        case capital: {
            const int end = p + std::countr_one(m.letters >> p);
            // Where a capital follows a small letter, a word of its own begins.
            std::uint64_t splits = m.capitals & (smalls << 1) & bitsBetween(p + 1, end);
            for (int from = p;;) {
                const int to = splits ? std::countr_zero(splits) : end;
                // No capital follows a small letter before `to`: the capitals come first.
                const int capitals = std::min(to - from, std::countr_one(m.capitals >> from));
                addAsciiLetters(s, bytes[from], to - from, capitals, allSet(m.same, from + 1, to),
                                smalls >> (to - 1) & 1);
                if (to == end)
                    return end;
                splits &= splits - 1;
                from = to;
            }
        }
        case digit: {
            const int end = p + std::countr_one(m.digits >> p);
            addAsciiDigits(s, end - p);
            return end;
        }
        case blank:
        case lineBreak:
            // Blanks and line breaks, one piece.
            while (p < blockBytes && bitAt(m.blanks | m.lineBreaks, p)) {
                if (bitAt(m.blanks, p)) {
                    const int end = p + std::countr_one(m.blanks >> p);
                    addBlanks(s, end - p);
                    p = end;
                } else {
                    addLineBreaks(s);
                    p += std::countr_one(m.lineBreaks >> p);
                }
            }
            return p;
        default: {
            const int end = p + std::countr_one(m.punctuation >> p);
            addAsciiPunctuation(s, byte, end - p, allSet(m.same, p + 1, end));
            return end;
        }
        }
    }

    // Reads the character outside ASCII at `at`, or a byte that begins none; returns where
    // the next begins. A character that the input cuts waits for the next piece of input.
    qsizetype readCharacter(qsizetype at)
    {
        const int length = sequenceLength(m_data[at]);
        if (length == 0) {
            addCharacter(s, 0, invalid);
            return at + 1;
        }
        int have = 1;
        while (have < length && at + have < m_size && isContinuation(m_data[at + have]))
            ++have;
        if (have == length) {
            const char32_t c = decode(m_data + at, length);
            addCharacter(s, c, kindOfCharacter(m_planeKinds, c));
            return at + length;
        }
        if (at + have == m_size) {
            std::memcpy(s.pending, m_data + at, size_t(have));
            s.pendingCount = have;
            return m_size;
        }
        addCharacter(s, 0, invalid);
        return at + 1;
    }

    TokenCutState& s;
    const unsigned char* m_data;
    qsizetype m_size;
    const PlaneKinds& m_planeKinds;
    // The pieces before have been counted at once, and the next is yet to begin.
    bool m_between = false;
};

} // namespace

TokenEstimator::TokenEstimator()
{
    basicPlaneKinds(); // the table is made before the first piece is timed
}

void TokenEstimator::add(QByteArrayView utf8)
{
    // The reading works on a copy whose address never leaves this function, so that the
    // compiler may keep its fields in registers: the bytes read could otherwise alias them.
    TokenCutState local = m_state;
    local.counts.bytes += utf8.size();
    Reader(local, reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size()).read();
    m_state = local;
}

TokenFeatures TokenEstimator::features() const
{
    TokenCutState rest = m_state;
    for (int i = 0; i < rest.pendingCount; ++i)
        addCharacter(rest, 0, invalid);
    rest.pendingCount = 0;
    endPiece(rest);
    return rest.counts;
}

qint64 estimateTokens(QByteArrayView utf8)
{
    TokenEstimator estimator;
    estimator.add(utf8);
    return estimator.tokens();
}

} // namespace tavrin
