/*
 * Puts a file list panel on screen over a workspace started from given settings, and lets browser
 * tests press on it and read it back. The constructor keeps a fixed order: preferences, start,
 * panel, window activation, then the model testers. The row helpers turn a name into a row, the
 * row into a point in the viewport, and send mouse events there, settling before they return. The
 * reading helpers look at the view models on one side and the stored preferences on the other, so
 * a test can check that the two agree.
 */
#pragma once

#include "browser/file_list_panel.h"
#include "browser/file_list_views.h"
#include "support/test_workspace.h"
#include "workspace/my_home_page_state.h"

#include <QAbstractItemModelTester>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyleHints>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace tavrin::test {

// A workspace restored from the given settings, with the panel on screen.
struct PanelFixture
{
    explicit PanelFixture(const QJsonObject& stored = {})
    {
        // Written before start(), so that the workspace comes up from them; an empty object writes
        // nothing.
        if (!stored.isEmpty())
            workspace.writePreferences(QJsonDocument(stored).toJson());
        workspace.start();
        panel = std::make_unique<FileListPanel>(state());
        panel->resize(360, 640);
        panel->show();
        if (!QTest::qWaitForWindowExposed(panel.get()))
            qFatal("the panel was never shown");
        // Active, as the user's window is: becoming active reads the folder again, which is
        // done with before a test begins.
        panel->activateWindow();
        if (!QTest::qWaitForWindowActive(panel.get()))
            qFatal("the panel never became active");
        TestWorkspace::settle();
        // Attached after settling, the testers watch the models from here on and report a broken
        // row or signal as a failure of the running test.
        tester = std::make_unique<QAbstractItemModelTester>(entryView()->model(),
                                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
        selectedTester = std::make_unique<QAbstractItemModelTester>(
            selectedView()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }
    // Restores `root` as the project, showing `current` (the root when empty).
    PanelFixture(const QString& root, const QString& current = {})
        : PanelFixture(current.isEmpty()
                           ? QJsonObject{{u"initialDirectoryPath"_qs, root}}
                           : QJsonObject{{u"initialDirectoryPath"_qs, root}, {u"currentDirectoryPath"_qs, current}})
    {
    }

    MyHomePageState& state() { return *workspace.state; }
    // Looks through the panel's descendants by object name and type and gives null when none fits,
    // so the accessors below depend on the names the panel sets.
    template <typename T>
    T* find(const QString& name) const
    {
        return panel->findChild<T*>(name);
    }
    EntryListView* entryView() const { return find<EntryListView>(u"entryListView"_qs); }
    QListView* selectedView() const { return find<QListView>(u"selectedFilesListView"_qs); }
    QLabel* pathLabel() const { return find<QLabel>(u"currentPathLabel"_qs); }
    QToolButton* backButton() const { return find<QToolButton>(u"backButton"_qs); }
    QPushButton* deselectAllButton() const { return find<QPushButton>(u"deselectAllButton"_qs); }
    QWidget* selectedSection() const { return find<QWidget>(u"selectedFilesSection"_qs); }
    QWidget* shownEntryPage() const { return find<QStackedWidget>(u"entryBox"_qs)->currentWidget(); }

    QStringList rowNames() const
    {
        QStringList names;
        const QAbstractItemModel* model = entryView()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            names.append(model->index(row, 0).data().toString());
        return names;
    }
    // Takes the first row with that name. A missing name aborts the run; otherwise indexOf() would
    // hand -1 on and the click would have no target.
    int rowOf(const QString& name) const
    {
        const auto row = static_cast<int>(rowNames().indexOf(name));
        if (row < 0)
            qFatal("no row named %s", qPrintable(name));
        return row;
    }
    QModelIndex entryIndex(const QString& name) const { return entryView()->model()->index(rowOf(name), 0); }
    QPoint rowCentre(const QString& name) const { return entryView()->visualRect(entryIndex(name)).center(); }

    void clickRow(const QString& name)
    {
        QTest::mouseClick(entryView()->viewport(), Qt::LeftButton, {}, rowCentre(name));
        TestWorkspace::settle();
    }
    void longPressRow(const QString& name)
    {
        // The release comes later than the press-and-hold time by the events' clock.
        const int hold = QGuiApplication::styleHints()->mousePressAndHoldInterval() + 100;
        QTest::mousePress(entryView()->viewport(), Qt::LeftButton, {}, rowCentre(name));
        // The row is looked up again for the release, so it must still be listed after the press.
        // An interval of 800 ms, for instance, gives a delay of 900.
        QTest::mouseRelease(entryView()->viewport(), Qt::LeftButton, {}, rowCentre(name), hold);
        TestWorkspace::settle();
    }
    void clickCheckBox(const QString& name)
    {
        const QRect box = EntryListView::checkBoxRect(entryView()->visualRect(entryIndex(name)));
        QTest::mouseClick(entryView()->viewport(), Qt::LeftButton, {}, box.center());
        TestWorkspace::settle();
    }
    QStringList selectedLabels() const
    {
        QStringList labels;
        const QAbstractItemModel* model = selectedView()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            labels.append(model->index(row, 0).data().toString());
        return labels;
    }
    // Reads the written preferences, not the state, so a change that was not saved shows up. A
    // missing key gives an empty list, as an empty array does.
    QStringList storedSelection() const
    {
        QStringList paths;
        for (const QJsonValue& value : workspace.storedPreferences()[u"selectedPaths"_qs].toArray())
            paths.append(value.toString());
        return paths;
    }

    // Members are destroyed in reverse order: the testers first, then the panel, and last the
    // workspace whose state the panel was built on.
    TestWorkspace workspace;
    std::unique_ptr<FileListPanel> panel;
    std::unique_ptr<QAbstractItemModelTester> tester;
    std::unique_ptr<QAbstractItemModelTester> selectedTester;
};

} // namespace tavrin::test
