#pragma once

#include <QDialog>

class QTextBrowser;

namespace tavrin {

// "使用步骤": the steps of a request, one action to close it. A click outside closes it too.
class HelpDialog : public QDialog
{
    Q_OBJECT
public:
    explicit HelpDialog(QWidget* parent);

    // The text as shown, for checking.
    QString text() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTextBrowser* m_body;
};

// Opens the help dialog over the main screen.
void _showHelpDialog(QWidget* context);

} // namespace tavrin
