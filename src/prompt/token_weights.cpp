#include "prompt/token_estimate.h"

#include <cmath>

namespace tavrin {

namespace {

using F = TokenFeatures;

// Fitted by bench/tokens/calibrate.py --fit; the README gives the error it leaves.
constexpr double weights[F::count] = {
    0.8721, // spacedWords
    0.2600, // spacedLettersPast7
    1.0318, // ledWords
    1.1349, // gluedWords
    0.0000, // joinedLettersPast3
    0.0000, // joinedLettersPast7
    0.8730, // joinedLettersPast12
    0.4919, // capitalLetters
    0.0000, // allCapitalLetters
    1.0002, // repeatedLetterTokens
    1.0246, // digitGroups
    0.9865, // spacedDigits
    0.1432, // punctuation
    0.8341, // punctuationPieces
    1.0003, // repeatedPunctuationTokens
    1.1722, // lineBreakRuns
    0.9107, // blankRuns
    1.1474, // latinLetters
    0.0000, // latinWords
    0.3963, // greekLetters
    0.1925, // greekWords
    0.1876, // cyrillicLetters
    0.7271, // cyrillicWords
    1.2871, // rareCyrillicLetters
    0.4210, // hebrewLetters
    0.2772, // hebrewWords
    0.3785, // arabicLetters
    0.1703, // arabicWords
    0.4123, // indicLetters
    0.0000, // indicWords
    0.3511, // thaiLetters
    1.6107, // thaiWords
    0.5042, // hangulLetters
    0.7476, // hangulWords
    0.6289, // kanaLetters
    0.7616, // hanLetters
    0.2776, // cjkWords
    0.9755, // otherLetters
    0.9983, // otherWords
    0.6393, // wideSymbols
    1.9362, // astralSymbols
    0.5000, // joiners
    1.0000, // invalidBytes
};

} // namespace

const char* TokenFeatures::name(Feature feature)
{
    static const char* const names[count] = {
        "spacedWords",
        "spacedLettersPast7",
        "ledWords",
        "gluedWords",
        "joinedLettersPast3",
        "joinedLettersPast7",
        "joinedLettersPast12",
        "capitalLetters",
        "allCapitalLetters",
        "repeatedLetterTokens",
        "digitGroups",
        "spacedDigits",
        "punctuation",
        "punctuationPieces",
        "repeatedPunctuationTokens",
        "lineBreakRuns",
        "blankRuns",
        "latinLetters",
        "latinWords",
        "greekLetters",
        "greekWords",
        "cyrillicLetters",
        "cyrillicWords",
        "rareCyrillicLetters",
        "hebrewLetters",
        "hebrewWords",
        "arabicLetters",
        "arabicWords",
        "indicLetters",
        "indicWords",
        "thaiLetters",
        "thaiWords",
        "hangulLetters",
        "hangulWords",
        "kanaLetters",
        "hanLetters",
        "cjkWords",
        "otherLetters",
        "otherWords",
        "wideSymbols",
        "astralSymbols",
        "joiners",
        "invalidBytes",
    };
    return names[feature];
}

qint64 estimatedTokens(const TokenFeatures& features)
{
    double tokens = 0;
    for (int f = 0; f < F::count; ++f)
        tokens += weights[f] * double(features.values[f]);
    return static_cast<qint64>(std::llround(tokens));
}

} // namespace tavrin
