#include "anonymize/restore_placeholders.h"

#include "common/white_space.h"

#include <QHash>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace tavrin {

namespace {

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

qsizetype digitsEnd(QStringView text, qsizetype from)
{
    while (from < text.size() && isAsciiDigit(text[from]))
        ++from;
    return from;
}

// The editor numbers its placeholders, so one that ends in a digit and stands before another
// digit is part of a longer number, not itself.
bool goesOnWithDigits(QStringView text, qsizetype at, QStringView placeholder)
{
    const qsizetype end = at + placeholder.size();
    return isAsciiDigit(placeholder.back()) && end < text.size() && isAsciiDigit(text[end]);
}

bool standsWhole(QStringView text, qsizetype at, QStringView placeholder)
{
    return at >= 0 && text.sliced(at).startsWith(placeholder) && !goesOnWithDigits(text, at, placeholder);
}

// What the rules say about the placeholders: every rule that can have changed a text, and for
// each placeholder its original string, or none where rules disagree on it.
struct RuleBook
{
    QList<AnonymizationRule> rules; // in the order they were applied
    QHash<QString, std::optional<QString>> originals;
    QHash<QString, qsizetype> firstRule; // the index of the first rule with the placeholder

    explicit RuleBook(const QList<AnonymizationRule>& all)
    {
        for (const AnonymizationRule& rule : all) {
            if (rule.placeholder.isEmpty() || isBlankText(rule.originalString))
                continue;
            const auto known = originals.constFind(rule.placeholder);
            if (known == originals.cend()) {
                originals.insert(rule.placeholder, rule.originalString);
                firstRule.insert(rule.placeholder, rules.size());
            } else if (*known != rule.originalString) {
                originals[rule.placeholder].reset();
            }
            rules.append(rule);
        }
    }

    bool isShared(const QString& placeholder) const { return !originals.value(placeholder).has_value(); }
    bool isPlaceholder(QStringView text) const { return originals.contains(text.toString()); }

    // "占位符12" read as "占位符1" and "2", where "占位符1" is a placeholder too.
    std::optional<RestoredAnswer::DigitReading> shorterReading(const QString& placeholder) const
    {
        for (qsizetype cut = placeholder.size() - 1; cut > 0 && isAsciiDigit(placeholder[cut]); --cut) {
            const QString shorter = placeholder.left(cut);
            if (originals.contains(shorter))
                return RestoredAnswer::DigitReading{placeholder, shorter, placeholder.mid(cut)};
        }
        return std::nullopt;
    }
};

// One rule to undo, with the longer placeholders that hold its own and win where they stand
// whole: shared ones, which are never restored, and those of rules applied before it, which
// are undone after it.
struct Undo
{
    QString placeholder;
    QString original;
    std::vector<std::pair<QString, qsizetype>> holders; // a placeholder and where this one lies in it
    std::optional<RestoredAnswer::DigitReading> shorterReading;
};

std::vector<Undo> undosOf(const RuleBook& book)
{
    std::vector<Undo> undos;
    for (qsizetype index = book.rules.size() - 1; index >= 0; --index) {
        const AnonymizationRule& rule = book.rules[index];
        if (book.isShared(rule.placeholder))
            continue;
        Undo undo{rule.placeholder, rule.originalString, {}, book.shorterReading(rule.placeholder)};
        for (auto other = book.originals.cbegin(); other != book.originals.cend(); ++other) {
            const QString& holder = other.key();
            if (holder.size() <= rule.placeholder.size()
                || !(book.isShared(holder) || book.firstRule.value(holder) < index))
                continue;
            for (qsizetype at = holder.indexOf(rule.placeholder); at >= 0;
                 at = holder.indexOf(rule.placeholder, at + 1))
                undo.holders.emplace_back(holder, at);
        }
        undos.push_back(std::move(undo));
    }
    return undos;
}

bool isHeld(QStringView text, qsizetype at, const Undo& undo)
{
    return std::any_of(undo.holders.cbegin(), undo.holders.cend(),
                       [&](const auto& holder) { return standsWhole(text, at - holder.second, holder.first); });
}

template <typename List>
void appendOnce(List& list, const RestoredAnswer::DigitReading& reading)
{
    const bool listed = std::any_of(list.cbegin(), list.cend(),
                                    [&](const RestoredAnswer::DigitReading& r) { return r.text == reading.text; });
    if (!listed)
        list.append(reading);
}

struct Replaced
{
    qsizetype oldStart;
    qsizetype oldLength;
    qsizetype newStart;
    qsizetype newLength;
};

// The marks of the text before a pass, moved to the text after it. A mark that a replaced
// placeholder overlaps grows to the original string that took the placeholder's place, so a
// chain undone step by step ends as one mark.
QList<RestoredAnswer::Span> movedSpans(const QList<RestoredAnswer::Span>& spans, const std::vector<Replaced>& replaced)
{
    // Where an old position lands: inside a replaced part, that part's start or end.
    // Where an old character lands: its new place, or the replaced part it was in.
    const auto land = [&replaced](qsizetype position) -> std::pair<qsizetype, qsizetype> {
        auto after = std::upper_bound(replaced.cbegin(), replaced.cend(), position,
                                      [](qsizetype p, const Replaced& r) { return p < r.oldStart; });
        if (after == replaced.cbegin())
            return {position, position + 1};
        const Replaced& r = *(after - 1);
        if (position < r.oldStart + r.oldLength)
            return {r.newStart, r.newStart + r.newLength};
        const qsizetype moved = position - (r.oldStart + r.oldLength) + r.newStart + r.newLength;
        return {moved, moved + 1};
    };
    QList<RestoredAnswer::Span> all;
    for (const RestoredAnswer::Span& span : spans) {
        const qsizetype start = land(span.start).first;
        all.append({start, land(span.start + span.length - 1).second - start});
    }
    for (const Replaced& r : replaced)
        all.append({r.newStart, r.newLength});
    std::ranges::sort(all, {}, &RestoredAnswer::Span::start);
    QList<RestoredAnswer::Span> merged;
    for (const RestoredAnswer::Span& span : std::as_const(all)) {
        if (!merged.isEmpty() && span.start < merged.back().start + merged.back().length) {
            RestoredAnswer::Span& last = merged.back();
            last.length = std::max(last.start + last.length, span.start + span.length) - last.start;
        } else {
            merged.append(span);
        }
    }
    return merged;
}

// Undoes one rule on the whole text.
void undoRule(const Undo& undo, const RuleBook& book, RestoredAnswer& restored)
{
    const QStringView text(restored.text);
    const QString& placeholder = undo.placeholder;
    QString result;
    std::vector<Replaced> replaced;
    qsizetype copiedUpTo = 0;
    for (qsizetype at = text.indexOf(placeholder); at >= 0;) {
        if (goesOnWithDigits(text, at, placeholder)) {
            const qsizetype end = digitsEnd(text, at + placeholder.size());
            if (!book.isPlaceholder(text.sliced(at, end - at))) {
                appendOnce(restored.unknownPlaceholders,
                           {text.sliced(at, end - at).toString(), placeholder,
                            text.sliced(at + placeholder.size(), end - at - placeholder.size()).toString()});
            }
            at = text.indexOf(placeholder, at + 1);
            continue;
        }
        if (isHeld(text, at, undo)) {
            at = text.indexOf(placeholder, at + 1);
            continue;
        }
        result.append(text.sliced(copiedUpTo, at - copiedUpTo));
        replaced.push_back({at, placeholder.size(), result.size(), undo.original.size()});
        result.append(undo.original);
        if (undo.shorterReading)
            appendOnce(restored.digitAmbiguities, *undo.shorterReading);
        copiedUpTo = at + placeholder.size();
        at = text.indexOf(placeholder, copiedUpTo);
    }
    if (replaced.empty())
        return;
    result.append(text.sliced(copiedUpTo));
    restored.spans = movedSpans(restored.spans, replaced);
    restored.text = std::move(result);
}

// The shared placeholders the answer holds whole, in the order of their first occurrence.
QStringList sharedIn(const QString& answer, const RuleBook& book)
{
    std::vector<std::pair<qsizetype, QString>> found;
    for (auto entry = book.originals.cbegin(); entry != book.originals.cend(); ++entry) {
        if (entry->has_value())
            continue;
        const QString& shared = entry.key();
        for (qsizetype at = answer.indexOf(shared); at >= 0; at = answer.indexOf(shared, at + 1)) {
            if (goesOnWithDigits(answer, at, shared))
                continue;
            const bool inLonger
                = std::any_of(book.originals.keyBegin(), book.originals.keyEnd(), [&](const QString& p) {
                      if (p.size() <= shared.size())
                          return false;
                      for (qsizetype in = p.indexOf(shared); in >= 0; in = p.indexOf(shared, in + 1)) {
                          if (standsWhole(answer, at - in, p))
                              return true;
                      }
                      return false;
                  });
            if (!inLonger) {
                found.emplace_back(at, shared);
                break;
            }
        }
    }
    std::ranges::sort(found);
    QStringList placeholders;
    for (const auto& [at, shared] : found)
        placeholders.append(shared);
    return placeholders;
}

} // namespace

RestoredAnswer restorePlaceholders(const QString& answer, const QList<AnonymizationRule>& rules)
{
    const RuleBook book(rules);
    RestoredAnswer restored;
    restored.text = answer;
    for (const Undo& undo : undosOf(book)) {
        if (restored.text.contains(undo.placeholder))
            undoRule(undo, book, restored);
    }
    restored.sharedPlaceholders = sharedIn(answer, book);
    // Warnings in the order the answer shows them; readings that only undoing made come last.
    const auto inAnswerOrder = [&answer](QList<RestoredAnswer::DigitReading>& readings) {
        std::ranges::stable_sort(readings, {}, [&answer](const RestoredAnswer::DigitReading& reading) {
            const qsizetype at = answer.indexOf(reading.text);
            return at < 0 ? answer.size() : at;
        });
    };
    inAnswerOrder(restored.digitAmbiguities);
    inAnswerOrder(restored.unknownPlaceholders);
    return restored;
}

} // namespace tavrin
