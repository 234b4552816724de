/*
 * Builds two simple panels over a shared MyHomePageState, which they hold by reference and which
 * must therefore outlive them. Button clicks and activated rows go into the state as calls; the
 * labels, list and back button follow when redraw() copies the state back to the screen. The
 * prompt text takes another path: the editor works directly on the state's own document, so
 * redraw() only sets the file name and whether editing is allowed.
 */
#include "app/placeholder_panels.h"

#include "common/paths.h"
#include "workspace/handles.h"
#include "workspace/my_home_page_state.h"

#include <QEvent>
#include <QLabel>
#include <QListView>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringListModel>
#include <QVBoxLayout>

namespace tavrin {

FileListPlaceholder::FileListPlaceholder(MyHomePageState& state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_pathLabel(new QLabel(this))
    , m_entryList(new QListView(this))
    , m_entryModel(new QStringListModel(this))
    , m_backButton(new QPushButton(u"返回上级"_qs, this))
{
    auto* layout = new QVBoxLayout(this);
    auto* chooseButton = new QPushButton(u"选择目录"_qs, this);
    chooseButton->setObjectName(u"chooseDirectoryButton"_qs);
    m_backButton->setObjectName(u"backButton"_qs);
    m_pathLabel->setObjectName(u"currentPathLabel"_qs);
    m_pathLabel->setWordWrap(true);
    m_entryList->setObjectName(u"entryListView"_qs);
    m_entryList->setModel(m_entryModel);
    m_entryList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_entryList->setUniformItemSizes(true);
    layout->addWidget(chooseButton);
    layout->addWidget(m_pathLabel);
    layout->addWidget(m_backButton);
    layout->addWidget(m_entryList, 1);

    connect(chooseButton, &QPushButton::clicked, this, [this] { m_state._pickDirectory(); });
    connect(m_backButton, &QPushButton::clicked, this, [this] { m_state._navigateBack(); });
    // Rows and directoryEntries share one order, since redraw() builds one name per entry. The
    // state may have changed since the last redraw(), so a row beyond its end is ignored rather
    // than read.
    connect(m_entryList, &QListView::activated, this, [this](const QModelIndex& index) {
        if (index.row() < m_state.directoryEntries.size()) {
            const DirectoryEntry& entry = m_state.directoryEntries[index.row()];
            if (entry.isFolder)
                m_state._loadDirectoryContents(entry.path);
        }
    });
    connect(m_state.fileListScrollController, &ScrollHandle::jumpToTopRequested, m_entryList, &QListView::scrollToTop);
}

void FileListPlaceholder::redraw()
{
    m_pathLabel->setText(m_state.isLoading ? u"加载中..."_qs : m_state.currentDirectoryPath.value_or(QString()));
    // Going up stops at the root: with an initial path of /a, the button is enabled in /a/b and
    // disabled in /a, and also while no directory is set.
    m_backButton->setEnabled(m_state.currentDirectoryPath
                             && m_state.currentDirectoryPath != m_state.initialDirectoryPath);
    QStringList names;
    names.reserve(m_state.directoryEntries.size());
    const PathRules& rules = PathRules::host();
    for (const DirectoryEntry& entry : m_state.directoryEntries)
        names.append(entry.isFolder ? rules.baseName(entry.path) + rules.separator() : rules.baseName(entry.path));
    // setStringList resets the model, which would drop the selection in the view, so an unchanged
    // list is left as it is.
    if (names != m_entryModel->stringList())
        m_entryModel->setStringList(names);
}

PromptViewerPlaceholder::PromptViewerPlaceholder(MyHomePageState& state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_fileLabel(new QLabel(this))
    , m_viewer(new QPlainTextEdit(this))
{
    auto* layout = new QVBoxLayout(this);
    m_fileLabel->setObjectName(u"selectedPromptLabel"_qs);
    m_viewer->setObjectName(u"promptDisplayTextEdit"_qs);
    QTextDocument* document = m_state.promptDisplayController;
    // QPlainTextEdit accepts only a document with a QPlainTextDocumentLayout, so this must come
    // before setDocument. A layout already of that type is kept.
    if (!qobject_cast<QPlainTextDocumentLayout*>(document->documentLayout()))
        document->setDocumentLayout(new QPlainTextDocumentLayout(document));
    m_viewer->setDocument(document);
    m_viewer->installEventFilter(this);
    layout->addWidget(m_fileLabel);
    layout->addWidget(m_viewer, 1);
    connect(m_state.promptDisplayFocusNode, &FocusHandle::unfocusRequested, m_viewer,
            [this] { m_viewer->clearFocus(); });
}

bool PromptViewerPlaceholder::eventFilter(QObject* watched, QEvent* event)
{
    // The focus handle learns of the change first; the event then goes on to the editor, since the
    // base call does not consume it.
    if (watched == m_viewer) {
        if (event->type() == QEvent::FocusIn)
            m_state.promptDisplayFocusNode->setHasFocus(true);
        else if (event->type() == QEvent::FocusOut)
            m_state.promptDisplayFocusNode->setHasFocus(false);
    }
    return QWidget::eventFilter(watched, event);
}

void PromptViewerPlaceholder::redraw()
{
    m_fileLabel->setText(m_state.selectedPromptFile ? PathRules::host().baseName(*m_state.selectedPromptFile)
                                                    : QString());
    m_viewer->setReadOnly(m_state.isGenerating);
}

} // namespace tavrin
