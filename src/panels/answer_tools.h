#pragma once

#include <QWidget>

class QPushButton;

namespace tavrin {

class MyHomePageState;

// The request panel's line for the model's answer: one button opens the dialog that ticks
// the files the answer asks for, the other the one that restores the placeholders. Drawn
// from the workspace on every change.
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
};

} // namespace tavrin
