#include "anonymize/apply_rules.h"

#include "common/white_space.h"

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

// Whether the placeholder of `earlier` can take part in a match of `later`.
bool placeholderMeets(const AnonymizationRule& earlier, const AnonymizationRule& later)
{
    // An empty placeholder joins its neighbours, which may then match a later rule.
    return earlier.placeholder.isEmpty() || canOverlap(earlier.placeholder, later.originalString);
}

// Whether a placeholder of rules [first, later) can take part in a match of rule `later`.
bool meetsEarlierPlaceholder(const QList<AnonymizationRule>& rules, qsizetype first, qsizetype later)
{
    for (qsizetype earlier = first; earlier < later; ++earlier) {
        if (placeholderMeets(rules[earlier], rules[later]))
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

// The parts the rules replace, as applying them one after another would: every rule's
// matches are in `found`, and each rule in turn keeps its leftmost matches that neither
// overlap each other nor a part an earlier rule claimed. Sorted by position. `applied` learns
// which rules claimed anything.
//
// That holds while no earlier rule's placeholder can take part in a later rule's match. A
// rule for which `joins(rule, applied)` says one may is not taken, nor any after it: the claims
// are then those of the rules before it, and its index is returned (else the rule count).
template <typename Claim, typename Matches, typename Joins>
size_t claimsOf(const Matches& found, std::vector<bool>& applied, std::vector<Claim>& claims, Joins&& joins)
{
    claims.clear();
    const size_t ruleCount = found.byPattern.size();
    applied.assign(ruleCount, false);

    // Usually no two matches touch each other: then every match is replaced, and the rules
    // need not be weighed against each other.
    const bool apart = std::adjacent_find(found.byPosition.begin(), found.byPosition.end(),
                                          [](const auto& a, const auto& b) { return b.start < a.end; })
        == found.byPosition.end();
    if (apart) {
        for (const auto& match : found.byPosition)
            applied[static_cast<size_t>(match.pattern)] = true;
        size_t stop = 0;
        while (stop < ruleCount && !joins(stop, applied))
            ++stop;
        claims.reserve(found.byPosition.size());
        for (const auto& match : found.byPosition) {
            if (static_cast<size_t>(match.pattern) < stop)
                claims.push_back({match.start, match.end, match.pattern});
        }
        for (size_t rule = stop; rule < ruleCount; ++rule)
            applied[rule] = false;
        return stop;
    }

    std::vector<qsizetype> lengths(ruleCount, 0);
    for (const auto& match : found.byPosition)
        lengths[static_cast<size_t>(match.pattern)] = match.end - match.start;
    std::vector<Claim> kept;
    std::vector<Claim> merged;
    for (size_t rule = 0; rule < ruleCount; ++rule) {
        if (joins(rule, applied))
            return rule;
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
    return ruleCount;
}

constexpr auto nothingJoins = [](size_t, const std::vector<bool>&) { return false; };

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
        if (!isBlankText(rule.originalString))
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
    if (m_runs.size() <= 1)
        return;

    // Rules in runs of their own, because a placeholder of an earlier rule could join a match of
    // theirs, are first searched all together: only when an earlier rule that could join one
    // of them has applied in the text do the runs from there on take a pass each.
    m_joinedBy.resize(static_cast<size_t>(m_rules.size()));
    for (qsizetype later = 1; later < m_rules.size(); ++later) {
        for (qsizetype earlier = 0; earlier < later; ++earlier) {
            if (placeholderMeets(m_rules[earlier], m_rules[later]))
                m_joinedBy[static_cast<size_t>(later)].push_back(earlier);
        }
    }
    std::vector<std::u16string_view> originals;
    std::vector<std::string_view> utf8Originals;
    for (qsizetype i = 0; i < m_rules.size(); ++i) {
        originals.push_back(unitsOf(m_rules[i].originalString));
        if (m_worksOnUtf8)
            utf8Originals.push_back(unitsOf(m_utf8Originals[static_cast<size_t>(i)]));
    }
    m_whole = std::make_unique<Run>();
    m_whole->count = m_rules.size();
    m_whole->search = MultiPatternSearch<char16_t>(std::move(originals));
    m_whole->utf8Search = MultiPatternSearch<char>(std::move(utf8Originals));
}

AnonymizationPass::~AnonymizationPass() = default;

// Finds the parts of `text` that the rules of `run` replace, notes the rules that apply, and
// returns the index of the first rule left for a later pass (the end of the run when none is).
template <typename Text>
qsizetype AnonymizationPass::claimRun(const Run& run, Text text, QList<AnonymizationRule>& appliedRules,
                                      std::vector<Claim>& claims) const
{
    std::vector<bool> applied;
    const auto found = [&] {
        if constexpr (std::is_same_v<Text, QStringView>)
            return run.search.findAll({text.utf16(), static_cast<size_t>(text.size())});
        else
            return run.utf8Search.findAll({text.data(), static_cast<size_t>(text.size())});
    }();
    qsizetype kept = run.count;
    if (&run == m_whole.get()) {
        const auto joins = [this](size_t rule, const std::vector<bool>& applied) {
            const std::vector<qsizetype>& earlier = m_joinedBy[rule];
            return std::any_of(earlier.begin(), earlier.end(),
                               [&applied](qsizetype j) { return applied[static_cast<size_t>(j)]; });
        };
        const qsizetype stop = static_cast<qsizetype>(claimsOf(found, applied, claims, joins));
        if (stop < run.count) {
            // The rule that could be joined is redone with the whole of its run, on the text
            // the runs before it leave.
            const auto runOf = std::prev(std::upper_bound(m_runs.begin(), m_runs.end(), stop,
                                                          [](qsizetype rule, const Run& r) { return rule < r.first; }));
            kept = runOf->first;
            claims.erase(
                std::remove_if(claims.begin(), claims.end(), [kept](const Claim& c) { return c.rule >= kept; }),
                claims.end());
        }
    } else {
        claimsOf(found, applied, claims, nothingJoins);
    }
    for (qsizetype rule = 0; rule < kept; ++rule) {
        if (applied[static_cast<size_t>(rule)])
            recordApplied(m_rules[run.first + rule], appliedRules);
    }
    return run.first + kept;
}

// Hands `text` with `claims` replaced to `write` piece by piece.
template <typename Text, typename Write>
void AnonymizationPass::writeClaims(const Run& run, Text text, const std::vector<Claim>& claims, Write&& write) const
{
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
}

// The index of the run that begins with `rule`; the number of runs past the last rule.
size_t AnonymizationPass::runStartingAt(qsizetype rule) const
{
    size_t run = 0;
    while (run < m_runs.size() && m_runs[run].first < rule)
        ++run;
    return run;
}

QString AnonymizationPass::apply(QString text, QList<AnonymizationRule>& appliedRules) const
{
    std::vector<Claim> claims;
    size_t firstRun = 0;
    if (m_whole) {
        const qsizetype next = claimRun(*m_whole, QStringView(text), appliedRules, claims);
        if (!claims.empty()) {
            QString result;
            writeClaims(*m_whole, QStringView(text), claims, [&result](QStringView piece) { result.append(piece); });
            text = std::move(result);
        }
        firstRun = runStartingAt(next);
    }
    for (size_t i = firstRun; i < m_runs.size(); ++i) {
        claimRun(m_runs[i], QStringView(text), appliedRules, claims);
        if (claims.empty())
            continue;
        QString result;
        writeClaims(m_runs[i], QStringView(text), claims, [&result](QStringView piece) { result.append(piece); });
        text = std::move(result);
    }
    return text;
}

void AnonymizationPass::applyUtf8(QByteArrayView text, QList<AnonymizationRule>& appliedRules,
                                  const std::function<void(QByteArrayView)>& write) const
{
    Q_ASSERT(m_worksOnUtf8);
    // Every pass but the last leaves a text for the next; the last one's pieces go out as they are.
    QByteArray between;
    const auto keep = [this, &between, &text](const Run& run, const std::vector<Claim>& claims) {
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
        writeClaims(run, text, claims, append);
        result.truncate(filled);
        between = std::move(result);
        text = between;
    };
    std::vector<Claim> claims;
    size_t firstRun = 0;
    if (m_whole) {
        const qsizetype next = claimRun(*m_whole, text, appliedRules, claims);
        if (next == m_rules.size()) {
            writeClaims(*m_whole, text, claims, write);
            return;
        }
        if (!claims.empty())
            keep(*m_whole, claims);
        firstRun = runStartingAt(next);
    }
    for (size_t i = firstRun; i < m_runs.size(); ++i) {
        claimRun(m_runs[i], text, appliedRules, claims);
        if (i + 1 == m_runs.size()) {
            writeClaims(m_runs[i], text, claims, write);
            return;
        }
        if (!claims.empty())
            keep(m_runs[i], claims);
    }
    write(text); // no rules
}

} // namespace tavrin
