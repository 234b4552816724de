#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;

namespace tavrin {

class EntryListModel;
class EntryListView;
class MyHomePageState;
class SelectedFilesModel;
class SelectedFilesView;

// The left panel: choose the project root, move through its folders, tick the files whose
// contents go into the prompt, and see everything ticked so far. Drawn from the workspace
// state on every change; its handlers change the state and start the browsing operations.
class FileListPanel : public QWidget
{
    Q_OBJECT
public:
    // Redraws itself on every changed() of `state`, which must outlive the panel.
    explicit FileListPanel(MyHomePageState& state, QWidget* parent = nullptr);

    void redraw();

private:
    QWidget* buildPathLine();
    QWidget* buildEntryBox();
    QWidget* buildSelectedSection();

    void redrawPathLine();
    void redrawEntryBox();
    void redrawSelectedSection();

    void chooseManualMode();
    void entryRowClicked(int row, bool longPress);
    void setTicked(const QString& path, bool ticked);
    void clearSelection();
    void removeSelected(int row);

    MyHomePageState& m_state;
    QRadioButton* m_manualRadio;
    QRadioButton* m_automaticRadio;
    QWidget* m_pathLine;
    QWidget* m_pathDivider;
    QToolButton* m_backButton;
    QLabel* m_pathLabel;
    QPushButton* m_deselectAllButton;
    QStackedWidget* m_entryBox;
    QProgressBar* m_busyIndicator;
    QLabel* m_emptyLabel;
    EntryListModel* m_entryModel;
    EntryListView* m_entryView;
    QWidget* m_selectedSection;
    SelectedFilesModel* m_selectedModel;
    SelectedFilesView* m_selectedView;
};

} // namespace tavrin
