/*
 * Builds a unified diff in three stages. Both texts are cut into lines, editOf turns them into one
 * list of keep, remove and add steps, and unifiedDiff groups those steps into hunks. editOf strips
 * the common start and end first, so that the costly search in shortestEdit sees only the middle.
 */
#include "apply/line_diff.h"

#include <QList>
#include <algorithm>
#include <vector>

namespace tavrin {

namespace {

QList<QByteArray> linesOf(const QByteArray& bytes)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        // Each line keeps its "\n", so "a\nb" gives "a\n" and "b", and a missing last break shows
        // up as a difference.
        qsizetype end = bytes.indexOf('\n', start);
        end = end < 0 ? bytes.size() : end + 1;
        lines.append(bytes.sliced(start, end - start));
        start = end;
    }
    return lines;
}

enum class Op : char { keep = ' ', remove = '-', add = '+' };

// Beyond this many differing lines the shortest edit costs more memory than it is worth:
// the changed middle is then given as removed whole and added whole, which applies the same.
constexpr int mostEdits = 2000;

// The shortest edit from a to b (Myers), or nothing when it takes more than mostEdits.
std::optional<std::vector<Op>> shortestEdit(const QList<QByteArray>& a, const QList<QByteArray>& b)
{
    // x counts lines taken from a, y lines taken from b, and k = x - y names a diagonal. v holds
    // the furthest x reached on each diagonal, and round d tries all edits of d removals and
    // additions.
    const int n = static_cast<int>(a.size());
    const int m = static_cast<int>(b.size());
    const int most = std::min(n + m, mostEdits);
    // The spare slots at both ends let round 0 read diagonal 1 even when `most` is 0.
    std::vector<int> v(2 * static_cast<size_t>(most) + 3, 0);
    const int offset = most + 1;
    std::vector<std::vector<int>> trace; // v[-d..d] before each round d
    for (int d = 0; d <= most; ++d) {
        // The way back needs the state of every round. These copies grow with the square of d,
        // about four million ints at 2000 rounds, which is what mostEdits limits.
        trace.emplace_back(v.begin() + offset - d, v.begin() + offset + d + 1);
        for (int k = -d; k <= d; k += 2) {
            // Either a step down from diagonal k + 1, which adds a line of b and leaves x alone,
            // or a step right from k - 1, which removes a line of a. The one that got further
            // wins.
            int x = (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1])) ? v[offset + k + 1]
                                                                                   : v[offset + k - 1] + 1;
            int y = x - k;
            // Equal lines cost no edit, so they are followed as far as they go.
            while (x < n && y < m && a[x] == b[y]) {
                ++x;
                ++y;
            }
            v[offset + k] = x;
            if (x >= n && y >= m) {
                std::vector<Op> ops;
                // Walks back from the end, repeating the choice of each round on its saved copy,
                // so the steps come out last first. For a = B and b = C it finds add, then remove;
                // reversed, that is "-B", "+C".
                for (int back = d; back > 0; --back) {
                    const std::vector<int>& prev = trace[back];
                    const auto at = [&](int kk) { return prev[kk + back]; };
                    const bool down = k == -back || (k != back && at(k - 1) < at(k + 1));
                    const int prevK = down ? k + 1 : k - 1;
                    const int prevX = at(prevK);
                    const int prevY = prevX - prevK;
                    while (x > prevX && y > prevY) {
                        ops.push_back(Op::keep);
                        --x;
                        --y;
                    }
                    ops.push_back(down ? Op::add : Op::remove);
                    x = prevX;
                    y = prevY;
                    k = prevK;
                }
                // What remains was matched in round 0, before any edit.
                for (; x > 0; --x)
                    ops.push_back(Op::keep);
                std::reverse(ops.begin(), ops.end());
                return ops;
            }
        }
    }
    return std::nullopt;
}

std::vector<Op> editOf(const QList<QByteArray>& a, const QList<QByteArray>& b)
{
    qsizetype prefix = 0;
    while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix])
        ++prefix;
    // The bounds leave out the prefix, so no line is counted twice. For "x" against "x", "x" the
    // prefix takes one line, the suffix none, and one added line remains.
    qsizetype suffix = 0;
    while (suffix < a.size() - prefix && suffix < b.size() - prefix
           && a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix])
        ++suffix;
    const QList<QByteArray> middleA = a.sliced(prefix, a.size() - prefix - suffix);
    const QList<QByteArray> middleB = b.sliced(prefix, b.size() - prefix - suffix);
    std::vector<Op> ops(static_cast<size_t>(prefix), Op::keep);
    if (std::optional<std::vector<Op>> middle = shortestEdit(middleA, middleB)) {
        ops.insert(ops.end(), middle->begin(), middle->end());
    } else {
        // Removals go first, so the hunk shows the old block and then the new one.
        ops.insert(ops.end(), static_cast<size_t>(middleA.size()), Op::remove);
        ops.insert(ops.end(), static_cast<size_t>(middleB.size()), Op::add);
    }
    ops.insert(ops.end(), static_cast<size_t>(suffix), Op::keep);
    return ops;
}

void appendLine(QByteArray& out, char mark, const QByteArray& line)
{
    // The line normally brings its own "\n"; without one, a break has to be added before the
    // marker.
    out += mark;
    out += line;
    if (!line.endsWith('\n'))
        out += "\n\\ No newline at end of file\n";
}

QByteArray range(qsizetype start, qsizetype count)
{
    // An empty side names the line before it, as diff does.
    return QByteArray::number(count == 0 ? start : start + 1) + ',' + QByteArray::number(count);
}

constexpr qsizetype contextLines = 3;

} // namespace

QByteArray unifiedDiff(const QString& path, const QByteArray& before, const QByteArray& after, bool created)
{
    // A new empty file still gets its two header lines, though no hunk.
    if (before == after && !created)
        return {};
    const QList<QByteArray> a = linesOf(before);
    const QList<QByteArray> b = linesOf(after);
    const std::vector<Op> ops = editOf(a, b);
    const QByteArray name = path.toUtf8();
    QByteArray out = (created ? QByteArray("--- /dev/null\n") : "--- a/" + name + '\n') + "+++ b/" + name + '\n';

    // Positions in a and b at each op.
    const auto size = static_cast<qsizetype>(ops.size());
    // For keep, remove, add, atA becomes 0, 1, 2, 2 and atB 0, 1, 1, 2. The extra last entry lets
    // a hunk that reaches the end compute its counts.
    std::vector<qsizetype> atA(ops.size() + 1);
    std::vector<qsizetype> atB(ops.size() + 1);
    for (qsizetype i = 0; i < size; ++i) {
        atA[i + 1] = atA[i] + (ops[i] != Op::add ? 1 : 0);
        atB[i + 1] = atB[i] + (ops[i] != Op::remove ? 1 : 0);
    }
    qsizetype i = 0;
    while (i < size) {
        while (i < size && ops[i] == Op::keep)
            ++i;
        if (i == size)
            break;
        const qsizetype from = std::max<qsizetype>(0, i - contextLines);
        // The hunk runs on while the next change is no more than twice the context away.
        qsizetype to = i;
        // With changes at steps 10 and 17, the six kept lines between them join one hunk. With 10
        // and 18 the scan stops at 17, the hunk ends before 14 and the next starts at 15, so hunks
        // never overlap.
        qsizetype lastChange = i;
        while (to < size) {
            if (ops[to] != Op::keep)
                lastChange = to;
            else if (to - lastChange > 2 * contextLines)
                break;
            ++to;
        }
        // The scan may have run past the trailing context, so the end is set again from the last
        // change.
        to = std::min(size, lastChange + 1 + contextLines);
        // For a new file the old side is empty and reads "-0,0".
        out += "@@ -" + range(atA[from], atA[to] - atA[from]) + " +" + range(atB[from], atB[to] - atB[from]) + " @@\n";
        for (qsizetype j = from; j < to; ++j) {
            switch (ops[j]) {
            case Op::keep:
                appendLine(out, ' ', a[atA[j]]);
                break;
            case Op::remove:
                appendLine(out, '-', a[atA[j]]);
                break;
            case Op::add:
                appendLine(out, '+', b[atB[j]]);
                break;
            }
        }
        i = to;
    }
    return out;
}

} // namespace tavrin
