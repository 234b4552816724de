/*
 * Tests the large prompt editor that opens over the whole window: its size and texts, the document
 * it shares with the small field, the ways to close it and its opening animation. Most tests build
 * a Window, which starts a workspace and then puts the request panel and the layer on it. The
 * corner button or a direct call of _showFullScreenPromptEditor() changes the workspace's state,
 * and the layer follows that state. The stored question and the focus after closing are checked
 * only after TestWorkspace::settle(), as they come later than the call that causes them.
 */
#include "app/main_window.h"
#include "common/debug_console.h"
#include "panels/full_screen_editor.h"
#include "panels/panel_widgets.h"
#include "panels/request_panel.h"
#include "settings/preferences_store.h"
#include "support/memory_secret_store.h"
#include "support/test_workspace.h"
#include "workspace/document_text.h"
#include "workspace/handles.h"
#include "workspace/my_home_page_state.h"
#include "workspace/qt_platform_services.h"

#include <QApplication>
#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// A window like the main one: a bar of window buttons over the request panel, and the
// editor's layer over all of it.
struct Window
{
    // The workspace has to be started first, since the panel and the layer both take a reference
    // to its state. The wait at the end matters because Qt gives keyboard focus only to widgets of
    // an active window, and many tests ask for hasFocus().
    Window()
    {
        workspace.start();
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        titleButton = new QPushButton(u"close window"_qs, &window);
        titleButton->setFixedHeight(32);
        column->addWidget(titleButton);
        panel = new RequestPanel(state(), &window);
        column->addWidget(panel, 1);
        // A child of the window but not in the column, so it takes no room from the panel; created
        // last, it is stacked above its siblings.
        layer = new FullScreenEditorLayer(state(), &window);
        window.resize(1000, 600);
        window.show();
        window.activateWindow();
        QVERIFY2(QTest::qWaitForWindowActive(&window), "window not active");
    }

    MyHomePageState& state() { return *workspace.state; }
    QToolButton* cornerButton() const { return panel->findChild<QToolButton*>(u"enlargeShrinkButton"_qs); }
    BoundTextEdit* smallField() const { return panel->findChild<BoundTextEdit*>(u"promptTextEdit"_qs); }
    QWidget* editorPanel() const { return layer->findChild<QWidget*>(u"fullScreenEditorPanel"_qs); }
    BoundTextEdit* largeField() const { return layer->findChild<BoundTextEdit*>(u"fullScreenPromptTextEdit"_qs); }
    QVariantAnimation* animation() const { return layer->findChild<QVariantAnimation*>(u"openAnimation"_qs); }

    // Opens the editor with the enlarge button and lets the opening animation reach its end.
    void open()
    {
        QTest::mouseClick(cornerButton(), Qt::LeftButton);
        finishAnimation();
    }
    // Setting the time to the duration makes Qt stop a running animation at its end value, without
    // the real wait. One that isn't running is left alone.
    void finishAnimation() const
    {
        if (animation()->state() == QAbstractAnimation::Running)
            animation()->setCurrentTime(animation()->duration());
    }

    // Declared before the window so that it is destroyed after it: the panel and the layer go with
    // the window and use the workspace's state until then.
    TestWorkspace workspace;
    QWidget window;
    QPushButton* titleButton;
    RequestPanel* panel;
    FullScreenEditorLayer* layer;
};

// The place the open editor must take: 85 % of the window's width and 75 % of its height, centred.
// For 1000 x 600 that is 850 x 450 at (75, 75); for 1400 x 900 it is 1190 x 675 at (105, 112),
// half of the odd 225 pixels being cut to a whole number.
QRect expectedPanel(QSize window)
{
    const QSize size(qRound(window.width() * 0.85), qRound(window.height() * 0.75));
    return QRect(QPoint((window.width() - size.width()) / 2, (window.height() - size.height()) / 2), size);
}

} // namespace

class TestFullScreenEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { console::setEchoToStandardError(false); }

    void opens()
    {
        Window w;
        w.open();
        QVERIFY(w.state().isFullScreenEditorVisible);
        QVERIFY(w.layer->isVisible());
        QCOMPARE(w.layer->geometry(), w.window.rect());
        QCOMPARE(w.editorPanel()->geometry(), expectedPanel(w.window.size()));
        QCOMPARE(w.editorPanel()->findChild<QLabel*>(u"fullScreenEditorTitleLabel"_qs)->text(),
                 u"编辑您的问题或需求"_qs);
        QVERIFY(w.editorPanel()->findChild<QLabel*>(u"fullScreenEditorTitleLabel"_qs)->font().bold());
        QCOMPARE(w.editorPanel()->findChild<QToolButton*>(u"closeFullScreenEditorButton"_qs)->toolTip(),
                 u"关闭放大编辑"_qs);

        BoundTextEdit* large = w.largeField();
        // The same document object, not a copy: text, undo steps and paragraph formats are shared,
        // and nothing has to be copied back on closing.
        QCOMPARE(large->document(), w.state().promptTextController);
        QCOMPARE(large->placeholderText(), u"在这里详细输入您的问题或需求...\n内容会与下方小输入框同步。"_qs);
        QVERIFY(!large->isReadOnly());
        QVERIFY(large->hasFocus());
        QVERIFY(w.state().fullScreenEditorFocusNode->hasFocus());
        QCOMPARE(large->font().pixelSize(), 16);
        QCOMPARE(w.smallField()->font().pixelSize(), 14);
        const QTextBlockFormat format = w.state().promptTextController->begin().blockFormat();
        QCOMPARE(format.lineHeightType(), int(QTextBlockFormat::ProportionalHeight));
        QCOMPARE(format.lineHeight(), 150.0);

        // Behind the backdrop the small field announces where the text is edited.
        QVERIFY(w.smallField()->isReadOnly());
        QCOMPARE(w.smallField()->placeholderText(), u"内容正在上方放大编辑框中编辑..."_qs);
    }

    void typingShowsInBothFields()
    {
        Window w;
        w.open();
        QTest::keyClicks(w.largeField(), u"first"_qs);
        QTest::keyClick(w.largeField(), Qt::Key_Return);
        QTest::keyClicks(w.largeField(), u"second"_qs);
        QCOMPARE(documentText(w.state().promptTextController), u"first\nsecond"_qs);
        QCOMPARE(documentText(w.smallField()->document()), u"first\nsecond"_qs);
        // Every paragraph typed keeps the large line height.
        TestWorkspace::settle();
        for (QTextBlock block = w.state().promptTextController->begin(); block.isValid(); block = block.next())
            QCOMPARE(block.blockFormat().lineHeight(), 150.0);
    }

    // The editor is never opened here, so the line height can't depend on the large field.
    // setPlainText() clears the undo history; a step found afterwards would come from the
    // formatting, and the user's first undo would take off the line height instead of an edit.
    void textSetFromOutsideGetsTheLineHeightWithoutAnUndoStep()
    {
        Window w;
        QTextDocument* question = w.state().promptTextController;
        // As the restore does it.
        question->setPlainText(u"stored\nquestion"_qs);
        TestWorkspace::settle();
        for (QTextBlock block = question->begin(); block.isValid(); block = block.next())
            QCOMPARE(block.blockFormat().lineHeight(), 150.0);
        QVERIFY(!question->isUndoAvailable());
        QCOMPARE(documentText(question), u"stored\nquestion"_qs);
    }

    void openingTakesTheFocusFromTheSmallFieldAndStoresTheQuestion()
    {
        Window w;
        w.smallField()->setFocus();
        QTest::keyClicks(w.smallField(), u"my question"_qs);
        QVERIFY(w.state().promptTextFocusNode->hasFocus());
        w.open();
        QVERIFY(!w.state().promptTextFocusNode->hasFocus());
        TestWorkspace::settle();
        QCOMPARE(w.workspace.storedPreferences().value(u"promptText"_qs).toString(), u"my question"_qs);
    }

    void closes_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("close button") << u"close button"_qs;
        QTest::newRow("backdrop") << u"backdrop"_qs;
        QTest::newRow("title bar") << u"title bar"_qs;
        QTest::newRow("enlarge button under the backdrop") << u"corner"_qs;
    }

    void closes()
    {
        QFETCH(QString, how);
        Window w;
        QSignalSpy titleClicks(w.titleButton, &QPushButton::clicked);
        w.open();
        // A guarded pointer, since closing makes the state drop its own pointer to the handle. The
        // spy below keeps its count even if the handle is deleted.
        QPointer<OverlayHandle> overlay = w.state().fullScreenEditorOverlay;
        QSignalSpy removals(overlay.data(), &OverlayHandle::removeRequested);
        QTest::keyClicks(w.largeField(), u"kept"_qs);

        if (how == u"close button"_qs) {
            QTest::mouseClick(w.editorPanel()->findChild<QToolButton*>(u"closeFullScreenEditorButton"_qs),
                              Qt::LeftButton);
        } else if (how == u"backdrop"_qs) {
            // This is (5, 595) in a window 600 high. The panel spans 75 to 924 across and 75 to
            // 524 down, so the point lies on the bare backdrop.
            QTest::mouseClick(w.layer, Qt::LeftButton, {}, QPoint(5, w.window.height() - 5));
        } else {
            // Under the backdrop: the click reaches the backdrop, not the control.
            QWidget* target = how == u"title bar"_qs ? static_cast<QWidget*>(w.titleButton) : w.cornerButton();
            // In window coordinates childAt() names the topmost widget at the control's centre. It
            // has to be the layer, or a real click there would reach the control.
            const QPoint centre = target->mapTo(&w.window, target->rect().center());
            QCOMPARE(w.window.childAt(centre), w.layer);
            QTest::mouseClick(w.window.childAt(centre), Qt::LeftButton, {}, w.layer->mapFrom(&w.window, centre));
        }

        QCOMPARE(removals.count(), 1);
        QVERIFY(!w.state().isFullScreenEditorVisible);
        QVERIFY(!w.state().fullScreenEditorOverlay);
        QVERIFY(!w.layer->isVisible());
        QCOMPARE(titleClicks.count(), 0);
        QVERIFY(!w.smallField()->isReadOnly());
        QCOMPARE(w.smallField()->document(), w.state().promptTextController);
        QCOMPARE(documentText(w.state().promptTextController), u"kept"_qs);

        // After the next frame the cursor is back in the small field.
        TestWorkspace::settle();
        QVERIFY(w.smallField()->hasFocus());
        QVERIFY(w.state().promptTextFocusNode->hasFocus());
        QVERIFY(!w.state().fullScreenEditorFocusNode->hasFocus());
        // The small field's cursor has to stand behind the text typed in the large field; at the
        // start of the document these words would land before "kept".
        QTest::keyClicks(w.smallField(), u" more"_qs);
        QCOMPARE(documentText(w.state().promptTextController), u"kept more"_qs);
    }

    void windowButtonsUnderTheBackdrop_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("close") << u"closeButton"_qs;
        QTest::newRow("minimise") << u"minimizeButton"_qs;
        QTest::newRow("maximise") << u"maximizeButton"_qs;
        QTest::newRow("drag area") << u"dragArea"_qs;
        QTest::newRow("help") << u"helpButton"_qs;
    }

    void windowButtonsUnderTheBackdrop()
    {
        // The program's own frame and title bar, with the layer over all of it.
        QFETCH(QString, control);
        QTemporaryDir config;
        PreferencesStore preferences(config.filePath(u"preferences.json"_qs));
        MemorySecretStore secrets;
        QtPlatformServices platform;
        MyHomePageState state(platform, preferences, secrets);
        MyHomePage page(state, platform);
        auto* layer = page.findChild<FullScreenEditorLayer*>();
        if (!layer)
            layer = new FullScreenEditorLayer(state, &page);
        page.applyInitialWindowOptions();
        state.initState();
        page.applyFinalWindowOptionsAndShow();
        TestWorkspace::settle();
        // Read only after the window is shown and events have run, so that its first placement on
        // the screen isn't mistaken for a drag later.
        const QPoint position = page.pos();

        state._showFullScreenPromptEditor();
        QCOMPARE(layer->geometry(), page.rect());
        QWidget* target = page.findChild<QWidget*>(control);
        QVERIFY(target);
        const QPoint centre = target->mapTo(&page, target->rect().center());
        QCOMPARE(page.childAt(centre), layer);
        QTest::mouseClick(layer, Qt::LeftButton, {}, centre);
        TestWorkspace::settle();

        // The editor has closed, and the checks after this rule out what the controls would do:
        // hide the page, minimise or maximise it, move it, or open a help dialog.
        QVERIFY(!state.isFullScreenEditorVisible);
        QVERIFY(page.isVisible());
        QCOMPARE(page.windowState(), Qt::WindowNoState);
        QCOMPARE(page.pos(), position);
        QVERIFY(!page.findChild<QDialog*>());
    }

    // Qt passes a mouse press that a child ignores on to its parent, so a click on the title or
    // the panel's bare edge can arrive at the layer, which must tell it from one on the backdrop.
    // The second click is at (4, 446) in a panel 450 high.
    void clickInsideThePanelKeepsItOpen()
    {
        Window w;
        w.open();
        QWidget* title = w.editorPanel()->findChild<QLabel*>(u"fullScreenEditorTitleLabel"_qs);
        QTest::mouseClick(title, Qt::LeftButton);
        QTest::mouseClick(w.editorPanel(), Qt::LeftButton, {}, QPoint(4, w.editorPanel()->height() - 4));
        QVERIFY(w.state().isFullScreenEditorVisible);
        QVERIFY(w.layer->isVisible());
    }

    void followsTheWindowSize()
    {
        Window w;
        w.open();
        w.window.resize(1400, 900);
        QCOMPARE(w.layer->geometry(), w.window.rect());
        QCOMPARE(w.editorPanel()->geometry(), expectedPanel(QSize(1400, 900)));
    }

    // Showing an open editor and hiding a closed one must change nothing; otherwise a second large
    // field could be left on the layer.
    void openingTwiceAndClosingTwice()
    {
        Window w;
        w.open();
        w.state()._showFullScreenPromptEditor();
        w.finishAnimation();
        QCOMPARE(w.layer->findChildren<BoundTextEdit*>().size(), 1);
        QVERIFY(w.layer->isVisible());
        w.state()._hideFullScreenPromptEditor();
        w.state()._hideFullScreenPromptEditor();
        TestWorkspace::settle();
        QVERIFY(!w.layer->isVisible());
        QCOMPARE(w.layer->findChildren<BoundTextEdit*>().size(), 0);
        // And it opens again.
        w.open();
        QVERIFY(w.layer->isVisible());
        QCOMPARE(w.largeField()->document(), w.state().promptTextController);
    }

    // Hiding the button isn't enough, as _showFullScreenPromptEditor() can be called without it.
    // The method itself has to refuse while isGenerating is set and make no overlay handle.
    void doesNotOpenWhileGenerating()
    {
        Window w;
        w.state().setState([&] { w.state().isGenerating = true; });
        QVERIFY(!w.cornerButton()->isVisible());
        w.state()._showFullScreenPromptEditor();
        QVERIFY(!w.state().isFullScreenEditorVisible);
        QVERIFY(!w.state().fullScreenEditorOverlay);
        QVERIFY(!w.layer->isVisible());
    }

    // Generation begins with the editor already open. Closing it then must not send the cursor
    // back to the small field as in closes(), nor may another widget take the focus.
    void closingDuringGenerationLeavesTheFocusNowhere()
    {
        Window w;
        w.open();
        w.state().setState([&] { w.state().isGenerating = true; });
        w.state()._hideFullScreenPromptEditor();
        TestWorkspace::settle();
        QVERIFY(!w.smallField()->hasFocus());
        QVERIFY(!w.state().promptTextFocusNode->hasFocus());
        QVERIFY(!w.state().fullScreenEditorFocusNode->hasFocus());
        QCOMPARE(QApplication::focusWidget(), nullptr);
    }

    void openingAnimation()
    {
        Window w;
        // Not open(), which would run the animation to its end. No events are handled below, so
        // the clock stands still and the times set by hand give the same figures on any machine.
        QTest::mouseClick(w.cornerButton(), Qt::LeftButton);
        QVariantAnimation* animation = w.animation();
        QCOMPARE(animation->duration(), 280);
        const QRect full = expectedPanel(w.window.size());
        auto opacity = [&] {
            auto* effect = qobject_cast<QGraphicsOpacityEffect*>(w.editorPanel()->graphicsEffect());
            return effect ? effect->opacity() : 1.0;
        };

        animation->setCurrentTime(0);
        QCOMPARE(w.editorPanel()->width(), qRound(full.width() * 0.7));
        QCOMPARE(w.editorPanel()->geometry().center(), full.center());
        QCOMPARE(opacity(), 0.0);

        // Ease-out: past half of the growth well before half of the time.
        animation->setCurrentTime(70);
        const qreal scale = animation->currentValue().toReal();
        QVERIFY(scale > 0.85);
        QCOMPARE(opacity(), 1.0);
        animation->setCurrentTime(20);
        const qreal early = animation->currentValue().toReal();
        QVERIFY(early > 0.7 && early < 0.85);
        // The fade is tied to the scale, not to the time: it goes from 0 at 0.7 to 1 at 0.85, so a
        // scale of 0.775 gives 0.5. Past 0.85 the opacity stays at 1.
        QVERIFY(qAbs(opacity() - (early - 0.7) / 0.15) < 1e-6);

        animation->setCurrentTime(280);
        QCOMPARE(w.editorPanel()->geometry(), full);
        QCOMPARE(opacity(), 1.0);
    }

    // There is no window and no layer here: the state makes the overlay handle itself, and its
    // destruction has to ask for the removal. The reference to the state must not be used after
    // the reset.
    void releasingTheWorkspaceClosesTheEditor()
    {
        TestWorkspace workspace;
        MyHomePageState& state = workspace.start();
        state._showFullScreenPromptEditor();
        QSignalSpy removals(state.fullScreenEditorOverlay.data(), &OverlayHandle::removeRequested);
        workspace.state.reset();
        QCOMPARE(removals.count(), 1);
        // The focus step after the next frame finds the workspace gone.
        TestWorkspace::settle();
    }
};

QTEST_MAIN(TestFullScreenEditor)
#include "test_full_screen_editor.moc"
