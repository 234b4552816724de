#pragma once

#include "anonymize/anonymization_rule.h"
#include "anonymize/multi_pattern_search.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace tavrin {

// Applies `rules` in list order, each on the result of the ones before it. Every rule that
// occurs in the text is appended to `appliedRules` unless a rule with its id is there already.
// A rule whose original string is blank never applies.
QString _applyAnonymizationRules(QString text, const QList<AnonymizationRule>& rules,
                                 QList<AnonymizationRule>& appliedRules);

// Appends `rule` to `appliedRules` unless a rule with its id is there already.
void recordApplied(const AnonymizationRule& rule, QList<AnonymizationRule>& appliedRules);

// The same replacement, prepared once for many texts. The rules are taken in runs: within a
// run, no placeholder can take part in a later rule's match, so every rule's matches lie in
// the text the run starts from. One search finds them all, and each rule in turn keeps its
// leftmost matches that neither overlap each other nor a part an earlier rule replaced, which
// is exactly what applying the rules one after another keeps. A rule whose original string
// could meet an earlier placeholder of its run starts the next run, on the text the run before
// left. Usually all rules form one run; twenty rules over tens of megabytes are then one pass.
// When they form several, all rules are still searched together first, and the runs take a
// pass each only from the first rule that an earlier rule applied in the text could join.
class AnonymizationPass
{
public:
    explicit AnonymizationPass(const QList<AnonymizationRule>& rules);
    // The searches point into the rules held here.
    AnonymizationPass(const AnonymizationPass&) = delete;
    AnonymizationPass& operator=(const AnonymizationPass&) = delete;
    ~AnonymizationPass();

    QString apply(QString text, QList<AnonymizationRule>& appliedRules) const;

    // Whether applyUtf8 may be used: the rules' texts are valid UTF-16, so that in valid UTF-8
    // their matches are those of the decoded text.
    bool worksOnUtf8() const { return m_worksOnUtf8; }
    // The same replacement on valid UTF-8, handing the result to `write` piece by piece: the
    // pieces together are the UTF-8 of what apply gives for the decoded text.
    void applyUtf8(QByteArrayView text, QList<AnonymizationRule>& appliedRules,
                   const std::function<void(QByteArrayView)>& write) const;

    bool isSinglePass() const { return m_runs.size() <= 1; }

private:
    struct Run // rules [first, first + count) of m_rules, searched together
    {
        qsizetype first = 0;
        qsizetype count = 0;
        MultiPatternSearch<char16_t> search;
        MultiPatternSearch<char> utf8Search;
    };

    struct Claim // a part of a text that one rule replaces
    {
        qsizetype start;
        qsizetype end;
        qsizetype rule; // within its run
    };

    template <typename Text>
    qsizetype claimRun(const Run& run, Text text, QList<AnonymizationRule>& appliedRules,
                       std::vector<Claim>& claims) const;
    template <typename Text, typename Write>
    void writeClaims(const Run& run, Text text, const std::vector<Claim>& claims, Write&& write) const;
    size_t runStartingAt(qsizetype rule) const;

    QList<AnonymizationRule> m_rules; // the rules that can apply, in order
    bool m_worksOnUtf8 = false;
    std::vector<QByteArray> m_utf8Originals;
    std::vector<QByteArray> m_utf8Placeholders;
    std::vector<Run> m_runs;
    std::unique_ptr<Run> m_whole; // all rules, when they form more than one run
    std::vector<std::vector<qsizetype>> m_joinedBy; // by rule, the earlier rules whose placeholder meets it
};

} // namespace tavrin
