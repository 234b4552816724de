#include "anonymize/apply_rules.h"
#include "common/white_space.h"
#include "fuzz_input.h"

#include <optional>

// Applying the rules in one pass must give exactly what replacing them one after another
// gives. The input is a text split at NUL bytes: original string and placeholder in turns for
// up to six rules, then the text the rules run on.
namespace {

// Placeholders that hold their own original multiply the text rule after rule: a short input
// can ask for megabytes, which only slows the search down. Such inputs are passed over.
constexpr qsizetype longestText = 1 << 16;

std::optional<QString> oneAfterAnother(QString text, const QList<tavrin::AnonymizationRule>& rules,
                                       QList<tavrin::AnonymizationRule>& appliedRules)
{
    for (const tavrin::AnonymizationRule& rule : rules) {
        if (tavrin::isBlankText(rule.originalString) || !text.contains(rule.originalString))
            continue;
        const qsizetype growth = rule.placeholder.size() - rule.originalString.size();
        if (text.size() + text.count(rule.originalString) * growth > longestText)
            return std::nullopt;
        text.replace(rule.originalString, rule.placeholder);
        bool listed = false;
        for (const tavrin::AnonymizationRule& applied : std::as_const(appliedRules))
            listed = listed || applied.id == rule.id;
        if (!listed)
            appliedRules.append(rule);
    }
    return text;
}

} // namespace

TAVRIN_FUZZ_ENTRY(applyRules)
{
    const QList<QByteArray> pieces = tavrin::fuzz::bytes(data, size).split('\0');
    QList<tavrin::AnonymizationRule> rules;
    qsizetype next = 0;
    while (rules.size() < 6 && next + 2 < pieces.size()) {
        const QString id = QString::number(rules.size() % 4); // some rules share an id
        rules.append({id, QString::fromUtf8(pieces[next]), QString::fromUtf8(pieces[next + 1])});
        next += 2;
    }
    QByteArray rest;
    for (qsizetype i = next; i < pieces.size(); ++i)
        rest += (i > next ? "\n" : "") + pieces[i];
    const QString text = QString::fromUtf8(rest);

    QList<tavrin::AnonymizationRule> expectedApplied;
    const std::optional<QString> expected = oneAfterAnother(text, rules, expectedApplied);
    if (!expected)
        return 0;
    QList<tavrin::AnonymizationRule> applied;
    const tavrin::AnonymizationPass pass(rules);
    const QString result = pass.apply(text, applied);
    tavrin::fuzz::check(result == *expected, "the rules give what applying them one after another gives");
    if (pass.worksOnUtf8()) {
        QByteArray written;
        QList<tavrin::AnonymizationRule> appliedToBytes;
        pass.applyUtf8(text.toUtf8(), appliedToBytes, [&written](QByteArrayView piece) { written += piece; });
        tavrin::fuzz::check(written == expected->toUtf8(), "the bytes give the same text");
        tavrin::fuzz::check(appliedToBytes.size() == applied.size(), "the bytes note the same rules");
    }
    tavrin::fuzz::check(applied.size() == expectedApplied.size(), "the same rules are noted");
    for (qsizetype i = 0; i < applied.size(); ++i)
        tavrin::fuzz::check(applied[i].placeholder == expectedApplied[i].placeholder, "the notes keep their order");
    return 0;
}
