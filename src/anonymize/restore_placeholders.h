#pragma once

#include "anonymize/anonymization_rule.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tavrin {

// A model's answer with the placeholders of the rules put back into their original strings.
struct RestoredAnswer
{
    struct Span // a restored original string in `text`
    {
        qsizetype start;
        qsizetype length;
    };

    // A placeholder as the answer writes it, read one way where another reading was possible:
    // "占位符12" is also "占位符1" followed by "2".
    struct DigitReading
    {
        QString text; // as it stands in the answer
        QString shorterPlaceholder; // a rule's placeholder that `text` begins with
        QString digits; // what follows it in `text`

        bool operator==(const DigitReading&) const = default;
    };

    QString text;
    QList<Span> spans; // in the order of the text
    // Placeholders that occur in the answer but stand for different strings in different
    // rules: they are left as they are, in the order of their first occurrence.
    QStringList sharedPlaceholders;
    // Restored as the rule of `text` says, though a shorter placeholder and digits give the
    // same text: the answer may have meant the shorter one's original string and the digits.
    QList<DigitReading> digitAmbiguities;
    // A rule's placeholder with more digits after it, which together make no rule's
    // placeholder: left as they are.
    QList<DigitReading> unknownPlaceholders;

    bool hasWarnings() const
    {
        return !sharedPlaceholders.isEmpty() || !digitAmbiguities.isEmpty() || !unknownPlaceholders.isEmpty();
    }
};

// Puts back the original string of every placeholder of `rules` in `answer`, undoing the rules
// in the reverse of the order they were applied in, so that a chain (a rule whose original
// string is an earlier rule's placeholder) comes back to the first original string.
// A placeholder that ends in a digit is read whole: "占位符10" is not "占位符1" followed by
// "0", and where a shorter placeholder lies inside a longer one, the longer one is restored.
// Rules that never apply (a blank original string) and empty placeholders take no part.
RestoredAnswer restorePlaceholders(const QString& answer, const QList<AnonymizationRule>& rules);

} // namespace tavrin
