#pragma once

#include "prompt/file_budget.h"
#include "prompt/selection_budget.h"

#include <QString>
#include <optional>

namespace tavrin {

// How the window words the budgets. Every count of tokens is an estimate and says so.

// "约 12345 tokens", for the ticked files together; " (统计中…)" while some are not measured.
QString selectionBudgetText(const SelectionBudget& budget);
QString selectionBudgetToolTip(const SelectionBudget& budget, bool compressed);

// The short line at the end of a ticked file's row: "1.2 KB · 约 340"; "…" until measured.
QString fileBudgetText(const std::optional<MeasuredFile>& measured, bool compressed);
// Its tooltip: bytes, lines and the estimate, and which text the estimate is of.
QString fileBudgetToolTip(const std::optional<MeasuredFile>& measured, bool compressed);

// "12345 字符 · 15.2 KB · 约 4321 tokens", for the prompt on show.
QString promptBudgetText(const PromptBudget& budget);
QString promptBudgetToolTip(const PromptBudget& budget);

} // namespace tavrin
