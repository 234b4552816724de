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

    QString text;
    QList<Span> spans; // in the order of the text
    // Placeholders that occur in the answer but stand for different strings in different
    // rules: they are left as they are, in the order of their first occurrence.
    QStringList sharedPlaceholders;
};

// Puts back the original string of every placeholder of `rules` in `answer`. At each point of
// the text the longest placeholder that starts there wins, so a placeholder that contains
// another ("占位符12" and "占位符1") is restored whole. Rules that never apply (a blank
// original string) and empty placeholders take no part.
RestoredAnswer restorePlaceholders(const QString& answer, const QList<AnonymizationRule>& rules);

} // namespace tavrin
