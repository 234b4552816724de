#include "anonymize/restore_placeholders.h"

#include <QHash>
#include <algorithm>
#include <optional>
#include <vector>

namespace tavrin {

namespace {

struct Replacement
{
    QString placeholder;
    std::optional<QString> original; // none: the rules disagree on what it stands for
};

// One entry per placeholder, longest first. Two rules that give a placeholder the same
// original string agree, and it is restored; only a real disagreement withholds it.
std::vector<Replacement> replacementsOf(const QList<AnonymizationRule>& rules)
{
    std::vector<Replacement> replacements;
    QHash<QString, std::size_t> byPlaceholder;
    for (const AnonymizationRule& rule : rules) {
        if (rule.placeholder.isEmpty() || rule.originalString.trimmed().isEmpty())
            continue;
        const auto known = byPlaceholder.constFind(rule.placeholder);
        if (known == byPlaceholder.cend()) {
            byPlaceholder.insert(rule.placeholder, replacements.size());
            replacements.push_back({rule.placeholder, rule.originalString});
        } else if (replacements[*known].original != rule.originalString) {
            replacements[*known].original.reset();
        }
    }
    std::ranges::stable_sort(replacements, std::greater<>(),
                             [](const Replacement& replacement) { return replacement.placeholder.size(); });
    return replacements;
}

} // namespace

RestoredAnswer restorePlaceholders(const QString& answer, const QList<AnonymizationRule>& rules)
{
    const std::vector<Replacement> replacements = replacementsOf(rules);
    // Only placeholders whose first character stands at a point are tried there.
    QHash<QChar, std::vector<const Replacement*>> byFirstCharacter;
    for (const Replacement& replacement : replacements)
        byFirstCharacter[replacement.placeholder.front()].push_back(&replacement);

    RestoredAnswer restored;
    restored.text.reserve(answer.size());
    const QStringView text(answer);
    qsizetype copiedUpTo = 0;
    qsizetype position = 0;
    while (position < text.size()) {
        const auto candidates = byFirstCharacter.constFind(text[position]);
        const Replacement* match = nullptr;
        if (candidates != byFirstCharacter.cend()) {
            for (const Replacement* replacement : *candidates) {
                if (text.sliced(position).startsWith(replacement->placeholder)) {
                    match = replacement;
                    break;
                }
            }
        }
        if (!match) {
            ++position;
            continue;
        }
        restored.text.append(text.sliced(copiedUpTo, position - copiedUpTo));
        if (match->original) {
            restored.spans.append({restored.text.size(), match->original->size()});
            restored.text.append(*match->original);
        } else {
            // Kept whole, so that no shorter placeholder inside it is restored either.
            restored.text.append(match->placeholder);
            if (!restored.sharedPlaceholders.contains(match->placeholder))
                restored.sharedPlaceholders.append(match->placeholder);
        }
        position += match->placeholder.size();
        copiedUpTo = position;
    }
    restored.text.append(text.sliced(copiedUpTo));
    return restored;
}

} // namespace tavrin
