#include "anonymize/apply_rules.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace tavrin {

namespace {

constexpr size_t filterWords = 65536 / 64;
constexpr qsizetype longestWindow = 255; // a shift fits in a byte

// Pairs of ASCII characters get a slot each.
inline quint32 blockHash(char16_t before, char16_t last)
{
    return (quint32(before) << 7 ^ quint32(last)) & 0xFFFF;
}

// A 16-bit hash of the first `count` (1 to 4) characters at `text`.
inline quint32 prefixHash(const char16_t* text, int count)
{
    quint64 key = 0;
    for (int i = 0; i < count; ++i)
        key = key << 16 | text[i];
    return static_cast<quint32>((key * 0x9E3779B97F4A7C15ull) >> 48);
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

bool placeholdersStayOutOfLaterMatches(const QList<AnonymizationRule>& rules)
{
    for (qsizetype later = 0; later < rules.size(); ++later) {
        for (qsizetype earlier = 0; earlier < later; ++earlier) {
            const QString& placeholder = rules[earlier].placeholder;
            // An empty placeholder joins its neighbours, which may then match a later rule.
            if (placeholder.isEmpty() || canOverlap(placeholder, rules[later].originalString))
                return false;
        }
    }
    return true;
}

} // namespace

void recordApplied(const AnonymizationRule& rule, QList<AnonymizationRule>& appliedRules)
{
    const bool listed = std::any_of(appliedRules.cbegin(), appliedRules.cend(),
                                    [&rule](const AnonymizationRule& applied) { return applied.id == rule.id; });
    if (!listed)
        appliedRules.append(rule);
}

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
    m_singlePass = placeholdersStayOutOfLaterMatches(m_rules);
    // Without rules (the original send mode) there is nothing to search for.
    if (!m_singlePass || m_rules.isEmpty())
        return;
    for (const AnonymizationRule& rule : std::as_const(m_rules)) {
        const int count = static_cast<int>(std::min<qsizetype>(rule.originalString.size(), 4));
        if (m_starts[count - 1].empty()) {
            m_starts[count - 1].assign(filterWords, 0);
            m_prefixLengths.push_back(count);
        }
        setBit(m_starts[count - 1], prefixHash(QStringView(rule.originalString).utf16(), count));
    }

    qsizetype shortest = std::numeric_limits<qsizetype>::max();
    for (const AnonymizationRule& rule : std::as_const(m_rules))
        shortest = std::min(shortest, rule.originalString.size());
    if (shortest < 2)
        return;
    m_window = std::min(shortest, longestWindow);
    m_shifts.assign(65536, static_cast<quint8>(m_window - 1));
    for (const AnonymizationRule& rule : std::as_const(m_rules)) {
        const char16_t* original = QStringView(rule.originalString).utf16();
        for (qsizetype last = 1; last < m_window; ++last) {
            quint8& shift = m_shifts[blockHash(original[last - 1], original[last])];
            shift = std::min(shift, static_cast<quint8>(m_window - 1 - last));
        }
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

// The rules whose original string occurs at `position`, with `left` characters from there on.
inline void AnonymizationPass::findMatchesAt(const char16_t* characters, qsizetype left, qsizetype position,
                                             Matches& matches) const
{
    const char16_t* here = characters + position;
    for (qsizetype i = 0; i < m_rules.size(); ++i) {
        const QString& original = m_rules[i].originalString;
        if (original.front() == here[0] && original.size() <= left
            && std::memcmp(here, original.constData(), static_cast<size_t>(original.size()) * sizeof(char16_t)) == 0) {
            matches.byRule[static_cast<size_t>(i)].push_back(position);
            matches.byPosition.push_back({position, position + original.size(), i});
        }
    }
}

// Every place where each rule's original string occurs in `text`, overlapping ones included.
AnonymizationPass::Matches AnonymizationPass::findAllMatches(QStringView text) const
{
    Matches matches;
    matches.byRule.resize(static_cast<size_t>(m_rules.size()));
    const char16_t* characters = text.utf16();
    const qsizetype size = text.size();

    if (m_window > 0) {
        // A window ending in two characters that no original string holds within its first
        // `m_window` characters cannot overlap the start of a match: it moves on at once.
        for (qsizetype end = m_window - 1; end < size;) {
            const quint8 shift = m_shifts[blockHash(characters[end - 1], characters[end])];
            if (shift != 0) {
                end += shift;
                continue;
            }
            const qsizetype position = end - m_window + 1;
            findMatchesAt(characters, size - position, position, matches);
            ++end;
        }
        return matches;
    }

    for (qsizetype position = 0; position < size; ++position) {
        const qsizetype left = size - position;
        bool candidate = false;
        for (const int count : m_prefixLengths) {
            if (count <= left && testBit(m_starts[count - 1], prefixHash(characters + position, count))) {
                candidate = true;
                break;
            }
        }
        if (candidate)
            findMatchesAt(characters, left, position, matches);
    }
    return matches;
}

QString AnonymizationPass::applyInOnePass(QString text, QList<AnonymizationRule>& appliedRules) const
{
    const Matches found = findAllMatches(text);
    const std::vector<std::vector<qsizetype>>& matches = found.byRule;

    // Usually no two matches touch each other: then every match is replaced, and the rules
    // need not be weighed against each other.
    const bool apart = std::adjacent_find(found.byPosition.begin(), found.byPosition.end(),
                                          [](const Claim& a, const Claim& b) { return b.start < a.end; })
        == found.byPosition.end();
    if (apart) {
        for (qsizetype rule = 0; rule < m_rules.size(); ++rule) {
            if (!matches[static_cast<size_t>(rule)].empty())
                recordApplied(m_rules[rule], appliedRules);
        }
        return replaceClaims(text, found.byPosition);
    }

    // The parts each rule replaces, decided rule by rule as the rules would run: claims stay
    // sorted by position and never overlap.
    std::vector<Claim> claims;
    std::vector<Claim> kept;
    std::vector<Claim> merged;
    for (qsizetype rule = 0; rule < m_rules.size(); ++rule) {
        const qsizetype length = m_rules[rule].originalString.size();
        kept.clear();
        size_t next = 0;
        qsizetype ownEnd = 0;
        for (const qsizetype start : matches[static_cast<size_t>(rule)]) {
            if (start < ownEnd)
                continue;
            while (next < claims.size() && claims[next].end <= start)
                ++next;
            if (next < claims.size() && claims[next].start < start + length)
                continue;
            kept.push_back({start, start + length, rule});
            ownEnd = start + length;
        }
        if (kept.empty())
            continue;
        recordApplied(m_rules[rule], appliedRules);
        merged.clear();
        std::merge(claims.begin(), claims.end(), kept.begin(), kept.end(), std::back_inserter(merged),
                   [](const Claim& a, const Claim& b) { return a.start < b.start; });
        claims.swap(merged);
    }
    return replaceClaims(text, claims);
}

QString AnonymizationPass::replaceClaims(const QString& text, const std::vector<Claim>& claims) const
{
    if (claims.empty())
        return text;

    QString result;
    result.reserve(text.size());
    qsizetype copyFrom = 0;
    for (const Claim& claim : claims) {
        result.append(QStringView(text).sliced(copyFrom, claim.start - copyFrom));
        result.append(m_rules[claim.rule].placeholder);
        copyFrom = claim.end;
    }
    result.append(QStringView(text).sliced(copyFrom));
    return result;
}

} // namespace tavrin
