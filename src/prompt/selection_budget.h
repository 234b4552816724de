#pragma once

#include <QtGlobal>

namespace tavrin {

// What the ticked files cost together, as far as they have been measured.
struct SelectionBudget
{
    qsizetype files = 0; // ticked paths that are not folders
    qsizetype waiting = 0; // of those, not measured yet
    qint64 bytes = 0;
    qint64 tokens = 0; // estimated, for the send mode chosen
    bool originalForCompressed = false; // some counted their text as it is: compression pending

    bool operator==(const SelectionBudget&) const = default;
};

// The prompt shown in the viewer, measured.
struct PromptBudget
{
    qint64 characters = 0;
    qint64 bytes = 0;
    qint64 tokens = 0; // estimated

    bool operator==(const PromptBudget&) const = default;
};

} // namespace tavrin
