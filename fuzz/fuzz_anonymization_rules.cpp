/*
 * Decodes the fuzz input as a rule list, encodes the result and decodes it again, then compares
 * the two lists rule by rule, in order.
 */
#include "anonymize/anonymization_rule.h"
#include "common/failure.h"
#include "fuzz_input.h"

// A list that decodes must survive a round trip through its stored form.
TAVRIN_FUZZ_ENTRY(anonymizationRules)
{
    QList<tavrin::AnonymizationRule> rules;
    try {
        rules = tavrin::decodeAnonymizationRules(tavrin::fuzz::text(data, size));
    } catch (const tavrin::Failure&) {
        return 0;
    }
    // Outside the try block, so a Failure on the encoder's own output isn't taken for rejected
    // input.
    const QList<tavrin::AnonymizationRule> again
        = tavrin::decodeAnonymizationRules(tavrin::encodeAnonymizationRules(rules));
    tavrin::fuzz::check(again.size() == rules.size(), "round trip keeps the number of rules");
    for (qsizetype i = 0; i < rules.size(); ++i)
        tavrin::fuzz::check(again[i].id == rules[i].id && again[i].originalString == rules[i].originalString
                                && again[i].placeholder == rules[i].placeholder,
                            "round trip keeps every rule");
    return 0;
}
