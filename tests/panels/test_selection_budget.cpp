// The token budget as the user sees it: on each ticked file's line, in the request panel's
// total and in the viewer's header, measured off the UI thread and kept up to date.

#include "browser/file_list_panel.h"
#include "browser/selected_files_model.h"
#include "common/debug_console.h"
#include "panels/prompt_viewer_panel.h"
#include "panels/request_panel.h"
#include "prompt/compress_code.h"
#include "prompt/token_estimate.h"
#include "support/test_workspace.h"
#include "workspace/my_home_page_state.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

using namespace tavrin;
using namespace tavrin::test;

namespace {

const QByteArray codeText = "int main(void)\n{\n    return 42;   \n}\n\n\n\n";
const QByteArray notesText = "# 说明\n\n这个项目把选中的文件合成一个提示词。\n";

qint64 tokens(const QByteArray& text, bool compressed)
{
    return estimateTokens(compressed ? compressCode(QString::fromUtf8(text)).toUtf8() : text);
}

QString total(qint64 tokens)
{
    return u"约 "_qs + QString::number(tokens) + u" tokens";
}

// The three panels over a small project: a source file, Chinese notes and a picture.
struct Window
{
    Window()
    {
        makeFile(project.filePath(u"main.c"_qs), codeText);
        makeFile(project.filePath(u"notes.md"_qs), notesText);
        makeFile(project.filePath(u"logo.png"_qs), QByteArray(3000, '\x89'));
        workspace.startOn(project.path());
        auto* row = new QHBoxLayout(&window);
        row->addWidget(new FileListPanel(state(), &window), 3);
        row->addWidget(new RequestPanel(state(), &window), 4);
        row->addWidget(new PromptViewerPanel(state(), &window), 3);
        window.resize(1200, 650);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qFatal("window not shown");
    }

    MyHomePageState& state() { return *workspace.state; }
    template <typename T>
    T* find(const QString& name) const
    {
        T* child = window.findChild<T*>(name);
        if (!child)
            qFatal("no child %s", qPrintable(name));
        return child;
    }
    QLabel* budget() const { return find<QLabel>(u"selectionBudgetLabel"_qs); }

    // Clicks the entry list's row of `name`, which ticks or unticks the file.
    void clickEntry(const QString& name) const
    {
        auto* entries = find<QListView>(u"entryListView"_qs);
        for (int i = 0; i < entries->model()->rowCount(); ++i) {
            const QModelIndex index = entries->model()->index(i, 0);
            if (index.data().toString() == name) {
                QTest::mouseClick(entries->viewport(), Qt::LeftButton, {}, entries->visualRect(index).center());
                return;
            }
        }
        qFatal("no entry %s", qPrintable(name));
    }
    // The short budget at the end of the ticked-files line of `name`.
    QString lineBudget(const QString& name) const
    {
        QAbstractItemModel* lines = find<QListView>(u"selectedFilesListView"_qs)->model();
        for (int i = 0; i < lines->rowCount(); ++i) {
            const QModelIndex index = lines->index(i, 0);
            if (index.data().toString() == name)
                return index.data(SelectedFilesModel::BudgetTextRole).toString();
        }
        return u"<no line>"_qs;
    }
    QString lineToolTip(int row) const
    {
        QAbstractItemModel* lines = find<QListView>(u"selectedFilesListView"_qs)->model();
        return lines->index(row, 0).data(SelectedFilesModel::BudgetToolTipRole).toString();
    }

    QTemporaryDir project;
    TestWorkspace workspace;
    QWidget window;
};

} // namespace

class TestSelectionBudget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { console::setEchoToStandardError(false); }

    void followsTicksUnticksClearAndTheSendMode()
    {
        Window window;
        QVERIFY(!window.budget()->isVisible());
        const qint64 code = tokens(codeText, false), notes = tokens(notesText, false);

        window.clickEntry(u"main.c"_qs);
        QVERIFY(window.budget()->isVisible());
        QTRY_COMPARE(window.budget()->text(), total(code));
        QCOMPARE(window.lineBudget(u"main.c"_qs), u"40 B · 约 "_qs + QString::number(code));
        QCOMPARE(window.lineToolTip(0), u"大小: 40 字节，7 行\n估算: 约 "_qs + QString::number(code) + u" tokens");

        window.clickEntry(u"notes.md"_qs);
        QTRY_COMPARE(window.budget()->text(), total(code + notes));

        // Unticking and ticking again are free: the known budget counts at once.
        window.clickEntry(u"main.c"_qs);
        QCOMPARE(window.budget()->text(), total(notes));
        window.clickEntry(u"main.c"_qs);
        QCOMPARE(window.budget()->text(), total(code + notes));

        // The compressed send mode counts the compressed text once it is measured.
        QTest::mouseClick(window.find<QWidget>(u"sendCompressedOption"_qs)->findChild<QRadioButton*>(), Qt::LeftButton);
        const qint64 compressedCode = tokens(codeText, true), compressedNotes = tokens(notesText, true);
        QVERIFY(compressedCode < code);
        QTRY_COMPARE(window.budget()->text(), total(compressedCode + compressedNotes));
        QVERIFY(window.budget()->toolTip().contains(u"按压缩后的文本估算"_qs));
        QVERIFY(window.lineToolTip(0).endsWith(u" tokens (压缩后的文本)"_qs));

        // A picture stays out of the prompt and costs no tokens.
        QTest::mouseClick(window.find<QPushButton>(u"clearSelectionButton"_qs), Qt::LeftButton);
        QVERIFY(!window.budget()->isVisible());
        window.clickEntry(u"logo.png"_qs);
        QTRY_COMPARE(window.lineBudget(u"logo.png"_qs), u"2.9 KB · 不计入"_qs);
        QCOMPARE(window.budget()->text(), total(0));
        QVERIFY(window.budget()->toolTip().contains(u"估算"_qs));
    }

    // A file that changed since it was measured is measured again when ticked again.
    void aChangedFileIsMeasuredAgain()
    {
        Window window;
        window.clickEntry(u"notes.md"_qs);
        QTRY_COMPARE(window.budget()->text(), total(tokens(notesText, false)));
        window.clickEntry(u"notes.md"_qs);
        const QByteArray longer = notesText.repeated(20);
        makeFile(window.project.filePath(u"notes.md"_qs), longer);
        window.clickEntry(u"notes.md"_qs);
        QTRY_COMPARE(window.budget()->text(), total(tokens(longer, false)));
        QCOMPARE(window.lineBudget(u"notes.md"_qs).section(u" · "_qs, 0, 0),
                 QString::number(longer.size() / 1024.0, 'f', 1) + u" KB");
    }

    // The viewer's header measures the prompt on show, and nothing while there is none.
    void theViewerShowsThePromptsOwnTotal()
    {
        QTemporaryDir project;
        const QByteArray prompt = "这个项目中可能与问题相关的1个文件如下：\n---\nint a;\n---\n中文回答我\n";
        makeFile(project.filePath(u".qzr_prompts/prompt_20240101_000000.txt"_qs), prompt);
        TestWorkspace workspace;
        MyHomePageState& state = workspace.startOn(project.path());
        PromptViewerPanel viewer(state);
        viewer.show();
        auto* label = viewer.findChild<QLabel*>(u"promptBudgetLabel"_qs);
        const qint64 characters = QString::fromUtf8(prompt).toUcs4().size();
        QTRY_COMPARE(label->text(),
                     QString::number(characters) + u" 字符 · " + QString::number(prompt.size()) + u" B · 约 "
                         + QString::number(estimateTokens(prompt)) + u" tokens");
        QVERIFY(label->isVisible());
        QVERIFY(label->toolTip().contains(u"估算"_qs));

        state.promptDisplayController->showStatus(u"[错误：读取文件失败]"_qs);
        QTRY_VERIFY(!label->isVisible());
    }
};

QTEST_MAIN(TestSelectionBudget)
#include "test_selection_budget.moc"
