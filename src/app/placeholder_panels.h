#pragma once

#include <QWidget>

class QLabel;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QStringListModel;

namespace tavrin {

class MyHomePageState;

// A plain stand-in for the file list: choose a root, see and open the current folder's
// entries, go up. Drawn from the state on every change.
class FileListPlaceholder : public QWidget
{
    Q_OBJECT
public:
    FileListPlaceholder(MyHomePageState& state, QWidget* parent);
    void redraw();

private:
    MyHomePageState& m_state;
    QLabel* m_pathLabel;
    QListView* m_entryList;
    QStringListModel* m_entryModel;
    QPushButton* m_backButton;
};

// A plain stand-in for the prompt viewer: the selected prompt's text, editable, written
// back when it loses the focus.
class PromptViewerPlaceholder : public QWidget
{
    Q_OBJECT
public:
    PromptViewerPlaceholder(MyHomePageState& state, QWidget* parent);
    void redraw();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MyHomePageState& m_state;
    QLabel* m_fileLabel;
    QPlainTextEdit* m_viewer;
};

} // namespace tavrin
