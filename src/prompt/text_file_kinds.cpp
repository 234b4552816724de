#include "prompt/text_file_kinds.h"

#include <QSet>

namespace tavrin {

namespace {
const QSet<QString>& textFileExtensions()
{
    // The empty extension is a member: Makefile, LICENSE and dot files are text.
    static const QSet<QString> extensions{
        u""_qs,
        u".txt"_qs,
        u".md"_qs,
        u".log"_qs,
        u".csv"_qs,
        u".tsv"_qs,
        u".json"_qs,
        u".xml"_qs,
        u".yaml"_qs,
        u".yml"_qs,
        u".ini"_qs,
        u".cfg"_qs,
        u".conf"_qs,
        u".properties"_qs,
        u".env"_qs,
        u".toml"_qs,
        u".html"_qs,
        u".htm"_qs,
        u".css"_qs,
        u".scss"_qs,
        u".less"_qs,
        u".js"_qs,
        u".jsx"_qs,
        u".ts"_qs,
        u".tsx"_qs,
        u".vue"_qs,
        u".svelte"_qs,
        u".dart"_qs,
        u".java"_qs,
        u".kt"_qs,
        u".swift"_qs,
        u".m"_qs,
        u".h"_qs,
        u".c"_qs,
        u".cpp"_qs,
        u".hpp"_qs,
        u".cs"_qs,
        u".py"_qs,
        u".rb"_qs,
        u".php"_qs,
        u".go"_qs,
        u".rs"_qs,
        u".pl"_qs,
        u".pm"_qs,
        u".sql"_qs,
        u".sh"_qs,
        u".bat"_qs,
        u".ps1"_qs,
        u".gradle"_qs,
        u".pro"_qs,
        u".plist"_qs,
        u".strings"_qs,
        u".storyboard"_qs,
        u".xib"_qs,
        u".xcscheme"_qs,
        u".xcconfig"_qs,
        u".podspec"_qs,
        u".gemspec"_qs,
        u".dockerignore"_qs,
        u".gitignore"_qs,
        u".gitattributes"_qs,
        u".editorconfig"_qs,
        u".lock"_qs,
        u".gradlew"_qs,
        u".command"_qs,
        u".diff"_qs,
        u".patch"_qs,
        u".svg"_qs,
        u".rmd"_qs,
    };
    return extensions;
}
} // namespace

QString textFileExtension(QStringView path)
{
    qsizetype start = path.size();
    while (start > 0 && path[start - 1] != u'/' && path[start - 1] != u'\\')
        --start;
    const QStringView name = path.sliced(start);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0)
        return QString();
    return name.sliced(dot).toString();
}

bool _isLikelyTextFile(const QString& path)
{
    return textFileExtensions().contains(textFileExtension(path).toLower());
}

} // namespace tavrin
