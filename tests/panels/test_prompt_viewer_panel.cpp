#include "app/theme.h"
#include "common/debug_console.h"
#include "panels/prompt_viewer_panel.h"
#include "support/test_workspace.h"
#include "workspace/document_text.h"
#include "workspace/handles.h"
#include "workspace/my_home_page_state.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

using namespace tavrin;
using namespace tavrin::test;
using namespace std::chrono_literals;

namespace {

// Types any text, Chinese included, one key event per character.
void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// A workspace with the viewer in a window, next to a line edit that can take the focus.
struct ViewerFixture
{
    ViewerFixture(const QString& root = {})
    {
        if (root.isEmpty())
            workspace.start();
        else
            workspace.startOn(root);
        auto* layout = new QVBoxLayout(&window);
        panel = new PromptViewerPanel(*workspace.state, &window);
        elsewhere = new QLineEdit(&window);
        layout->addWidget(panel);
        layout->addWidget(elsewhere);
        window.resize(400, 600);
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            qFatal("the viewer's window never became active");
    }

    MyHomePageState& state() { return *workspace.state; }
    QPlainTextEdit* textEdit() const { return panel->findChild<QPlainTextEdit*>(u"promptDisplayTextEdit"_qs); }
    QToolButton* copyButton() const { return panel->findChild<QToolButton*>(u"copyPromptButton"_qs); }
    QComboBox* history() const { return panel->findChild<QComboBox*>(u"historyComboBox"_qs); }
    QLabel* label(const QString& name) const { return panel->findChild<QLabel*>(name); }
    QString shownText() const { return documentText(textEdit()->document()); }
    void setText(const QString& text)
    {
        state().setState([&] { state().promptDisplayController->setPlainText(text); });
    }
    // Picks a history entry the way a user does: opens the list and clicks the file name.
    void choose(const QString& fileName)
    {
        QComboBox* combo = history();
        combo->showPopup();
        QAbstractItemView* list = combo->view();
        const QModelIndex entry = list->model()->index(combo->findText(fileName), 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(entry).center());
        TestWorkspace::settle();
    }

    TestWorkspace workspace;
    QWidget window;
    PromptViewerPanel* panel;
    QLineEdit* elsewhere;
};

} // namespace

class TestPromptViewerPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { theme::apply(*qApp); }
    void init() { console::setEchoToStandardError(false); }

    void hintAndEditability_data()
    {
        QTest::addColumn<QVariant>("root"); // null: none
        QTest::addColumn<QVariant>("promptFolder");
        QTest::addColumn<bool>("generating");
        QTest::addColumn<QVariant>("selected");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("editable");

        const QVariant none;
        const QVariant path = u"/p/x"_qs;
        const QVariant empty = u""_qs;
        QTest::newRow("no root") << none << path << false << path << u"请先选择工作目录"_qs << true;
        QTest::newRow("no prompt folder") << path << none << false << none << u"无法确定提示词保存目录"_qs << false;
        QTest::newRow("empty root counts as set")
            << empty << empty << false << none << u"点击“生成提示词”按钮生成内容，或从下方选择历史版本。"_qs << false;
        QTest::newRow("generating") << path << path << true << path << u"正在生成提示词..."_qs << false;
        QTest::newRow("selected") << path << path << false << path << u"编辑提示词内容... (失去焦点时自动保存)"_qs
                                  << true;
        QTest::newRow("selected empty") << path << path << false << empty
                                        << u"点击“生成提示词”按钮生成内容，或从下方选择历史版本。"_qs << false;
    }

    void hintAndEditability()
    {
        QFETCH(QVariant, root);
        QFETCH(QVariant, promptFolder);
        QFETCH(bool, generating);
        QFETCH(QVariant, selected);
        QFETCH(QString, hint);
        QFETCH(bool, editable);
        const auto optional = [](const QVariant& value) {
            return value.isNull() ? std::nullopt : std::optional<QString>(value.toString());
        };
        ViewerFixture fixture;
        QPalette::ColorRole background = fixture.textEdit()->viewport()->backgroundRole();
        const QColor editableBackground = theme::surface;
        fixture.state().setState([&] {
            fixture.state().initialDirectoryPath = optional(root);
            fixture.state().promptsSaveDirectoryPath = optional(promptFolder);
            fixture.state().isGenerating = generating;
            fixture.state().selectedPromptFile = optional(selected);
        });
        QCOMPARE(fixture.textEdit()->placeholderText(), hint);
        QCOMPARE(fixture.textEdit()->isReadOnly(), !editable);
        const QColor shown = fixture.textEdit()->viewport()->palette().color(background);
        QCOMPARE(shown == editableBackground, editable);
    }

    void copying_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("copyable");
        QTest::addColumn<bool>("errorColour");
        QTest::newRow("empty") << u""_qs << false << false;
        QTest::newRow("read failure") << u"[错误：读取文件失败]"_qs << false << true;
        QTest::newRow("missing file") << u"[错误：文件不存在或已被删除]"_qs << false << true;
        QTest::newRow("prompt") << u"第一行\n第二行 "_qs << true << false;
        QTest::newRow("marker later") << u"说明 [错误：读取文件失败]"_qs << true << false;
    }

    void copying()
    {
        QFETCH(QString, text);
        QFETCH(bool, copyable);
        QFETCH(bool, errorColour);
        ViewerFixture fixture;
        fixture.setText(text);
        fixture.workspace.platform.messages.clear();
        QToolButton* copy = fixture.copyButton();
        QCOMPARE(copy->isEnabled(), copyable);
        QCOMPARE(copy->toolTip(), copyable ? u"复制提示词内容"_qs : u"无内容可复制"_qs);
        QCOMPARE(fixture.textEdit()->palette().color(QPalette::Text) == theme::error, errorColour);

        QTest::mouseClick(copy, Qt::LeftButton);
        const auto& platform = fixture.workspace.platform;
        if (copyable) {
            QCOMPARE(platform.clipboard, text);
            QCOMPARE(platform.messages.size(), 1);
            QCOMPARE(platform.messages.first().text, u"提示词内容已复制到剪贴板"_qs);
            QCOMPARE(platform.messages.first().tone, MessageTone::standard);
            QCOMPARE(platform.messages.first().duration, 2000ms);
        } else {
            QVERIFY(platform.clipboard.isEmpty());
            QVERIFY(platform.messages.isEmpty());
        }
    }

    void theCopyButtonFollowsTyping()
    {
        QTemporaryDir project;
        makeFile(project.path() + u"/.qzr_prompts/prompt_20240101_090000.txt"_qs, "x");
        ViewerFixture fixture(project.path());
        QVERIFY(fixture.copyButton()->isEnabled());
        fixture.textEdit()->setFocus();
        QTest::keyClick(fixture.textEdit(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(fixture.textEdit(), Qt::Key_Backspace);
        QCOMPARE(fixture.shownText(), u""_qs);
        QVERIFY(!fixture.copyButton()->isEnabled());
        typeText(fixture.textEdit(), u"[错误"_qs);
        QVERIFY(!fixture.copyButton()->isEnabled());
        QCOMPARE(fixture.textEdit()->palette().color(QPalette::Text), theme::error);
        QTest::keyClick(fixture.textEdit(), Qt::Key_Home);
        QTest::keyClicks(fixture.textEdit(), u"a"_qs);
        QVERIFY(fixture.copyButton()->isEnabled());
        QVERIFY(fixture.textEdit()->palette().color(QPalette::Text) != theme::error);
    }

    void historyLine_data()
    {
        QTest::addColumn<bool>("withRoot");
        QTest::addColumn<int>("prompts");
        QTest::addColumn<QString>("emptyText"); // the text shown instead of the list
        QTest::newRow("no root") << false << 0 << u""_qs;
        QTest::newRow("no prompts") << true << 0 << u"（暂无历史提示词记录）"_qs;
        QTest::newRow("twelve prompts") << true << 12 << u""_qs;
    }

    void historyLine()
    {
        QFETCH(bool, withRoot);
        QFETCH(int, prompts);
        QFETCH(QString, emptyText);
        QTemporaryDir project;
        QStringList names;
        for (int i = 0; i < prompts; ++i) {
            names.prepend(u"prompt_202401%1_090000.txt"_qs.arg(i + 10));
            makeFile(project.path() + u"/.qzr_prompts/"_qs + names.first(), "p");
        }
        ViewerFixture fixture(withRoot ? project.path() : QString());
        QLabel* empty = fixture.label(u"emptyHistoryLabel"_qs);
        QCOMPARE(empty->isVisible(), prompts == 0);
        QCOMPARE(fixture.history()->isVisible(), prompts > 0);
        if (prompts == 0) {
            QCOMPARE(empty->text(), emptyText);
            return;
        }
        QCOMPARE(fixture.label(u"historyLabel"_qs)->text(), u"选择历史版本 (12)"_qs);
        QStringList shown;
        for (int i = 0; i < fixture.history()->count(); ++i)
            shown.append(fixture.history()->itemText(i));
        QCOMPARE(shown, names);
        QCOMPARE(fixture.history()->currentText(), names.first());
        QCOMPARE(fixture.label(u"promptViewerTitleLabel"_qs)->text(), u"生成的提示词:"_qs);
    }

    void anEditStaysInItsFileWhenAnotherIsChosen()
    {
        QTemporaryDir project;
        const QString older = makeFile(project.path() + u"/.qzr_prompts/prompt_20240101_090000.txt"_qs, "older");
        const QString newer = makeFile(project.path() + u"/.qzr_prompts/prompt_20240315_142507.txt"_qs, "newer");
        ViewerFixture fixture(project.path());
        QCOMPARE(fixture.shownText(), u"newer"_qs);

        QTest::mouseClick(fixture.textEdit()->viewport(), Qt::LeftButton);
        QVERIFY(fixture.state().promptDisplayFocusNode->hasFocus());
        QTest::keyClick(fixture.textEdit(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(fixture.textEdit(), u" edited"_qs);
        // The list is worked from the keyboard while the text area keeps the focus.
        QTest::keyClick(fixture.history(), Qt::Key_Down);
        TestWorkspace::settle();

        QCOMPARE(readAll(newer), QByteArray("newer edited"));
        QCOMPARE(readAll(older), QByteArray("older"));
        QCOMPARE(fixture.state().selectedPromptFile, older);
        QCOMPARE(fixture.shownText(), u"older"_qs);
        QVERIFY(!fixture.textEdit()->hasFocus());
        QVERIFY(!fixture.state().promptDisplayFocusNode->hasFocus());

        fixture.choose(u"prompt_20240315_142507.txt"_qs);
        QCOMPARE(fixture.state().selectedPromptFile, newer);
        QCOMPARE(fixture.shownText(), u"newer edited"_qs);
    }

    void choosingTheShownPromptKeepsUnsavedEdits()
    {
        QTemporaryDir project;
        const QString only = makeFile(project.path() + u"/.qzr_prompts/prompt_20240101_090000.txt"_qs, "saved");
        ViewerFixture fixture(project.path());
        fixture.textEdit()->setFocus();
        QTest::keyClick(fixture.textEdit(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(fixture.textEdit(), u"!"_qs);
        QTest::keyClick(fixture.history(), Qt::Key_Up); // already the first entry
        fixture.choose(u"prompt_20240101_090000.txt"_qs);
        QCOMPARE(fixture.shownText(), u"saved!"_qs);
        QCOMPARE(fixture.state().selectedPromptFile, only);
    }

    void focusIsSharedWithTheWorkspace()
    {
        QTemporaryDir project;
        const QString prompt = makeFile(project.path() + u"/.qzr_prompts/prompt_20240101_090000.txt"_qs, "a");
        ViewerFixture fixture(project.path());
        FocusHandle* focus = fixture.state().promptDisplayFocusNode;
        QTest::mouseClick(fixture.textEdit()->viewport(), Qt::LeftButton);
        QVERIFY(focus->hasFocus());
        QTest::keyClicks(fixture.textEdit(), u"b"_qs);
        // Leaving the viewer writes the edit back.
        fixture.elsewhere->setFocus();
        TestWorkspace::settle();
        QVERIFY(!focus->hasFocus());
        QCOMPARE(readAll(prompt).size(), 2);

        fixture.textEdit()->setFocus();
        QVERIFY(focus->hasFocus());
        focus->unfocus();
        QVERIFY(!fixture.textEdit()->hasFocus());
    }

    void whileGeneratingTheHistoryIsOffButCopyingWorks()
    {
        QTemporaryDir project;
        makeFile(project.path() + u"/.qzr_prompts/prompt_20240101_090000.txt"_qs, "older");
        const QString newer = makeFile(project.path() + u"/.qzr_prompts/prompt_20240315_142507.txt"_qs, "newer");
        ViewerFixture fixture(project.path());
        fixture.state().setState([&] { fixture.state().isGenerating = true; });
        QVERIFY(fixture.textEdit()->isReadOnly());
        QVERIFY(!fixture.history()->isEnabled());
        QTest::keyClick(fixture.history(), Qt::Key_Down);
        TestWorkspace::settle();
        QCOMPARE(fixture.state().selectedPromptFile, newer);
        QCOMPARE(fixture.shownText(), u"newer"_qs); // the text stays while generating

        QTest::mouseClick(fixture.copyButton(), Qt::LeftButton);
        QCOMPARE(fixture.workspace.platform.clipboard, u"newer"_qs);
    }
};

QTEST_MAIN(TestPromptViewerPanel)
#include "test_prompt_viewer_panel.moc"
