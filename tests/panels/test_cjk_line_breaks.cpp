// Chinese text in the prompt viewer wraps between characters, as a Chinese reader expects,
// while Latin words stay whole and punctuation keeps to its character.

#include "app/theme.h"
#include "panels/cjk_line_breaks.h"
#include "panels/prompt_editor.h"
#include "workspace/prompt_display_document.h"

#include <QApplication>
#include <QTest>

using namespace tavrin;

namespace {

using Sci = QsciScintillaBase;

// Where a style changes, the line may break: the positions (in bytes) of those changes.
QList<qsizetype> breaksOf(const QByteArray& utf8)
{
    const QByteArray styles = cjkBreakStyles(utf8);
    QList<qsizetype> breaks;
    for (qsizetype i = 1; i < styles.size(); ++i) {
        if (styles[i] != styles[i - 1])
            breaks.append(i);
    }
    return breaks;
}

qsizetype at(const QByteArray& utf8, const char* piece)
{
    return utf8.indexOf(piece);
}

} // namespace

class TestCjkLineBreaks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { theme::apply(*qApp); }

    void breaksFallBetweenChineseCharactersOnly()
    {
        const QByteArray text = "keyChanges 关键代码，（不易）Bug的修改";
        const QList<qsizetype> breaks = breaksOf(text);
        // Every Chinese character may start a line of its own, Latin words never in the middle.
        QVERIFY(breaks.contains(at(text, "键")));
        QVERIFY(breaks.contains(at(text, "代")));
        QVERIFY(breaks.contains(at(text, "的")));
        QVERIFY(breaks.contains(at(text, "Bug")));
        for (qsizetype i = at(text, "keyChanges") + 1; i < at(text, " "); ++i)
            QVERIFY(!breaks.contains(i));
        QVERIFY(!breaks.contains(at(text, "ug")));
        // "，" stays with the character before it, "（" with the one after it, "）" before.
        QVERIFY(!breaks.contains(at(text, "，")));
        QVERIFY(breaks.contains(at(text, "（")));
        QVERIFY(!breaks.contains(at(text, "不")));
        QVERIFY(!breaks.contains(at(text, "）")));
        // Every byte of a character has its style.
        const QByteArray styles = cjkBreakStyles(text);
        QCOMPARE(styles.size(), text.size());
        QCOMPARE(styles[at(text, "关")], styles[at(text, "关") + 2]);
        QCOMPARE(styles[0], '\0');
    }

    void brokenBytesCountAsLatin()
    {
        const QByteArray text = "a\xE4\xB8 \xFF\xE4\xB8\xAD";
        const QByteArray styles = cjkBreakStyles(text);
        QCOMPARE(styles.size(), text.size());
        QCOMPARE(styles.left(5), QByteArray(5, '\0'));
        QVERIFY(styles.back() != '\0');
    }

    // In the viewer, a numbered line goes on in Chinese on the same line as its number.
    void aNumberedChineseLineStaysOnTheLineOfItsNumber()
    {
        PromptDisplayDocument document;
        const QByteArray line
            = "2. 考虑到我是一个懒人，你给出的每个关键代码片段都要是完整的，我直接复制到指定位置粘贴即可，"
              "不要省略任何一行 keyChanges askForMoreFiles\n";
        document.showPrompt(u"/p/prompt.txt"_qs, promptTextFromBytes(line.repeated(3)));
        PromptEditor editor(document);
        editor.resize(260, 400);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QCOMPARE(editor.wrapMode(), QsciScintilla::WrapWord);
        const auto y = [&](qsizetype position) {
            return editor.SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, static_cast<long>(position));
        };
        QTRY_VERIFY(editor.SendScintilla(Sci::SCI_WRAPCOUNT, 0UL) > 2);
        QCOMPARE(y(at(line, "考")), y(0));
        // The Latin words are not cut.
        for (const char* word : {"keyChanges", "askForMoreFiles"}) {
            const qsizetype start = at(line, word);
            QCOMPARE(y(start + qsizetype(qstrlen(word)) - 1), y(start));
        }
        // A line that begins inside the Chinese text never begins with "，".
        for (qsizetype i = at(line, "，"); i >= 0; i = line.indexOf("，", i + 1))
            QVERIFY(y(i) == y(i - 1) || y(i) == y(i - 3));

        // Text typed later wraps the same way.
        editor.SendScintilla(Sci::SCI_DOCUMENTEND);
        const QByteArray typed = "这是后来输入的一段很长的中文文字，它同样应该在字与字之间换行而不是整段移到下一行";
        editor.SendScintilla(Sci::SCI_ADDTEXT, static_cast<unsigned long>(typed.size()), typed.constData());
        QCoreApplication::processEvents();
        const qsizetype typedAt = line.size() * 3;
        QVERIFY(editor.SendScintilla(Sci::SCI_GETSTYLEAT, static_cast<unsigned long>(typedAt)) != 0);
    }
};

QTEST_MAIN(TestCjkLineBreaks)
#include "test_cjk_line_breaks.moc"
