#include "common/debug_console.h"
#include "support/test_workspace.h"
#include "workspace/my_home_page_state.h"

#include <QTemporaryDir>
#include <QTest>
#include <stdexcept>

using namespace tavrin;
using namespace tavrin::test;

// A listener of the workspace that fails once, when `when` first holds: whatever throws
// inside an operation that has set a busy flag.
template <typename When>
void failOnce(MyHomePageState& state, When when)
{
    auto failed = std::make_shared<bool>(false);
    QObject::connect(&state, &MyHomePageState::changed, &state, [&state, when, failed] {
        if (!*failed && when(state)) {
            *failed = true;
            throw std::runtime_error("a listener failed");
        }
    });
}

class TestBusyFlags : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { console::setEchoToStandardError(false); }

    // After a failure the prompt on show is measured again, as before it.
    void theShownPromptIsMeasuredAfterAFailure()
    {
        TestWorkspace workspace;
        MyHomePageState& state = workspace.start();
        failOnce(state, [](const MyHomePageState& s) { return s.promptBudget.has_value(); });
        state.promptDisplayController->setPlainText(u"first"_qs);
        TestWorkspace::settle();
        state.promptDisplayController->setPlainText(u"the second text"_qs);
        QTRY_VERIFY(state.promptBudget && state.promptBudget->bytes == 15);
    }

    // After a failure the index no longer counts as being built.
    void theFileIndexIsNotLeftBuilding()
    {
        QTemporaryDir project;
        makeFile(project.path() + u"/a.txt"_qs, "a");
        TestWorkspace workspace;
        MyHomePageState& state = workspace.startOn(project.path());
        TestWorkspace::settle();
        failOnce(state, [](const MyHomePageState& s) { return s.isIndexingFiles; });
        try {
            finish(state.refreshFileIndex());
        } catch (const std::runtime_error&) {
        }
        TestWorkspace::settle();
        QVERIFY(!state.isIndexingFiles);
    }
};

QTEST_MAIN(TestBusyFlags)
#include "test_busy_flags.moc"
