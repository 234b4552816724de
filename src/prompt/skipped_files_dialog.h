#pragma once

#include "app/in_window_dialog.h"
#include "prompt/inclusion_report.h"

#include <optional>

class QTableView;

namespace tavrin {

// "跳过的文件": the files whose text the last generation left out of the prompt, each with the
// reason and its size, as a list over the window. It only shows; closing it changes nothing.
class SkippedFilesDialog : public InWindowDialog
{
    Q_OBJECT
public:
    // Paths inside `root` are shown relative to it, as in the prompt.
    SkippedFilesDialog(const InclusionReport& report, const std::optional<QString>& root, QWidget* context);

    QTableView* list() const { return m_list; }

private:
    QTableView* m_list;
};

// Opens the list over the window of `context` and returns at once.
void _showSkippedFilesDialog(const InclusionReport& report, const std::optional<QString>& root, QWidget* context);

} // namespace tavrin
