#include "anonymize/apply_rules.h"

#include <algorithm>
#include <cstring>

namespace tavrin {

namespace {

constexpr size_t filterWords = 65536 / 64;

inline quint32 pairHash(char16_t first, char16_t second)
{
    return (quint32(first) * 40503u ^ quint32(second)) & 0xFFFFu;
}

inline bool testBit(const std::vector<quint64>& bits, quint32 index)
{
    return (bits[index >> 6] >> (index & 63)) & 1u;
}

inline void setBit(std::vector<quint64>& bits, quint32 index)
{
    bits[index >> 6] |= quint64(1) << (index & 63);
}

// Whether `a` and `b` can share characters at one place of some text: one holds the other,
// or an end of one is the start of the other.
bool canOverlap(QStringView a, QStringView b)
{
    if (a.contains(b) || b.contains(a))
        return true;
    const qsizetype shorter = std::min(a.size(), b.size());
    for (qsizetype k = 1; k < shorter; ++k) {
        if (a.last(k) == b.first(k) || b.last(k) == a.first(k))
            return true;
    }
    return false;
}

bool rulesAreIndependent(const QList<AnonymizationRule>& rules)
{
    for (qsizetype later = 0; later < rules.size(); ++later) {
        const QString& original = rules[later].originalString;
        for (qsizetype earlier = 0; earlier < later; ++earlier) {
            const QString& placeholder = rules[earlier].placeholder;
            // An empty placeholder joins its neighbours, which may then match a later rule.
            if (placeholder.isEmpty() || canOverlap(rules[earlier].originalString, original)
                || canOverlap(placeholder, original))
                return false;
        }
    }
    return true;
}

void recordApplied(const AnonymizationRule& rule, QList<AnonymizationRule>& appliedRules)
{
    const bool listed = std::any_of(appliedRules.cbegin(), appliedRules.cend(),
                                    [&rule](const AnonymizationRule& applied) { return applied.id == rule.id; });
    if (!listed)
        appliedRules.append(rule);
}

} // namespace

QString _applyAnonymizationRules(QString text, const QList<AnonymizationRule>& rules,
                                 QList<AnonymizationRule>& appliedRules)
{
    return AnonymizationPass(rules).apply(std::move(text), appliedRules);
}

AnonymizationPass::AnonymizationPass(const QList<AnonymizationRule>& rules)
{
    for (const AnonymizationRule& rule : rules) {
        if (!rule.originalString.trimmed().isEmpty())
            m_rules.append(rule);
    }
    m_singlePass = rulesAreIndependent(m_rules);
    if (!m_singlePass)
        return;
    m_startsShortRule.assign(filterWords, 0);
    m_startsLongRule.assign(filterWords, 0);
    for (const AnonymizationRule& rule : std::as_const(m_rules)) {
        const QString& original = rule.originalString;
        if (original.size() == 1)
            setBit(m_startsShortRule, original[0].unicode());
        else
            setBit(m_startsLongRule, pairHash(original[0].unicode(), original[1].unicode()));
    }
}

QString AnonymizationPass::apply(QString text, QList<AnonymizationRule>& appliedRules) const
{
    if (m_rules.isEmpty())
        return text;
    return m_singlePass ? applyInOnePass(std::move(text), appliedRules) : applyOneByOne(std::move(text), appliedRules);
}

QString AnonymizationPass::applyOneByOne(QString text, QList<AnonymizationRule>& appliedRules) const
{
    for (const AnonymizationRule& rule : m_rules) {
        if (!text.contains(rule.originalString, Qt::CaseSensitive))
            continue;
        text.replace(rule.originalString, rule.placeholder, Qt::CaseSensitive);
        recordApplied(rule, appliedRules);
    }
    return text;
}

QString AnonymizationPass::applyInOnePass(QString text, QList<AnonymizationRule>& appliedRules) const
{
    const char16_t* characters = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype size = text.size();
    std::vector<bool> matched(static_cast<size_t>(m_rules.size()), false);
    bool changed = false;
    QString result;
    qsizetype copyFrom = 0;
    qsizetype position = 0;
    while (position < size) {
        const char16_t first = characters[position];
        const bool candidate = testBit(m_startsShortRule, first)
            || (position + 1 < size && testBit(m_startsLongRule, pairHash(first, characters[position + 1])));
        qsizetype rule = -1;
        if (candidate) {
            for (qsizetype i = 0; i < m_rules.size(); ++i) {
                const QString& original = m_rules[i].originalString;
                if (original.size() <= size - position
                    && std::memcmp(characters + position, original.constData(),
                                   static_cast<size_t>(original.size()) * sizeof(char16_t))
                        == 0) {
                    rule = i;
                    break;
                }
            }
        }
        if (rule < 0) {
            ++position;
            continue;
        }
        if (!changed) {
            result.reserve(size);
            changed = true;
        }
        result.append(QStringView(characters + copyFrom, position - copyFrom));
        result.append(m_rules[rule].placeholder);
        matched[static_cast<size_t>(rule)] = true;
        position += m_rules[rule].originalString.size();
        copyFrom = position;
    }
    if (!changed)
        return text;
    result.append(QStringView(characters + copyFrom, size - copyFrom));
    for (qsizetype i = 0; i < m_rules.size(); ++i) {
        if (matched[static_cast<size_t>(i)])
            recordApplied(m_rules[i], appliedRules);
    }
    return result;
}

} // namespace tavrin
