/*
 * Feeds one fuzz input through the file-name conversion, the text-file rules and both sets of path
 * rules, and aborts with a message when an invariant fails. The entry point checks the byte round
 * trip, then hands the same two texts to exercise once per rule set.
 */
#include "common/file_names.h"
#include "common/paths.h"
#include "fuzz_input.h"
#include "prompt/text_file_kinds.h"

// The extension rules and both families of path rules on texts split from the input at the
// first NUL byte: (a, b). Besides not crashing, a few invariants that hold for any text.
namespace {

// Calls whose result is cast to void only have to return without crashing. Derived paths are fed
// back in, so the rules also meet their own output.
void exercise(const tavrin::PathRules& rules, const QString& a, const QString& b)
{
    using tavrin::fuzz::check;
    const QString joined = rules.join(a, b);
    const QString up = rules.parent(a);
    const QString upUp = rules.parent(up);
    (void)rules.parent(joined);
    (void)rules.baseName(a);
    (void)rules.baseName(joined);
    (void)rules.extension(a);
    (void)rules.equals(a, b);
    (void)rules.isWithin(a, b);
    (void)rules.isWithin(up, a);
    (void)rules.relative(a, b);
    (void)rules.relative(joined, a);
    check(!rules.isWithin(a, a), "a path never lies within itself");
    check(!rules.isWithin(up, up) && !rules.isWithin(upUp, upUp), "parents never lie within themselves");
    check(rules.equals(a, a), "a path equals itself");
    // These hold only for absolute paths; a relative text skips them.
    if (rules.isAbsolute(a)) {
        check(rules.isAbsolute(up), "the parent of an absolute path is absolute");
        check(rules.isAbsolute(upUp), "the parent's parent of an absolute path is absolute");
        check(rules.relative(a, a) == QStringLiteral("."), "a path relative to itself is \".\"");
    }
    const QString extension = rules.extension(a);
    check(extension.isEmpty() || extension.startsWith(u'.'), "an extension starts with a dot");
}

} // namespace

TAVRIN_FUZZ_ENTRY(paths)
{
    const QByteArray input = tavrin::fuzz::bytes(data, size);
    // Without a NUL the whole input becomes a, and b stays null.
    const qsizetype cut = input.indexOf('\0');
    const QString a = QString::fromUtf8(cut < 0 ? input : input.left(cut));
    const QString b = cut < 0 ? QString() : QString::fromUtf8(input.mid(cut + 1));
    // Uses the whole input, before the split, so NULs and invalid UTF-8 make the round trip too.
    tavrin::fuzz::check(tavrin::fileNameBytes(tavrin::fileNameText(input)) == input,
                        "a file name's bytes survive the way through its text");
    (void)tavrin::_isLikelyTextFile(a);
    const QString extension = tavrin::textFileExtension(a);
    tavrin::fuzz::check(extension.isEmpty() || extension.startsWith(u'.'), "a text-file extension starts with a dot");
    exercise(tavrin::PathRules::posix(), a, b);
    exercise(tavrin::PathRules::windows(), a, b);
    return 0;
}
