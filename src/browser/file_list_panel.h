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
class FileFindLine;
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
    ~FileListPanel() override;

    void redraw();

protected:
    // When the window becomes active the folder is read again: files made meanwhile in
    // another program appear.
    bool event(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QWidget* buildPathLine();
    QWidget* buildEntryBox();
    QWidget* buildSelectedSection();
    QLabel* buildIndexLimitNote();
    void connectFindLine();

    void redrawPathLine();
    void redrawEntryBox();
    void redrawSelectedSection();
    void redrawIndexLimitNote();
    QString emptyText() const;

    void chooseManualMode();
    void rowClicked(const EntryListModel& model, int row, bool longPress);
    void openGoToFile();
    void refreshListing(bool userAsked);
    EntryListView* keyboardList() const;
    void activateCurrentRow();
    void showDropMark(bool shown);
    void setTicked(const QString& path, bool ticked);
    void clearSelection();
    void removeSelected(int row);

    MyHomePageState& m_state;
    QRadioButton* m_manualRadio;
    QRadioButton* m_automaticRadio;
    QWidget* m_pathLine;
    QWidget* m_pathDivider;
    QToolButton* m_backButton;
    QToolButton* m_refreshButton;
    QLabel* m_pathLabel;
    QPushButton* m_deselectAllButton;
    QStackedWidget* m_entryBox;
    QProgressBar* m_busyIndicator;
    QLabel* m_emptyLabel;
    EntryListModel* m_entryModel;
    EntryListView* m_entryView;
    FileFindLine* m_findLine;
    QLabel* m_indexLimitNote; // below the box while the search runs on an index cut at its limit
    EntryListModel* m_resultsModel;
    EntryListView* m_resultsView;
    QLabel* m_dropMark;
    QWidget* m_selectedSection;
    SelectedFilesModel* m_selectedModel;
    SelectedFilesView* m_selectedView;
};

} // namespace tavrin
