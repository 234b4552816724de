/*
 * Words the token, size and character counts of a selection, a single file or the whole prompt as
 * Chinese labels and tooltips for display. The functions hold no state: each builds its string
 * from the budget it is handed, with counts going through number() and rounded sizes through
 * fileSizeText().
 */
#include "prompt/budget_texts.h"

#include "prompt/inclusion_report_text.h"

namespace tavrin {

namespace {

const QString estimateNote = u"token 数是按 o200k_base 分词器校准的估算，各模型的实际数目会有出入。"_qs;

QString number(qint64 value)
{
    return countText(value);
}

} // namespace

QString selectionBudgetText(const SelectionBudget& budget)
{
    return u"约 "_qs + number(budget.tokens) + u" tokens" + (budget.waiting > 0 ? u" (统计中…)"_qs : QString());
}

QString selectionBudgetToolTip(const SelectionBudget& budget, bool compressed)
{
    QString tip = u"已选 "_qs + number(budget.files) + u" 个文件，共 " + fileSizeText(budget.bytes)
        + u"，文件内容估算约 " + number(budget.tokens) + u" tokens。";
    // The compressed case has two wordings, because a total may still contain files whose
    // compressed estimate is pending and which are counted by their original text.
    if (compressed)
        tip += budget.originalForCompressed ? u"\n部分文件压缩后的估算尚未算出，暂按原文估算。"_qs
                                            : u"\n按压缩后的文本估算，未计脱敏。"_qs;
    if (budget.waiting > 0)
        tip += u"\n还有 "_qs + number(budget.waiting) + u" 个文件正在统计。";
    return tip + u'\n' + estimateNote;
}

QString fileBudgetText(const std::optional<MeasuredFile>& measured, bool compressed)
{
    if (!measured)
        return u"…"_qs;
    const FileBudget& budget = measured->budget;
    // A negative byte count means the size could not be read. It is tested before textGoesIn so
    // that it never reaches fileSizeText().
    if (budget.bytes < 0)
        return u"—"_qs;
    if (!budget.textGoesIn)
        return fileSizeText(budget.bytes) + u" · 不计入";
    return fileSizeText(budget.bytes) + u" · 约 " + number(budget.tokensFor(compressed));
}

QString fileBudgetToolTip(const std::optional<MeasuredFile>& measured, bool compressed)
{
    if (!measured)
        return u"正在统计大小和 tokens…"_qs;
    const FileBudget& budget = measured->budget;
    if (!budget.textGoesIn) {
        const QString size
            = budget.bytes < 0 ? u"无法读取此文件的大小"_qs : u"大小: "_qs + number(budget.bytes) + u" 字节";
        // Every file measured knows its reason; a budget not measured (a folder's) keeps the general words.
        if (budget.leftOut)
            return size + u"\n内容不会放入提示词，不计 tokens\n原因: "
                + skipReasonText(*budget.leftOut, budget.leftOutDetail);
        // With neither a reason nor a readable size, the tooltip stops at the size line and does
        // not guess at a cause.
        if (budget.bytes < 0)
            return size;
        return size + u"\n内容不会放入提示词 (非文本、过大、不是 UTF-8 或无法读取)，不计 tokens";
    }
    QString which;
    // The suffix must name the same text that tokensFor(compressed) counts below, so change the
    // two together.
    if (compressed)
        which = budget.compressedTokens ? u" (压缩后的文本)"_qs : u" (原文的估算，压缩后的尚未算出)"_qs;
    return u"大小: "_qs + number(budget.bytes) + u" 字节，" + number(budget.lines) + u" 行\n估算: 约 "
        + number(budget.tokensFor(compressed)) + u" tokens" + which;
}

QString promptBudgetText(const PromptBudget& budget)
{
    return number(budget.characters) + u" 字符 · " + fileSizeText(budget.bytes) + u" · 约 " + number(budget.tokens)
        + u" tokens";
}

QString promptBudgetToolTip(const PromptBudget& budget)
{
    return u"提示词共 "_qs + number(budget.characters) + u" 个字符，" + number(budget.bytes) + u" 字节，估算约 "
        + number(budget.tokens) + u" tokens。\n" + estimateNote;
}

} // namespace tavrin
