#pragma once

#include "app/in_window_dialog.h"

class QTextBrowser;

namespace tavrin {

// "使用步骤": the steps of a request, one action to close it. A press outside closes it too.
class HelpDialog : public InWindowDialog
{
    Q_OBJECT
public:
    // Drawn over the window of `context`.
    explicit HelpDialog(QWidget* context);

    // The text as shown, for checking.
    QString text() const;

private:
    QTextBrowser* m_body;
};

// Opens the help dialog over the main screen.
void _showHelpDialog(QWidget* context);

} // namespace tavrin
