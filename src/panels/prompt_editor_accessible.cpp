#include "panels/prompt_editor_accessible.h"

#include "panels/prompt_editor.h"

#include <QAccessibleWidget>
#include <QApplication>

namespace tavrin {

namespace {

class LeanEditorAccessible : public QAccessibleWidget
{
public:
    explicit LeanEditorAccessible(QWidget* editor)
        : QAccessibleWidget(editor, QAccessible::EditableText)
    {
    }
};

// Whether an assistive technology listens, as the platform last said.
bool listening = false;

QAccessibleInterface* leanEditorFactory(const QString& className, QObject* object)
{
    if (listening || !object || !object->isWidgetType()
        || className != QLatin1StringView(PromptEditor::staticMetaObject.className()))
        return nullptr;
    return new LeanEditorAccessible(static_cast<QWidget*>(object));
}

class ListenerWatch : public QAccessible::ActivationObserver
{
public:
    void accessibilityActiveChanged(bool active) override
    {
        listening = active;
        if (!active)
            return;
        const QList<QWidget*> widgets = QApplication::allWidgets();
        for (QWidget* widget : widgets) {
            if (!qobject_cast<PromptEditor*>(widget))
                continue;
            QAccessibleInterface* known = QAccessible::queryAccessibleInterface(widget);
            // The next question about the editor goes to the factories again, and QScintilla's answers.
            if (dynamic_cast<LeanEditorAccessible*>(known))
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(known));
        }
    }
};

} // namespace

void keepPromptEditorAccessibleLean()
{
    // Never deleted: Qt's list of observers may be gone before a static object would be.
    static ListenerWatch* const watch = [] {
        listening = QAccessible::isActive();
        QAccessible::installFactory(leanEditorFactory);
        auto* observer = new ListenerWatch;
        QAccessible::installActivationObserver(observer);
        return observer;
    }();
    Q_UNUSED(watch)
}

} // namespace tavrin
