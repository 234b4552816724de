/*
 * Builds a fresh project in a temporary folder for each ApplyFixture, with files that differ in
 * line endings, encoding and final line break, and reads and writes them as raw bytes so that
 * tests can compare exact contents.
 */
#include "apply/apply_fixture.h"

#include <QDir>
#include <QFile>

const QByteArray ApplyFixture::mainC = "#include <stdio.h>\n\nint main(void)\n{\n    return 0;\n}\n";

QByteArray ApplyFixture::longC()
{
    QByteArray text;
    for (int i = 1; i <= 20; ++i)
        text += "line " + QByteArray::number(i) + '\n';
    return text;
}

ApplyFixture::ApplyFixture()
{
    write(u"src/main.c"_qs, mainC);
    write(u"src/util.h"_qs, "#pragma once\nint twice(int x);\n");
    write(u"lib/util.h"_qs, "#pragma once\n");
    write(u"src/long.c"_qs, longC());
    write(u"win/crlf.txt"_qs, "one\r\ntwo\r\nthree\r\n");
    // The literal is split because a hex escape takes in every hex digit after it: the "a" of
    // alpha would join \xBF.
    write(u"bom.txt"_qs,
          "\xEF\xBB\xBF"
          "alpha\nbeta\n");
    write(u"nofinal.txt"_qs, "a\nb");
    write(u"tools/gen.py"_qs, "print(1)\n");
    write(u".github/ci.yml"_qs, "on: push\n");
    // A lone \xE9 before a line break is not valid UTF-8.
    write(u"latin1.txt"_qs, "caf\xE9\n");
    QFile::link(path(u"src/main.c"_qs), path(u"src/link.c"_qs));
}

QByteArray ApplyFixture::bytes(const QString& relative) const
{
    QFile file(path(relative));
    // The marker makes a comparison with the expected contents fail visibly when a file cannot be
    // opened.
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

void ApplyFixture::write(const QString& relative, const QByteArray& bytes) const
{
    QDir().mkpath(QFileInfo(path(relative)).path());
    QFile file(path(relative));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write a fixture");
}
