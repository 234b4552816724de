/*
 * Builds the file panel and keeps it in step with the page state. Clicks, keys and drops end in
 * calls on m_state; its changed signal then runs redraw, which sets the widgets and models from
 * the state again. The folder's entries and the search results have a model and a view each but
 * share rowClicked, while a stacked box shows one of four pages: busy, entries, results or a text.
 * The build methods create the views and buttons that the connections and redraw use, so the
 * constructor calls them first.
 */
#include "browser/file_list_panel.h"

#include "app/theme.h"
#include "browser/entry_list_model.h"
#include "browser/file_find_line.h"
#include "browser/file_index.h"
#include "browser/file_list_icons.h"
#include "browser/file_list_views.h"
#include "browser/selected_files_model.h"
#include "common/paths.h"
#include "panels/backdrop_layer.h"
#include "panels/panel_widgets.h"
#include "prompt/inclusion_report_text.h"
#include "workspace/handles.h"
#include "workspace/mode_tables.h"
#include "workspace/my_home_page_state.h"

#include <QDir>
#include <QDropEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace tavrin {

namespace {

const QColor grey{0x9E, 0x9E, 0x9E}; // grey 500

// The current folder's line: cut with an ellipsis instead of widening the panel, and
// that can be made clickable.
class PathLabel : public QLabel
{
public:
    using QLabel::QLabel;

    // The handler runs only while the label is clickable; an empty one is skipped.
    void setClickHandler(std::function<void()> handler) { m_clicked = std::move(handler); }
    void setClickable(bool clickable)
    {
        m_clickable = clickable;
        setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    // A width of 0 keeps a long path from pushing the panel wider. The layout gives the label
    // whatever width is left, and paintEvent cuts the text to fit.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
    QSize sizeHint() const override { return {0, QLabel::sizeHint().height()}; }

protected:
    // Painted by hand because QLabel would clip the text without an ellipsis. A long path loses
    // its end; redrawPathLine puts the whole path in the tooltip.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRect area = contentsRect();
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(area, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                         fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The release has to fall inside the label, so a press can still be called off by dragging
        // away.
        if (event->button() == Qt::LeftButton && m_clickable && rect().contains(event->position().toPoint())
            && m_clicked)
            m_clicked();
    }

private:
    std::function<void()> m_clicked;
    bool m_clickable = false;
};

QFrame* horizontalDivider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet(u"color: #E0E0E0;"_qs);
    return line;
}

// The back rule: up one level only while that stays inside the project root.
bool canGoBack(const std::optional<QString>& root, const std::optional<QString>& current)
{
    if (!root || !current || *current == *root)
        return false;
    // A folder that is its own parent is the top of the file system, with no level above it.
    const QString parent = PathRules::host().parent(*current);
    if (parent == *current)
        return false;
    return parent.size() >= root->size() || root->startsWith(parent);
}

// With the root /home/p, the folder /home/p reads "p (根)" and /home/p/src reads "src". A folder
// outside the root is shown by its full path, as is any folder while there is no root.
QString pathLabelText(const std::optional<QString>& root, const QString& current)
{
    const PathRules& rules = PathRules::host();
    if (!root)
        return u"当前: "_qs + (current.isEmpty() ? u"未选择目录"_qs : current);
    if (current == *root)
        return u"当前: "_qs + rules.baseName(*root) + u" (根)";
    return u"当前: "_qs + (rules.isWithin(*root, current) ? rules.relative(current, *root) : current);
}

// The files and folders of a drag from the desktop, as paths in the host's form.
QStringList droppedPaths(const QMimeData* data)
{
    QStringList paths;
    if (!data)
        return paths;
    for (const QUrl& url : data->urls()) {
        // Links to web pages and the like are passed over. cleanPath resolves dots and doubled
        // separators, so /p/a/../b arrives as /p/b.
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths.append(QDir::toNativeSeparators(QDir::cleanPath(url.toLocalFile())));
    }
    return paths;
}

// Whether a dialog or the full-screen editor lies over the window, keeping its keys to itself.
bool coveredByLayer(const QWidget* widget)
{
    // Searches the whole window at any depth. Layers may exist while hidden, so being visible is
    // what counts.
    const QList<BackdropLayer*> layers = widget->window()->findChildren<BackdropLayer*>();
    return std::any_of(layers.cbegin(), layers.cend(), [](const BackdropLayer* layer) { return layer->isVisible(); });
}

} // namespace

FileListPanel::FileListPanel(MyHomePageState& state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_manualRadio(new ElidedRadioButton(rowOf(DirectoryMode::manual).label.toString(), this))
    , m_automaticRadio(new ElidedRadioButton(rowOf(DirectoryMode::automatic).label.toString(), this))
    , m_deselectAllButton(new QPushButton(this))
    , m_entryModel(new EntryListModel(this))
    , m_findLine(new FileFindLine(this))
    , m_resultsModel(new EntryListModel(this))
    , m_selectedModel(new SelectedFilesModel(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    auto* chooseButton = new QPushButton(icons::openFolder(theme::onPrimary), u"选择工作目录"_qs, this);
    chooseButton->setObjectName(u"chooseDirectoryButton"_qs);
    chooseButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(chooseButton);

    auto* modeLine = new QHBoxLayout;
    // Name, label and whether the mode can be chosen come from the mode table, so the two radios
    // cannot drift apart from it.
    const auto setUpModeRadio = [](QRadioButton* radio, DirectoryMode mode) {
        radio->setObjectName(rowOf(mode).objectName.toString());
        // The state decides which radio is filled; a click only asks for a change.
        radio->setAutoExclusive(false);
        radio->setEnabled(rowOf(mode).selectable);
    };
    setUpModeRadio(m_manualRadio, DirectoryMode::manual);
    setUpModeRadio(m_automaticRadio, DirectoryMode::automatic);
    modeLine->addWidget(m_manualRadio, 1);
    modeLine->addWidget(m_automaticRadio, 1);
    column->addLayout(modeLine);

    column->addWidget(buildPathLine());
    m_pathDivider = horizontalDivider(this);
    column->addWidget(m_pathDivider);
    m_findLine->setObjectName(u"fileFindLine"_qs);
    column->addWidget(m_findLine);
    column->addWidget(buildIndexLimitNote());

    m_deselectAllButton->setObjectName(u"deselectAllButton"_qs);
    m_deselectAllButton->setIcon(icons::deselect(theme::onPrimary));
    // Its room stays while it is hidden: the first tick must not move the rows under the pointer.
    QSizePolicy keepRoom = m_deselectAllButton->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    m_deselectAllButton->setSizePolicy(keepRoom);
    column->addWidget(m_deselectAllButton);

    // The entry box and the ticked-files section share the height left by their stretch
    // alone (five to three), whatever their contents would like.
    column->addWidget(buildEntryBox(), 5);
    column->addWidget(buildSelectedSection(), 3);

    connect(chooseButton, &QPushButton::clicked, this, [this] { m_state._pickDirectory(); });
    connect(m_manualRadio, &QRadioButton::clicked, this, &FileListPanel::chooseManualMode);
    connect(m_deselectAllButton, &QPushButton::clicked, this, &FileListPanel::clearSelection);
    // A row number means something only within its own model: row 3 of the results is not row 3 of
    // the folder. Each view therefore passes its model along.
    connect(m_entryView, &EntryListView::rowClicked, this,
            [this](int row, bool longPress) { rowClicked(*m_entryModel, row, longPress); });
    connect(m_resultsView, &EntryListView::rowClicked, this,
            [this](int row, bool longPress) { rowClicked(*m_resultsModel, row, longPress); });
    connectFindLine();
    connect(m_selectedView, &SelectedFilesView::removeClicked, this, &FileListPanel::removeSelected);
    connect(m_state.fileListScrollController, &ScrollHandle::jumpToTopRequested, m_entryView, &QListView::scrollToTop);
    // The one path from state to screen. The handlers above need not repaint after a call, as long
    // as the state reports its change.
    connect(&m_state, &MyHomePageState::changed, this, &FileListPanel::redraw);
    // Draws the starting state, for which no changed signal has reached this panel.
    redraw();
}

// The base class deletes the child widgets after this body. A box losing the focus then would run
// the boxFocusChanged handler, which uses m_entryView.
FileListPanel::~FileListPanel()
{
    // The box loses the focus while the widgets go, after this panel is no longer one.
    disconnect(m_findLine, nullptr, this, nullptr);
}

QWidget* FileListPanel::buildPathLine()
{
    m_pathLine = new QWidget(this);
    auto* line = new QHBoxLayout(m_pathLine);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    m_backButton = new QToolButton(m_pathLine);
    m_backButton->setObjectName(u"backButton"_qs);
    m_backButton->setIcon(icons::upArrow(theme::primary, grey));
    m_backButton->setIconSize(QSize(18, 18));
    m_backButton->setAutoRaise(true);
    auto* label = new PathLabel(m_pathLine);
    label->setObjectName(u"currentPathLabel"_qs);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // A click leads back to the root. The check for being there already spares a needless reading
    // of the same folder.
    label->setClickHandler([this] {
        if (m_state.initialDirectoryPath && m_state.currentDirectoryPath != m_state.initialDirectoryPath)
            m_state._loadDirectoryContents(*m_state.initialDirectoryPath);
    });
    m_pathLabel = label;
    // At the end of the line, so the back button and the label keep their places.
    m_refreshButton = new QToolButton(m_pathLine);
    m_refreshButton->setObjectName(u"refreshButton"_qs);
    m_refreshButton->setIcon(icons::refresh(theme::primary));
    m_refreshButton->setIconSize(QSize(18, 18));
    m_refreshButton->setAutoRaise(true);
    m_refreshButton->setToolTip(u"刷新 (F5)"_qs);
    line->addWidget(m_backButton);
    line->addWidget(m_pathLabel, 1);
    line->addWidget(m_refreshButton);
    connect(m_backButton, &QToolButton::clicked, this, [this] { m_state._navigateBack(); });
    // true marks a refresh the user asked for; the one made when the window becomes active passes
    // false.
    connect(m_refreshButton, &QToolButton::clicked, this, [this] { refreshListing(true); });
    return m_pathLine;
}

QLabel* FileListPanel::buildIndexLimitNote()
{
    m_indexLimitNote = new QLabel(this);
    m_indexLimitNote->setObjectName(u"fileIndexLimitLabel"_qs);
    m_indexLimitNote->setWordWrap(true);
    QFont font = m_indexLimitNote->font();
    font.setPixelSize(12);
    m_indexLimitNote->setFont(font);
    QPalette palette = m_indexLimitNote->palette();
    palette.setColor(QPalette::WindowText, QColor(0xE6, 0x51, 0x00)); // orange 900: readable on white
    m_indexLimitNote->setPalette(palette);
    // Starts hidden and takes no room in the column until redrawIndexLimitNote finds a cut index.
    m_indexLimitNote->hide();
    return m_indexLimitNote;
}

// A search that cannot find every file says so while it is open.
void FileListPanel::redrawIndexLimitNote()
{
    // Null until the state has an index, so it is tested before use.
    const FileIndex* index = m_state.fileIndex.get();
    // The root is compared so that an index left from another working directory does not raise the
    // note for this one.
    const bool cut
        = m_state.isFileSearchVisible && index && index->root == m_state.initialDirectoryPath && index->reachedLimit;
    m_indexLimitNote->setVisible(cut);
    // The walk trims its list when it reaches the limit, so the size shown here is that limit.
    m_indexLimitNote->setText(cut ? u"文件太多，只索引了前 "_qs + countText(index->relativePaths.size()) + u" 个文件"
                                  : QString());
}

QWidget* FileListPanel::buildEntryBox()
{
    m_entryBox = new QStackedWidget(this);
    m_entryBox->setObjectName(u"entryBox"_qs);
    // An ignored height hint leaves the share to the stretch factors in the constructor; a long
    // list cannot claim more.
    m_entryBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);

    auto* busyPage = new QWidget(m_entryBox);
    auto* busyLayout = new QVBoxLayout(busyPage);
    m_busyIndicator = new QProgressBar(busyPage);
    m_busyIndicator->setObjectName(u"loadingIndicator"_qs);
    m_busyIndicator->setRange(0, 0); // a range of nothing makes it a busy indicator
    m_busyIndicator->setTextVisible(false);
    m_busyIndicator->setFixedWidth(120);
    busyLayout->addWidget(m_busyIndicator, 0, Qt::AlignCenter);

    m_entryView = new EntryListView(m_entryBox);
    m_entryView->setObjectName(u"entryListView"_qs);
    m_entryView->setModel(m_entryModel);

    m_emptyLabel = new QLabel(m_entryBox);
    m_emptyLabel->setObjectName(u"entryListEmptyLabel"_qs);
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->setWordWrap(true);
    QPalette palette = m_emptyLabel->palette();
    palette.setColor(QPalette::WindowText, grey);
    m_emptyLabel->setPalette(palette);

    m_resultsView = new EntryListView(m_entryBox);
    m_resultsView->setObjectName(u"fileSearchResultsView"_qs);
    m_resultsView->setModel(m_resultsModel);
    // The results have their current row marked from the start. The folder's view gets its mark
    // only with the box's focus, through connectFindLine.
    m_resultsView->setMarksCurrentRow(true);

    // Pages are chosen by widget, not by number, so their order here carries no meaning.
    m_entryBox->addWidget(busyPage);
    m_entryBox->addWidget(m_entryView);
    m_entryBox->addWidget(m_emptyLabel);
    m_entryBox->addWidget(m_resultsView);

    // Over the entry box while files are dragged over the panel.
    setAcceptDrops(true);
    // A child of the panel and not a page of the stack, so it can lie over whichever page is
    // showing.
    m_dropMark = new QLabel(u"松开鼠标：勾选文件，或打开工作目录中的文件夹"_qs, this);
    m_dropMark->setObjectName(u"dropMarkLabel"_qs);
    m_dropMark->setAlignment(Qt::AlignCenter);
    m_dropMark->setWordWrap(true);
    // Lets the pointer through to the widgets beneath the mark.
    m_dropMark->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_dropMark->setStyleSheet(u"QLabel { background: rgba(69, 90, 100, 28); color: %1; border: 2px dashed %1;"
                              u" border-radius: 8px; padding: 12px; }"_qs.arg(theme::primary.name()));
    m_dropMark->hide();
    return m_entryBox;
}

QWidget* FileListPanel::buildSelectedSection()
{
    m_selectedSection = new QWidget(this);
    m_selectedSection->setObjectName(u"selectedFilesSection"_qs);
    // As with the entry box, the stretch alone sets the height, however many files are ticked.
    m_selectedSection->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    auto* section = new QVBoxLayout(m_selectedSection);
    section->setContentsMargins(0, 0, 0, 0);
    section->setSpacing(4);

    auto* header = new QHBoxLayout;
    auto* title = boldLabel(u"已选文件:"_qs, m_selectedSection);
    title->setObjectName(u"selectedFilesTitleLabel"_qs);
    auto* clearButton = new QPushButton(u"清空"_qs, m_selectedSection);
    clearButton->setObjectName(u"clearSelectionButton"_qs);
    clearButton->setStyleSheet(u"QPushButton { background: transparent; color: %1; padding: 2px 8px; }"
                               u"QPushButton:hover { background: rgba(211, 47, 47, 20); }"_qs.arg(theme::error.name()));
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(clearButton);
    section->addLayout(header);

    m_selectedView = new SelectedFilesView(m_selectedSection);
    m_selectedView->setObjectName(u"selectedFilesListView"_qs);
    m_selectedView->setModel(m_selectedModel);
    section->addWidget(m_selectedView, 1);

    connect(clearButton, &QPushButton::clicked, this, &FileListPanel::clearSelection);
    return m_selectedSection;
}

void FileListPanel::connectFindLine()
{
    // The typed text makes a round trip: the state stores it and redraw hands it back.
    // FileFindLine leaves the box alone when it holds that text already, so typing is not
    // disturbed.
    connect(m_findLine, &FileFindLine::textEdited, this, [this](const QString& text) { m_state.setFileFilter(text); });
    connect(m_findLine, &FileFindLine::goToFileClicked, this, [this] {
        // The button works as a toggle, but the state is asked which way, not the button's own
        // checked look.
        if (m_state.isFileSearchVisible)
            m_state.closeFileSearch();
        else
            openGoToFile();
    });
    connect(m_findLine, &FileFindLine::stepRequested, this, [this](int rows) {
        // There is no list while the busy page or the text is showing, and the step is then
        // dropped.
        if (EntryListView* list = keyboardList())
            list->moveCurrentRow(rows);
    });
    connect(m_findLine, &FileFindLine::enterPressed, this, &FileListPanel::activateCurrentRow);
    connect(m_findLine, &FileFindLine::escapePressed, this, [this] {
        // Escape undoes one thing at a time: an open search is closed, and only without one is the
        // folder's filter emptied.
        if (m_state.isFileSearchVisible)
            m_state.closeFileSearch();
        else
            m_state.setFileFilter({});
    });
    // The folder's rows show which one Enter acts on only while the keys are in the box.
    connect(m_findLine, &FileFindLine::boxFocusChanged, this, [this](bool focused) {
        m_entryView->setMarksCurrentRow(focused);
        // Enter needs a row to act on as soon as the keys are in the box. A current row that is
        // already there is kept.
        if (focused && !m_entryView->currentIndex().isValid())
            m_entryView->moveCurrentRow(0);
    });
    auto* goToFile = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_P), this);
    // Works wherever the focus is in the window, not just inside this panel.
    goToFile->setContext(Qt::WindowShortcut);
    connect(goToFile, &QShortcut::activated, this, &FileListPanel::openGoToFile);
    auto* refresh = new QShortcut(QKeySequence(Qt::Key_F5), this);
    refresh->setContext(Qt::WindowShortcut);
    connect(refresh, &QShortcut::activated, this, [this] {
        // Window-wide shortcuts also fire under a dialog, so the layers are checked here;
        // openGoToFile makes the same check itself.
        if (!coveredByLayer(this))
            refreshListing(true);
    });
}

// Runs on each change of the state, whatever changed, so its parts should stay cheap when there is
// nothing new. The models help by returning early on equal input.
void FileListPanel::redraw()
{
    m_manualRadio->setChecked(m_state.directoryMode == DirectoryMode::manual);
    m_automaticRadio->setChecked(m_state.directoryMode == DirectoryMode::automatic);
    redrawPathLine();
    m_findLine->setVisible(m_state.initialDirectoryPath.has_value());
    m_findLine->redraw(m_state.fileFilterText, m_state.isFileSearchVisible);
    redrawIndexLimitNote();
    // Counts all ticked paths, including any that redrawSelectedSection leaves out of its lines.
    const qsizetype ticked = m_state.selectedFilePaths.size();
    m_deselectAllButton->setVisible(ticked > 0);
    m_deselectAllButton->setText(u"取消全选 ("_qs + QString::number(ticked) + u')');
    redrawEntryBox();
    redrawSelectedSection();
}

void FileListPanel::redrawPathLine()
{
    const std::optional<QString>& current = m_state.currentDirectoryPath;
    m_pathLine->setVisible(current.has_value());
    m_pathDivider->setVisible(current.has_value());
    // Everything below reads *current, which needs a folder to be there.
    if (!current)
        return;
    const std::optional<QString>& root = m_state.initialDirectoryPath;
    const bool backEnabled = canGoBack(root, current);
    m_backButton->setEnabled(backEnabled);
    m_backButton->setToolTip(backEnabled ? u"返回上一级"_qs : u"已在顶层"_qs);
    m_pathLabel->setText(pathLabelText(root, *current));
    m_pathLabel->setToolTip(*current);
    // The cast relies on buildPathLine having stored a PathLabel here. At the root itself the
    // label is plain text, as a click would lead nowhere.
    static_cast<PathLabel*>(m_pathLabel)->setClickable(root.has_value() && *current != *root);
}

void FileListPanel::redrawEntryBox()
{
    const bool searching = m_state.isFileSearchVisible;
    // Trimmed just as EntryListModel::setFilter trims, so a box holding only blanks does not count
    // as filtering.
    const bool filtering = !searching && !m_state.fileFilterText.trimmed().isEmpty();
    // Checked first so that the work of holding the top row in place is done only when the entries
    // really differ.
    if (!m_entryModel->holdsEntries(m_state.directoryEntries))
        m_entryView->keepTopRowAcross([this] { m_entryModel->setEntries(m_state.directoryEntries); });
    // During a search the box holds the query, which must not thin out the folder's rows behind
    // it.
    m_entryModel->setFilter(searching ? QString() : m_state.fileFilterText);
    m_entryModel->setSelection(m_state.selectedFilePaths);
    // The root goes in before the entries, so that new result rows are labelled against the right
    // root from the start. The selection follows last, as it looks up rows by path.
    m_resultsModel->setLabelRoot(m_state.initialDirectoryPath);
    m_resultsModel->setEntries(m_state.fileSearchResults);
    m_resultsModel->setSelection(m_state.selectedFilePaths);
    // The first case that fits wins, and loading beats everything else. With 12 entries and a
    // filter none of them matches, rowCount() is 0 and the last branch shows a text instead of an
    // empty list.
    if (m_state.isLoading) {
        m_entryBox->setCurrentWidget(m_busyIndicator->parentWidget());
    } else if (searching && !m_state.fileSearchResults.isEmpty()) {
        if (!m_resultsView->currentIndex().isValid())
            m_resultsView->moveCurrentRow(0);
        m_entryBox->setCurrentWidget(m_resultsView);
    } else if (!searching && !m_state.directoryEntries.isEmpty() && (!filtering || m_entryModel->rowCount() > 0)) {
        // A reset of the model loses the current row. While the box has the keys, one is picked
        // again so that Enter keeps working.
        if (m_entryView->marksCurrentRow() && !m_entryView->currentIndex().isValid())
            m_entryView->moveCurrentRow(0);
        m_entryBox->setCurrentWidget(m_entryView);
    } else {
        m_emptyLabel->setText(emptyText());
        m_entryBox->setCurrentWidget(m_emptyLabel);
    }
}

QString FileListPanel::emptyText() const
{
    // The order of the questions matters: without a root neither search nor filter means anything,
    // so that comes first.
    if (!m_state.initialDirectoryPath)
        return u"请先选择工作目录"_qs;
    if (m_state.isFileSearchVisible) {
        // An index that exists can still be searched while another is being made, so the waiting
        // text appears only when there is none at all.
        if (!m_state.fileIndex && m_state.isIndexingFiles)
            return u"正在建立文件索引…"_qs;
        if (m_state.fileFilterText.trimmed().isEmpty())
            return u"输入文件名或路径中的字符，在整个项目中查找文件"_qs;
        return u"没有匹配的文件"_qs;
    }
    // redrawEntryBox comes here with entries present only if the filter has hidden them all, so
    // the text can name the filter as the cause.
    if (!m_state.directoryEntries.isEmpty())
        return u"没有名称中含有“%1”的条目"_qs.arg(m_state.fileFilterText.trimmed());
    return u"目录为空或无法访问\n(已排除隐藏文件/目录和 .qzr_prompts)"_qs;
}

void FileListPanel::redrawSelectedSection()
{
    const QStringList& ticked = m_state.selectedFilePaths.toList();
    m_selectedSection->setVisible(!ticked.isEmpty());
    // A ticked path that has become a folder gets no line. What each path is comes from the
    // budget's reads of it, which every listing and refresh brings up to date, never from the
    // disk while drawing: a redraw of thousands of lines costs no file-system call. A path not
    // examined yet is drawn as a file.
    QStringList lines;
    lines.reserve(ticked.size());
    const FileBudgetCache& known = m_state.fileBudgets;
    for (const QString& path : ticked) {
        const auto found = known.constFind(path);
        if (found == known.cend() || !found->stamp.isFolder)
            lines.append(path);
    }
    // Rows of this model number the lines, not the ticked paths, as some of those may have been
    // left out. removeSelected therefore asks the model for the path.
    m_selectedModel->setPaths(lines, m_state.initialDirectoryPath);
    // Passes the address of the state's cache, not a copy of it. The send mode goes along as a yes
    // or no for the compressed and anonymized one.
    m_selectedModel->setBudgets(&m_state.fileBudgets, m_state.sendMode == SendMode::compressedAndAnonymized);
}

void FileListPanel::chooseManualMode()
{
    m_state.chooseDirectoryMode(DirectoryMode::manual);
    // The radio is not exclusive, so a click on the filled one would empty it; the state
    // says what it shows.
    m_manualRadio->setChecked(m_state.directoryMode == DirectoryMode::manual);
}

void FileListPanel::rowClicked(const EntryListModel& model, int row, bool longPress)
{
    // Copied on purpose: entryAt returns a reference into the model's rows, and loading a folder
    // can replace those rows while the path is still in use.
    const DirectoryEntry entry = model.entryAt(row);
    if (entry.isFolder) {
        // A long press on a folder does nothing; on a file it toggles the tick like a short one.
        if (!longPress)
            m_state._loadDirectoryContents(entry.path);
        return;
    }
    // The row toggles what it showed; the check box passes its new value, which is the same
    // flip of what it showed.
    const bool drawnTicked = model.index(row).data(EntryListModel::IsTickedRole).toBool();
    setTicked(entry.path, !drawnTicked);
}

void FileListPanel::openGoToFile()
{
    // Without a root there is nothing to search, and a dialog over the window keeps the shortcut
    // to itself.
    if (!m_state.initialDirectoryPath || coveredByLayer(this))
        return;
    // Opened before the box takes the focus, so that the text selected is the one the search
    // starts with.
    m_state.openFileSearch();
    m_findLine->focusBox();
}

void FileListPanel::refreshListing(bool userAsked)
{
    // The window can become active before any folder has been opened; there is nothing to read
    // again then.
    if (m_state.currentDirectoryPath)
        m_state.refreshListing(userAsked);
}

bool FileListPanel::event(QEvent* event)
{
    // The window passes this one on to its children, unlike the activation change.
    if (event->type() == QEvent::WindowActivate)
        refreshListing(false);
    return QWidget::event(event);
}

// The list that the keys of the filter box move through: the one on show.
EntryListView* FileListPanel::keyboardList() const
{
    QWidget* shown = m_entryBox->currentWidget();
    // The cast holds because both pages compared here are EntryListViews. The busy page and the
    // text page give null.
    if (shown == m_resultsView || shown == m_entryView)
        return static_cast<EntryListView*>(shown);
    return nullptr;
}

void FileListPanel::activateCurrentRow()
{
    EntryListView* list = keyboardList();
    if (!list)
        return;
    // With no current row yet, Enter asks the list to pick one. A negative answer means there is
    // no row, and Enter is ignored.
    const int row = list->currentIndex().isValid() ? list->currentIndex().row() : list->moveCurrentRow(0);
    // The model must be the one behind the list on show. Passing false for the long press lets
    // Enter open a folder.
    if (row >= 0)
        rowClicked(list == m_resultsView ? *m_resultsModel : *m_entryModel, row, false);
}

void FileListPanel::showDropMark(bool shown)
{
    // Measured afresh on each showing, since the box moves and resizes with the window. Both
    // widgets are children of the panel, so the geometry carries over unchanged.
    m_dropMark->setGeometry(m_entryBox->geometry());
    m_dropMark->setVisible(shown);
    if (shown)
        m_dropMark->raise();
}

void FileListPanel::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag that is not accepted here brings no move or drop events, so one without local files
    // shows no mark.
    if (droppedPaths(event->mimeData()).isEmpty())
        return;
    event->acceptProposedAction();
    showDropMark(true);
}

void FileListPanel::dragMoveEvent(QDragMoveEvent* event)
{
    event->acceptProposedAction();
}

void FileListPanel::dragLeaveEvent(QDragLeaveEvent*)
{
    showDropMark(false);
}

void FileListPanel::dropEvent(QDropEvent* event)
{
    // A drop is not followed by a leave event, so the mark has to be taken down here, before the
    // early return.
    showDropMark(false);
    const QStringList paths = droppedPaths(event->mimeData());
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    m_state.openDroppedPaths(paths);
}

void FileListPanel::setTicked(const QString& path, bool ticked)
{
    // Changes the state only; the tick appears once redraw passes the new selection to the models.
    m_state.setFileSelected(path, ticked);
}

void FileListPanel::clearSelection()
{
    m_state.clearSelection();
}

void FileListPanel::removeSelected(int row)
{
    // The path is fetched before the state changes, because unticking it rebuilds the lines and
    // the row number then points elsewhere.
    const QString path = m_selectedModel->pathAt(row);
    m_state.setFileSelected(path, false);
}

} // namespace tavrin
