#pragma once

#include "anonymize/anonymization_rule.h"

#include <QList>
#include <QString>
#include <vector>

namespace tavrin {

// Applies `rules` in list order, each on the result of the ones before it. Every rule that
// occurs in the text is appended to `appliedRules` unless a rule with its id is there already.
// A rule whose original string is blank never applies.
QString _applyAnonymizationRules(QString text, const QList<AnonymizationRule>& rules,
                                 QList<AnonymizationRule>& appliedRules);

// Appends `rule` to `appliedRules` unless a rule with its id is there already.
void recordApplied(const AnonymizationRule& rule, QList<AnonymizationRule>& appliedRules);

// The same replacement, prepared once for many texts. When no placeholder can take part in a
// later rule's match, every rule's matches lie in the original text: one pass finds them all,
// and each rule in turn keeps its leftmost matches that neither overlap each other nor a part
// an earlier rule replaced, which is exactly what applying the rules one after another keeps.
// That makes twenty rules over tens of megabytes affordable. Otherwise the rules are applied
// one after another.
class AnonymizationPass
{
public:
    explicit AnonymizationPass(const QList<AnonymizationRule>& rules);

    QString apply(QString text, QList<AnonymizationRule>& appliedRules) const;
    bool isSinglePass() const { return m_singlePass; }

private:
    struct Claim // a part of the text that one rule replaces
    {
        qsizetype start;
        qsizetype end;
        qsizetype rule;
    };

    QString applyInOnePass(QString text, QList<AnonymizationRule>& appliedRules) const;
    struct Matches
    {
        std::vector<std::vector<qsizetype>> byRule; // where each rule's original string starts
        std::vector<Claim> byPosition; // all of them, in the order of the text
    };
    Matches findAllMatches(QStringView text) const;
    QString applyOneByOne(QString text, QList<AnonymizationRule>& appliedRules) const;
    QString replaceClaims(const QString& text, const std::vector<Claim>& claims) const;

    QList<AnonymizationRule> m_rules; // the rules that can apply, in order
    bool m_singlePass = false;
    void findMatchesAt(const char16_t* characters, qsizetype left, qsizetype position, Matches& matches) const;

    // Where a match may begin: for original strings of one, two, three and four or more
    // characters, a bit by a hash of their first (up to four) characters.
    std::vector<quint64> m_starts[4];
    std::vector<int> m_prefixLengths; // the prefix lengths in use
    // When every original string has two characters or more, the text is searched a window
    // at a time (Wu and Manber's multi-pattern search): the window holds the first
    // `m_window` characters of a possible match, and the two characters at its end tell how
    // far it can move without passing over the start of any match.
    qsizetype m_window = 0;
    std::vector<quint8> m_shifts;
};

} // namespace tavrin
