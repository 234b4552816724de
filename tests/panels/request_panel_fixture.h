/*
 * Puts a live request panel over a started workspace for tests to drive. Construction builds the
 * panel on the workspace's state and waits until its window is exposed. Widgets are then looked up
 * by object name on each call, and forgetStoredSettings() before an action lets settingsStored()
 * tell afterwards whether it stored anything.
 */
#pragma once

#include "panels/panel_widgets.h"
#include "panels/request_panel.h"
#include "support/test_workspace.h"
#include "workspace/my_home_page_state.h"

#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace tavrin::test {

// A started workspace with the request panel on screen.
struct Panel
{
    Panel()
    {
        workspace.start();
        panel = std::make_unique<RequestPanel>(state(), nullptr);
        panel->resize(520, 720);
        panel->show();
        QVERIFY2(QTest::qWaitForWindowExposed(panel.get()), "panel not shown");
    }

    MyHomePageState& state() { return *workspace.state; }

    // A missing name ends the test program through qFatal, so callers need no null check.
    template <typename T>
    T* find(const QString& name) const
    {
        T* child = panel->findChild<T*>(name);
        if (!child)
            qFatal("no child %s", qPrintable(name));
        return child;
    }
    QPushButton* generateButton() const { return find<QPushButton>(u"generateButton"_qs); }
    QPushButton* webSiteButton() const { return find<QPushButton>(u"webSiteButton"_qs); }
    QToolButton* rulesButton() const { return find<QToolButton>(u"rulesButton"_qs); }
    QToolButton* cornerButton() const { return find<QToolButton>(u"enlargeShrinkButton"_qs); }
    BoundTextEdit* introField() const { return find<BoundTextEdit>(u"projectIntroTextEdit"_qs); }
    BoundTextEdit* questionField() const { return find<BoundTextEdit>(u"promptTextEdit"_qs); }
    QWidget* option(const QString& name) const { return find<QWidget>(name); }
    // Unlike find(), this gives null when the option holds no radio button.
    QRadioButton* radio(const QString& option) const { return this->option(option)->findChild<QRadioButton*>(); }
    ElidedLabel* label(const QString& option) const { return this->option(option)->findChild<ElidedLabel*>(); }

    // Removes the stored settings, so that a test can tell whether anything stores them.
    void forgetStoredSettings()
    {
        // Settles first, as a store still pending could put the file back after its removal.
        TestWorkspace::settle();
        QFile::remove(workspace.preferencesPath());
    }
    bool settingsStored() const { return QFile::exists(workspace.preferencesPath()); }

    // Declared before the panel, so destroyed after it: the panel is built on this workspace's
    // state.
    TestWorkspace workspace;
    std::unique_ptr<RequestPanel> panel;
};

} // namespace tavrin::test
