#include "anonymize/apply_rules.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <type_traits>

namespace tavrin {

namespace {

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

// Whether a placeholder of rules [first, later) can take part in a match of rule `later`.
bool meetsEarlierPlaceholder(const QList<AnonymizationRule>& rules, qsizetype first, qsizetype later)
{
    for (qsizetype earlier = first; earlier < later; ++earlier) {
        const QString& placeholder = rules[earlier].placeholder;
        // An empty placeholder joins its neighbours, which may then match a later rule.
        if (placeholder.isEmpty() || canOverlap(placeholder, rules[later].originalString))
            return true;
    }
    return false;
}

std::u16string_view unitsOf(const QString& text)
{
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())};
}

std::string_view unitsOf(const QByteArray& bytes)
{
    return {bytes.constData(), static_cast<size_t>(bytes.size())};
}

struct Claim // a part of the text that one rule replaces
{
    qsizetype start;
    qsizetype end;
    qsizetype rule;
};

// The parts the rules replace, as applying them one after another would: every rule's
// matches are in `found`, and each rule in turn keeps its leftmost matches that neither
// overlap each other nor a part an earlier rule claimed. Sorted by position. `applied` learns
// which rules claimed anything.
template <typename Matches>
std::vector<Claim> claimsOf(const Matches& found, std::vector<bool>& applied)
{
    std::vector<Claim> claims;
    const size_t ruleCount = found.byPattern.size();
    applied.assign(ruleCount, false);

    // Usually no two matches touch each other: then every match is replaced, and the rules
    // need not be weighed against each other.
    const bool apart = std::adjacent_find(found.byPosition.begin(), found.byPosition.end(),
                                          [](const auto& a, const auto& b) { return b.start < a.end; })
        == found.byPosition.end();
    if (apart) {
        claims.reserve(found.byPosition.size());
        for (const auto& match : found.byPosition) {
            claims.push_back({match.start, match.end, match.pattern});
            applied[static_cast<size_t>(match.pattern)] = true;
        }
        return claims;
    }

    std::vector<qsizetype> lengths(ruleCount, 0);
    for (const auto& match : found.byPosition)
        lengths[static_cast<size_t>(match.pattern)] = match.end - match.start;
    std::vector<Claim> kept;
    std::vector<Claim> merged;
    for (size_t rule = 0; rule < ruleCount; ++rule) {
        const qsizetype length = lengths[rule];
        kept.clear();
        size_t next = 0;
        qsizetype ownEnd = 0;
        for (const qsizetype start : found.byPattern[rule]) {
            if (start < ownEnd)
                continue;
            while (next < claims.size() && claims[next].end <= start)
                ++next;
            if (next < claims.size() && claims[next].start < start + length)
                continue;
            kept.push_back({start, start + length, static_cast<qsizetype>(rule)});
            ownEnd = start + length;
        }
        if (kept.empty())
            continue;
        applied[rule] = true;
        merged.clear();
        std::merge(claims.begin(), claims.end(), kept.begin(), kept.end(), std::back_inserter(merged),
                   [](const Claim& a, const Claim& b) { return a.start < b.start; });
        claims.swap(merged);
    }
    return claims;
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
    // A lone surrogate in a rule can match half of a pair in UTF-16, which has no bytes of
    // its own in UTF-8.
    m_worksOnUtf8 = std::all_of(m_rules.cbegin(), m_rules.cend(), [](const AnonymizationRule& rule) {
        return QStringView(rule.originalString).isValidUtf16() && QStringView(rule.placeholder).isValidUtf16();
    });
    if (m_worksOnUtf8) {
        for (const AnonymizationRule& rule : std::as_const(m_rules)) {
            m_utf8Originals.push_back(rule.originalString.toUtf8());
            m_utf8Placeholders.push_back(rule.placeholder.toUtf8());
        }
    }

    qsizetype first = 0;
    for (qsizetype rule = 0; rule <= m_rules.size(); ++rule) {
        if (rule < m_rules.size() && (rule == first || !meetsEarlierPlaceholder(m_rules, first, rule)))
            continue;
        if (rule == first)
            break; // no rules at all
        Run run;
        run.first = first;
        run.count = rule - first;
        std::vector<std::u16string_view> originals;
        std::vector<std::string_view> utf8Originals;
        for (qsizetype i = first; i < rule; ++i) {
            originals.push_back(unitsOf(m_rules[i].originalString));
            if (m_worksOnUtf8)
                utf8Originals.push_back(unitsOf(m_utf8Originals[static_cast<size_t>(i)]));
        }
        run.search = MultiPatternSearch<char16_t>(std::move(originals));
        run.utf8Search = MultiPatternSearch<char>(std::move(utf8Originals));
        m_runs.push_back(std::move(run));
        first = rule;
    }
}

// Hands `text` with the run's rules applied to `write` piece by piece, and returns true; or
// returns false, writing nothing, when none of them occurs.
template <typename Text, typename Write>
bool AnonymizationPass::applyRun(const Run& run, Text text, QList<AnonymizationRule>& appliedRules, Write&& write) const
{
    std::vector<bool> applied;
    std::vector<Claim> claims;
    if constexpr (std::is_same_v<Text, QStringView>)
        claims = claimsOf(run.search.findAll({text.utf16(), static_cast<size_t>(text.size())}), applied);
    else
        claims = claimsOf(run.utf8Search.findAll({text.data(), static_cast<size_t>(text.size())}), applied);
    for (qsizetype rule = 0; rule < run.count; ++rule) {
        if (applied[static_cast<size_t>(rule)])
            recordApplied(m_rules[run.first + rule], appliedRules);
    }
    if (claims.empty())
        return false;
    qsizetype copyFrom = 0;
    for (const Claim& claim : claims) {
        write(text.sliced(copyFrom, claim.start - copyFrom));
        const qsizetype rule = run.first + claim.rule;
        if constexpr (std::is_same_v<Text, QStringView>)
            write(QStringView(m_rules[rule].placeholder));
        else
            write(QByteArrayView(m_utf8Placeholders[static_cast<size_t>(rule)]));
        copyFrom = claim.end;
    }
    write(text.sliced(copyFrom));
    return true;
}

QString AnonymizationPass::apply(QString text, QList<AnonymizationRule>& appliedRules) const
{
    for (const Run& run : m_runs) {
        QString result;
        const auto append = [&result](QStringView piece) { result.append(piece); };
        if (applyRun(run, QStringView(text), appliedRules, append))
            text = std::move(result);
    }
    return text;
}

void AnonymizationPass::applyUtf8(QByteArrayView text, QList<AnonymizationRule>& appliedRules,
                                  const std::function<void(QByteArrayView)>& write) const
{
    Q_ASSERT(m_worksOnUtf8);
    // Every run but the last leaves a text for the next; the last one's pieces go out as they are.
    QByteArray between;
    for (size_t i = 0; i < m_runs.size(); ++i) {
        if (i + 1 == m_runs.size()) {
            if (!applyRun(m_runs[i], text, appliedRules, write))
                write(text);
            return;
        }
        QByteArray result(text.size() + text.size() / 8, Qt::Uninitialized);
        qsizetype filled = 0;
        const auto append = [&result, &filled](QByteArrayView piece) {
            // Many small pieces: copied straight into the room the result has.
            if (filled + piece.size() > result.size())
                result.resize(std::max(result.size() * 2, filled + piece.size()));
            if (!piece.isEmpty())
                std::memcpy(result.data() + filled, piece.data(), static_cast<size_t>(piece.size()));
            filled += piece.size();
        };
        if (applyRun(m_runs[i], text, appliedRules, append)) {
            result.truncate(filled);
            between = std::move(result);
            text = between;
        }
    }
    write(text); // no rules
}

} // namespace tavrin
