/*
 * Turns the arguments of tavrin-prompt into a PromptRequest in two stages. parseCliArguments()
 * looks only at the words and records them in CliOptions, touching no file; requestFromOptions()
 * then reads the named texts, makes paths absolute and checks the root. Both report a user's
 * mistake by throwing Failure. takeVerboseSwitch() has to run before the parser, which does not
 * know --verbose.
 */
#include "prompt/cli/cli_options.h"

#include "common/failure.h"
#include "common/utf8_text.h"
#include "common/white_space.h"
#include "prompt/file_source.h"
#include "prompt/prompt_document.h"
#include "workspace/mode_tables.h"

#include <QDir>

namespace tavrin {

namespace {

// Joins the stored names with "|", in table order, for both the usage text and the error for an
// unknown value.
template <typename Row, std::size_t N>
QString namesIn(const std::array<Row, N>& table)
{
    QStringList names;
    for (const Row& row : table)
        names.append(row.storedName.toString());
    return names.join(u'|');
}

// The name must match a stored name exactly, including case. The return type is that of the row's
// value, so one template serves both the answer modes and the send modes.
template <typename Row, std::size_t N>
auto modeNamed(const QString& option, const QString& name, const std::array<Row, N>& table)
{
    for (const Row& row : table) {
        if (row.storedName == name)
            return row.value;
    }
    throw Failure(u"unknown value '"_qs + name + u"' for " + option + u" (expected " + namesIn(table) + u')');
}

// Only a relative path is cleaned: "./a.c" with the working folder /p becomes /p/a.c, while an
// absolute path comes back just as it was given. A caller that needs an absolute path cleaned does
// that itself, as is done for the root.
QString absolute(const QString& path, const QString& workingFolder)
{
    if (QDir::isAbsolutePath(path))
        return path;
    return QDir::cleanPath(QDir(workingFolder).absoluteFilePath(path));
}

// `what` names the file's role, such as "question", so the message says which of several input
// files failed.
QString readTextFile(const QString& path, const QString& what)
{
    try {
        return readUtf8File(path);
    } catch (const Failure& failure) {
        throw Failure(u"cannot read the "_qs + what + u" file: " + failure.description());
    }
}

} // namespace

// %1 and %2 are filled from the same tables that modeNamed() searches, so a mode added to a table
// appears in the help without an edit here. Both go in through one arg() call, so a "%2" within
// the first text would not be replaced.
QString cliUsage()
{
    return u"Usage: tavrin-prompt [--root DIR] [--intro TEXT | --intro-file F]\n"
           u"                     (--question TEXT | --question-file F)\n"
           u"                     [--mode %1]\n"
           u"                     [--send %2] [--rules FILE] [--save] [FILE ...]\n"
           u"                     [--files-from LIST] [--stats] [--verbose]\n"
           u"\n"
           u"Composes the prompt that Tavrin's generate button makes for the same request and\n"
           u"writes it to standard output as UTF-8.\n"
           u"\n"
           u"  --root DIR           the project root: its folder tree goes into the prompt and files\n"
           u"                       inside it are shown relative to it; without it, by base name\n"
           u"  --intro TEXT         the project introduction\n"
           u"  --intro-file F       the introduction, read from a UTF-8 file\n"
           u"  --question TEXT      the question (required, not blank)\n"
           u"  --question-file F    the question, read from a UTF-8 file\n"
           u"  --mode MODE          the kind of answer asked for (default completeCode)\n"
           u"  --send MODE          original, or compressed with the rules applied (default original)\n"
           u"  --rules FILE         anonymisation rules: a JSON array of objects with the string\n"
           u"                       members \"id\", \"originalString\" and \"placeholder\"\n"
           u"  --save               write the prompt into DIR/.qzr_prompts as a new prompt file,\n"
           u"                       as the window does, and print its path (needs --root)\n"
           u"  --files-from LIST    more FILEs, one per line, from the file LIST or, for -, from\n"
           u"                       standard input: for selections too long for a command line\n"
           u"  --stats              after the prompt, on standard error, one row per file and a last\n"
           u"                       row for the whole document, tab-separated: the path, its bytes\n"
           u"                       and its estimated tokens; the last row reads total, the bytes of\n"
           u"                       the document and its estimated tokens (an estimate, not the\n"
           u"                       count of any one model's tokenizer)\n"
           u"  --verbose            write the debug lines (one or more per file) on standard error\n"
           u"  --help               show this text\n"
           u"  --version            show the version\n"
           u"  --                   everything after it is a FILE\n"
           u"\n"
           u"FILE ...               the selected files; folders among them are left out, a file named\n"
           u"                       twice is taken once, and the rest are taken in UTF-16 code unit\n"
           u"                       order. Files whose text stays out of the prompt are counted by\n"
           u"                       reason on standard error.\n"
           u"\n"
           u"With a model's answer on standard input:\n"
           u"  --restore-placeholders --rules FILE   write the answer with the placeholders of the\n"
           u"                       rules put back (shared placeholders named on standard error)\n"
           u"  --files-in-answer --root DIR          print the paths of the files under DIR that the\n"
           u"                       answer names, one a line (names not found on standard error)\n"
           u"  --answer-patch --root DIR [--rules FILE] [--mode keyChanges]\n"
           u"                       print the answer's files and diffs as a unified diff against DIR\n"
           u"                       (for git apply or patch -p1); what is not applied, and why, on\n"
           u"                       standard error. Exit status 3 when nothing applies.\n"
           u"\n"
           u"Exit status: 0 done; 1 the prompt could not be composed or written; 2 the command line\n"
           u"or an input it names is wrong (an unknown option, an empty question, a root that is no\n"
           u"folder, a file of the question, the rules or the file list that cannot be read).\n"_qs.arg(
               namesIn(codeGenerationModeTable), namesIn(sendModeTable));
}

// After "--" the word is a file name and stays: for "-- --verbose" the positions are 0 and 1, so
// nothing is taken. Only the first occurrence is removed; a second one reaches
// parseCliArguments(), which refuses it as an unknown option.
bool takeVerboseSwitch(QStringList& arguments)
{
    const qsizetype filesOnly = arguments.indexOf(u"--"_qs);
    const qsizetype at = arguments.indexOf(u"--verbose"_qs);
    if (at < 0 || (filesOnly >= 0 && at > filesOnly))
        return false;
    arguments.removeAt(at);
    return true;
}

// Expects the arguments without the program's name, since a first word with no leading "-" is
// recorded as a file.
CliOptions parseCliArguments(const QStringList& arguments)
{
    CliOptions options;
    bool filesOnly = false;
    std::optional<QString> modeName;
    std::optional<QString> sendName;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        // The reference stays bound to the option's own element when value() moves i on, so the
        // messages below still name the option and not its value.
        const QString& argument = arguments[i];
        // A lone "-" also starts with a dash, so it is refused as an option unless it follows "--"
        // or is the value of an option such as --files-from.
        if (filesOnly || !argument.startsWith(u'-')) {
            options.files.append(argument);
            continue;
        }
        if (argument == u"--") {
            filesOnly = true;
            continue;
        }
        if (argument == u"--help") {
            options.help = true;
            continue;
        }
        if (argument == u"--save") {
            options.save = true;
            continue;
        }
        if (argument == u"--stats") {
            options.stats = true;
            continue;
        }
        if (argument == u"--restore-placeholders") {
            options.restorePlaceholders = true;
            continue;
        }
        if (argument == u"--files-in-answer") {
            options.filesInAnswer = true;
            continue;
        }
        if (argument == u"--answer-patch") {
            options.answerPatch = true;
            continue;
        }
        // Takes the next word and moves i onto it, so that the loop's own step passes over it. For
        // "--root /p a.c", i goes from 0 to 1 here, and the loop continues at 2 with a.c. The
        // value may itself begin with a dash: "--root --save" makes "--save" the root.
        const auto value = [&]() -> QString {
            if (i + 1 >= arguments.size())
                throw Failure(u"option "_qs + argument + u" needs a value");
            return arguments[++i];
        };
        // The check for a repeat comes before the value is taken, so "--root /p --root" is
        // reported as given twice and not as lacking a value.
        const auto setOnce = [&](std::optional<QString>& field) {
            if (field)
                throw Failure(u"option "_qs + argument + u" is given twice");
            field = value();
        };
        if (argument == u"--root") {
            setOnce(options.root);
        } else if (argument == u"--intro") {
            setOnce(options.intro);
        } else if (argument == u"--intro-file") {
            setOnce(options.introFile);
        } else if (argument == u"--question") {
            setOnce(options.question);
        } else if (argument == u"--question-file") {
            setOnce(options.questionFile);
        } else if (argument == u"--rules") {
            setOnce(options.rulesFile);
        } else if (argument == u"--files-from") {
            setOnce(options.filesFrom);
        } else if (argument == u"--mode") {
            // options.mode starts with a default and cannot show whether the option was given. The
            // name is therefore kept in an optional of its own, which lets setOnce() catch a
            // repeat; --send works the same way.
            setOnce(modeName);
            options.mode = modeNamed(argument, *modeName, codeGenerationModeTable);
        } else if (argument == u"--send") {
            setOnce(sendName);
            options.send = modeNamed(argument, *sendName, sendModeTable);
        } else {
            throw Failure(u"unknown option "_qs + argument);
        }
    }
    // Checked after the loop so that the order of the two options does not matter. Presence
    // counts, not content: an empty --intro together with --intro-file is refused too.
    if (options.intro && options.introFile)
        throw Failure(u"give the introduction with --intro or --intro-file, not both"_qs);
    if (options.question && options.questionFile)
        throw Failure(u"give the question with --question or --question-file, not both"_qs);
    return options;
}

// Does not read options.filesFrom: names from such a list must already be in options.files when
// this is called. The mistakes are thrown in the order of the checks, so an empty question is
// reported before a wrong root.
PromptRequest requestFromOptions(const CliOptions& options, const QString& workingFolder, const FileSource& files)
{
    PromptRequest request;
    request.codeGenerationMode = options.mode;
    request.sendMode = options.send;

    if (options.question)
        request.promptText = trimmedText(*options.question);
    else if (options.questionFile)
        request.promptText = trimmedText(readTextFile(absolute(*options.questionFile, workingFolder), u"question"_qs));
    // One test covers a question never given, one of white space only and a blank question file,
    // because the text is trimmed before it gets here.
    if (request.promptText.isEmpty())
        throw Failure(u"the question is empty: give it with --question or --question-file"_qs);

    // Unlike the question, the introduction may be missing or blank; projectIntro is then not an
    // error, and the request goes on.
    if (options.intro)
        request.projectIntro = trimmedText(*options.intro);
    else if (options.introFile)
        request.projectIntro
            = trimmedText(readTextFile(absolute(*options.introFile, workingFolder), u"introduction"_qs));

    // As in the request itself, an empty root is no root: taken as the working folder, an
    // unset variable in a script would put the prompt folder wherever the script runs.
    if (options.root && !options.root->isEmpty()) {
        // Cleaned like a relative root, so that /p/proj/. is named proj in the tree, not ".".
        const QString root = QDir::cleanPath(absolute(*options.root, workingFolder));
        // The status comes from the given FileSource and not from QFileInfo, so the root is judged
        // by the same source that later filters the selection.
        if (files.status(root).kind != FileStatus::Kind::Folder)
            throw Failure(u"the root is not a folder: "_qs + root);
        request.initialDirectoryPath = root;
    } else if (options.save) {
        // Reached both without --root and with an empty one, so `--root "" --save` is refused as
        // well.
        throw Failure(u"--save needs --root: the prompt is saved in the root's prompt folder"_qs);
    }

    if (options.rulesFile) {
        const QString text = readTextFile(absolute(*options.rulesFile, workingFolder), u"rules"_qs);
        // readTextFile() has already worded a read failure, so this try covers only the decoding
        // and keeps "damaged" for text that was read but does not hold valid rules.
        try {
            request.anonymizationRules = decodeAnonymizationRules(text);
        } catch (const Failure& failure) {
            throw Failure(u"the rules file is damaged: "_qs + failure.description());
        }
    }

    // Paths are made absolute before duplicates are dropped, because removeDuplicates() compares
    // plain strings: "a.c" and "./a.c" become equal only after absolute() has cleaned them.
    QStringList selected;
    selected.reserve(options.files.size());
    for (const QString& file : options.files)
        selected.append(absolute(file, workingFolder));
    // The window's selection holds a file once: a file named twice (in a list and as an
    // argument, or as ./a.c and a.c) would otherwise stand twice in the prompt.
    selected.removeDuplicates();
    // Folders are left out and the order is set in this call, so the order of the arguments does
    // not carry over to the prompt.
    request.selectedFiles = selectedFilesForPrompt(selected, files);
    return request;
}

} // namespace tavrin
