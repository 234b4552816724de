/*
 * Splits UTF-8 text into words, digit groups, white space and punctuation runs, and counts the
 * features a token estimate is made from. add() decodes bytes into characters, holding back one
 * that the end of its input cuts, and hands each to addCharacter(), which extends the open piece
 * or closes it and opens another. Some counts are raised per character while a piece is open and
 * corrected by endPiece() once its full length is known. So m_counts is not final between calls:
 * features() closes a copy of the state and returns that copy's counts.
 */
#include "prompt/token_estimate_reference.h"

#include "prompt/token_kinds.h"

#include <algorithm>
#include <cstring>

namespace tavrin {

using namespace token_cut;

// Tries three cases in order: a word begun outside ASCII, a run of one letter, a plain ASCII word.
// Capitals were counted one by one in addCharacter(), so a repeated run takes them back, and a
// word of capitals only, such as HTTP, moves its 4 to allCapitalLetters. HTTPServer has 5 capitals
// in 10 letters and keeps them where they are.
void ReferenceTokenEstimator::endWord()
{
    auto& v = m_counts.values;
    if (!m_wordAscii) {
        v[scriptWords[m_wordScript - latin]] += 1;
    } else if (m_repeated && m_length >= shortestRepeat) {
        v[F::repeatedLetterTokens] += repeatTokens(m_firstCharacter, m_length);
        if (m_firstCharacter >= 'A' && m_firstCharacter <= 'Z')
            v[F::capitalLetters] -= m_length;
    } else {
        if (m_capitals == m_length && m_length >= 2) {
            v[F::capitalLetters] -= m_length;
            v[F::allCapitalLetters] += m_length;
        }
        endAsciiWord();
    }
}

// The joined counts overlap: a word of 14 letters that no white space precedes adds 11, 7 and 2,
// while one after white space adds only 7, for the letters past its seventh.
void ReferenceTokenEstimator::endAsciiWord()
{
    auto& v = m_counts.values;
    if (m_wordLead == spacedLead) {
        v[F::spacedWords] += 1;
        v[F::spacedLettersPast7] += std::max<qint64>(0, m_length - 7);
    } else {
        v[m_wordLead == punctuationLead ? F::ledWords : F::gluedWords] += 1;
        v[F::joinedLettersPast3] += std::max<qint64>(0, m_length - 3);
        v[F::joinedLettersPast7] += std::max<qint64>(0, m_length - 7);
        v[F::joinedLettersPast12] += std::max<qint64>(0, m_length - 12);
    }
}

void ReferenceTokenEstimator::endPiece(bool leadsWord)
{
    auto& v = m_counts.values;
    switch (m_piece) {
    case Piece::word:
        endWord();
        break;
    case Piece::digits:
        // Rounds up to groups of three: 3 digits give 1, and 7 digits give (7 + 2) / 3 = 3.
        v[F::digitGroups] += (m_length + 2) / 3;
        break;
    case Piece::space:
        // A line break right after punctuation joins it, unless a blank comes before a later one.
        v[F::lineBreakRuns] += m_lineBreak && (!m_breakJoinsPunctuation || m_breakAfterBlank);
        // A line break resets the blank count, so this looks at the end of the run: a break and
        // four blanks count once, a break and one blank not at all.
        v[F::blankRuns] += m_blanksAfterBreak >= 2;
        break;
    case Piece::punctuation:
        if (m_repeated && m_length >= shortestRepeat) {
            // Each character was already added to punctuation, so the run's length comes off again
            // when it is charged as a repeat.
            v[F::repeatedPunctuationTokens] += repeatTokens(m_firstCharacter, m_length);
            v[F::punctuation] -= m_length;
        } else if (!leadsWord) {
            ++v[F::punctuationPieces];
        }
        break;
    case Piece::none:
        break;
    }
    // Only the kind is cleared. The code that opens the next piece sets the fields that piece
    // needs, and a second call in a row finds nothing to count.
    m_piece = Piece::none;
}

void ReferenceTokenEstimator::addCharacter(char32_t character, quint8 kindAndCase)
{
    auto& v = m_counts.values;
    const quint8 kind = kindAndCase & kindMask;
    if (isLetterKind(kind)) {
        const bool isSmall = kind == small || (kindAndCase & smallFlag);
        const bool isCapital = kind == capital || (kindAndCase & capitalFlag);
        // A capital after a small letter begins a word of its own ("camelCase" is two).
        if (m_piece != Piece::word || (isCapital && m_lastSmall)) {
            // A lone punctuation character that did not take a blank before it leads the word.
            const bool lead = m_piece == Piece::punctuation && m_length == 1 && !m_punctuationAfterBlank;
            // Worked out before endPiece(), which clears m_piece, but stored after it: in
            // camelCase the word being closed still needs its own lead.
            const quint8 wordLead = lead ? punctuationLead : m_piece == Piece::space ? spacedLead : gluedLead;
            endPiece(lead);
            m_wordLead = wordLead;
            m_piece = Piece::word;
            m_length = 0;
            m_wordAscii = kind <= capital;
            // A mark that begins a word has no letter before it to take a script from, so the word
            // counts as otherLetter.
            m_wordScript = kind == mark ? quint8(otherLetter) : kind;
            m_firstCharacter = character;
            m_repeated = true;
            m_capitals = 0;
        }
        ++m_length;
        m_repeated = m_repeated && character == m_firstCharacter;
        // U+0410 to U+044F, together with U+0401 and U+0451, are not counted as rare; U+0407, for
        // one, is.
        if (kind == cyrillic && (character <= 0x040F || character >= 0x0450) && character != 0x0401
            && character != 0x0451)
            ++v[F::rareCyrillicLetters];
        if (kind == capital) {
            ++v[F::capitalLetters];
            ++m_capitals;
        }
        if (kind > capital) {
            // Outside ASCII a letter costs by its script; a mark by its word's.
            const quint8 script = kind == mark ? (m_wordScript > capital ? m_wordScript : quint8(otherLetter)) : kind;
            ++v[scriptLetters[script - latin]];
        } else if (!m_wordAscii && m_wordScript > capital) {
            // An ASCII letter inside a word that another script began counts for that script, and
            // a capital counts in capitalLetters as well.
            ++v[scriptLetters[m_wordScript - latin]];
        }
        // A mark leaves the case of the letter under it standing, so a capital after a small
        // letter with an accent mark still begins a word.
        if (kind != mark)
            m_lastSmall = isSmall;
        return;
    }
    switch (kind) {
    case digit:
        if (m_piece != Piece::digits) {
            // A space before digits stays a piece of its own.
            if (m_piece == Piece::space && m_blanksAfterBreak > 0)
                ++v[F::spacedDigits];
            endPiece();
            m_piece = Piece::digits;
            m_length = 0;
        }
        ++m_length;
        return;
    case blank:
    case lineBreak:
        if (m_piece != Piece::space) {
            // Must be read before endPiece() clears m_piece. For ";\\n" it is set and the break
            // costs nothing; for ";\\n \\n" the second break follows a blank, so the run counts
            // once after all.
            m_breakJoinsPunctuation = m_piece == Piece::punctuation && kind == lineBreak;
            endPiece();
            m_piece = Piece::space;
            m_lineBreak = false;
            m_breakAfterBlank = false;
            m_blanksAfterBreak = 0;
        }
        if (kind == lineBreak) {
            // Looks at the blanks before they are reset below, and once true stays true for the
            // rest of the run.
            m_breakAfterBlank = m_breakAfterBlank || m_blanksAfterBreak > 0;
            m_lineBreak = true;
            m_blanksAfterBreak = 0;
        } else {
            ++m_blanksAfterBreak;
        }
        return;
    default:
        break;
    }
    if (m_piece != Piece::punctuation) {
        // One blank before punctuation goes with it (" =").
        m_punctuationAfterBlank = m_piece == Piece::space && m_blanksAfterBreak > 0;
        endPiece();
        m_piece = Piece::punctuation;
        m_length = 0;
        m_firstCharacter = character;
        // A run that opens with another kind is never a repeat. Invalid bytes are all passed as
        // character 0 and would otherwise look like one character repeated.
        m_repeated = kind == punctuation;
    }
    ++m_length;
    m_repeated = m_repeated && character == m_firstCharacter;
    switch (kind) {
    case punctuation:
        ++v[F::punctuation];
        break;
    case wideSymbol:
        ++v[F::wideSymbols];
        break;
    case astralSymbol:
        ++v[F::astralSymbols];
        break;
    case joiner:
        ++v[F::joiners];
        break;
    default:
        ++v[F::invalidBytes];
        break;
    }
}

void ReferenceTokenEstimator::add(QByteArrayView utf8)
{
    const auto* data = reinterpret_cast<const unsigned char*>(utf8.data());
    const qsizetype size = utf8.size();
    m_counts.bytes += size;
    qsizetype at = 0;
    // Finish a character that the last piece cut.
    while (m_pendingCount > 0 && m_pendingCount < qsizetype(sizeof m_pending) && at < size) {
        const int length = sequenceLength(m_pending[0]);
        // Every byte held back counts as invalid, and the byte that broke the sequence is not
        // consumed: the loop below reads it as the start of something new.
        if (!isContinuation(data[at])) {
            // The sequence was broken: its lead counts alone, the rest is read again.
            for (int i = 0; i < m_pendingCount; ++i)
                addCharacter(0, invalid);
            m_pendingCount = 0;
            break;
        }
        m_pending[m_pendingCount++] = data[at++];
        if (m_pendingCount == length) {
            const char32_t c = decode(m_pending, length);
            addCharacter(c, kindOf(c));
            m_pendingCount = 0;
        }
    }
    while (at < size) {
        const unsigned char byte = data[at];
        if (byte < 0x80) {
            addCharacter(byte, asciiKindOf(byte));
            ++at;
            continue;
        }
        const int length = sequenceLength(byte);
        if (length == 0) {
            addCharacter(0, invalid);
            ++at;
            continue;
        }
        int have = 1;
        while (have < length && at + have < size && isContinuation(data[at + have]))
            ++have;
        if (have == length) {
            const char32_t c = decode(data + at, length);
            addCharacter(c, kindOf(c));
            at += length;
        } else if (at + have == size) {
            // The input ended inside a character that is well formed so far. With E4 B8 held here,
            // the next call needs one more continuation byte to complete the three.
            std::memcpy(m_pending, data + at, size_t(have));
            m_pendingCount = have;
            at = size;
        } else {
            // Steps over the lead byte alone, so the bytes after it are each judged afresh.
            addCharacter(0, invalid);
            ++at;
        }
    }
}

TokenFeatures ReferenceTokenEstimator::features() const
{
    // Works on a copy, so that add() can go on afterwards with the open piece and the held bytes
    // untouched. In the copy, a character still cut at this point counts as invalid bytes.
    ReferenceTokenEstimator rest = *this;
    for (int i = 0; i < rest.m_pendingCount; ++i)
        rest.addCharacter(0, invalid);
    rest.m_pendingCount = 0;
    rest.endPiece();
    return rest.m_counts;
}

} // namespace tavrin
