#pragma once

#include <QWidget>

class QPushButton;

namespace tavrin {

class MyHomePageState;

// The request panel's line for the model's answer: one button opens the dialog that ticks
// the files the answer asks for, one the dialog that restores the placeholders, and one the
// review that applies the answer's code to the project. Drawn from the workspace on every
// change.
class AnswerTools : public QWidget
{
    Q_OBJECT
public:
    AnswerTools(MyHomePageState& state, QWidget* parent);

private:
    void draw();

    MyHomePageState& m_state;
    QPushButton* m_filesButton;
    QPushButton* m_restoreButton;
    QPushButton* m_applyButton;
};

} // namespace tavrin
