#pragma once

#include "prompt/token_estimate.h"

namespace tavrin {

// The token estimate's cut as it was first written, one character at a time through one step.
// Slow and plain, it is what the estimate's reader must equal on every text; it shares only the
// character kinds and the repeat periods with it.
class ReferenceTokenEstimator
{
public:
    void add(QByteArrayView utf8);
    TokenFeatures features() const;

    enum class Piece : quint8 { none, word, digits, punctuation, space };

private:
    void addCharacter(char32_t character, quint8 kind);
    // `leadsWord`: a word follows, which a lone punctuation character joins.
    void endPiece(bool leadsWord = false);
    void endWord();
    void endAsciiWord();

    TokenFeatures m_counts;
    // The piece being read: kind, length in characters, and what it has been so far.
    Piece m_piece = Piece::none;
    qint64 m_length = 0;
    qint64 m_capitals = 0; // of the word
    quint8 m_wordScript = 0; // the script of the word's first letter
    bool m_wordAscii = true;
    quint8 m_wordLead = 0; // what stood before the word: a blank, a punctuation character, else
    bool m_lastSmall = false; // the last letter was a small one: a capital now starts a word
    char32_t m_firstCharacter = 0;
    bool m_repeated = true; // the piece is one ASCII character repeated
    bool m_lineBreak = false; // a white-space run holds a line break
    bool m_breakJoinsPunctuation = false; // the run began with a line break right after punctuation
    bool m_breakAfterBlank = false; // a line break after a blank: a piece of its own
    qint64 m_blanksAfterBreak = 0;
    bool m_punctuationAfterBlank = false; // a punctuation run takes the blank before it
    // Bytes of a character that the piece given so far cut.
    unsigned char m_pending[4] = {};
    int m_pendingCount = 0;
};

} // namespace tavrin
