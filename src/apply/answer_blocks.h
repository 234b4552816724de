#pragma once

#include <QList>
#include <QString>

namespace tavrin {

// A fenced code block of a model's answer and what the answer says about it.
struct AnswerBlock
{
    enum class Kind {
        wholeFile, // a path is written just above it or in its info string
        diff, // "diff" or "patch", or a block that reads as one
        snippet, // code without a place: for the user to put in by hand
    };
    Kind kind = Kind::snippet;
    QString path; // as the answer writes it; empty when none is given
    bool saidNew = false; // the path line calls it a new file ("新文件 src/x.c：")
    QString language; // from the info string
    QString code; // the lines between the fences, without the last line break
    qsizetype line = 0; // the answer's line (1-based) of the opening fence
};

// The fenced blocks of `answer` in order. A path counts when it stands in the info string
// ("```c src/main.c", "```python:app.py") or alone on the line above the block: as a
// Markdown heading, in bold or back-ticks, before a colon, or after "新文件"/"文件"; a line
// that says more than that ("在 src/a.c 的 foo 函数中替换为：") names a place, not a file.
QList<AnswerBlock> answerBlocksOf(const QString& answer);

// The code leaves parts of the file out ("// ... existing code ...", "# 其余代码不变"): a
// line that is a comment mark, an ellipsis and such words, or nothing but an ellipsis.
bool codeLeavesPartsOut(const QString& code);

} // namespace tavrin
