#pragma once

#include <QObject>
#include <QString>
#include <functional>

namespace tavrin {

// Whether one field holds the keyboard focus. The view keeps it in step with its widget;
// an operation can take the focus away (or give it) without knowing the widget.
class FocusHandle : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    bool hasFocus() const { return m_hasFocus; }
    // Called by the view when its widget gains or loses the focus.
    void setHasFocus(bool hasFocus);
    // Takes the focus away at once; listeners hear of it now, the view when it repaints.
    void unfocus();
    void requestFocus() { Q_EMIT focusRequested(); }

Q_SIGNALS:
    void focusChanged(bool hasFocus);
    void unfocusRequested();
    void focusRequested();

private:
    bool m_hasFocus = false;
};

// The scroll position of one list.
class ScrollHandle : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    void jumpToTop() { Q_EMIT jumpToTopRequested(); }

Q_SIGNALS:
    void jumpToTopRequested();
};

// The text of one single-line field, shared with the field.
class TextController : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    const QString& text() const { return m_text; }
    void setText(const QString& text)
    {
        if (text == m_text)
            return;
        m_text = text;
        Q_EMIT textChanged(m_text);
    }

Q_SIGNALS:
    void textChanged(const QString& text);

private:
    QString m_text;
};

// Lets an operation ask the login dialog to validate its form.
class FormHandle : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    void setValidator(std::function<bool()> validator) { m_validator = std::move(validator); }
    bool validate() const { return m_validator ? m_validator() : true; }

private:
    std::function<bool()> m_validator;
};

// One entry in the layer drawn above the whole window.
class OverlayHandle : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    void remove() { Q_EMIT removeRequested(); }

Q_SIGNALS:
    void removeRequested();
};

} // namespace tavrin
