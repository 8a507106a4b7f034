// Test helpers of the toolkit that find texts their controls cut: the heads of a report list and
// the one-line labels of a window, each measured in its own font.
#pragma once

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/cwnd.h"

namespace qel::toolkit::testing {

// The heads of a report list that its columns cut, in the header's font.
inline std::vector<std::string> CutHeads(CListCtrl& list)
{
    std::vector<std::string> cut;
    auto* tree = qobject_cast<QTreeWidget*>(list.GetWidget());
    if (tree == nullptr)
        return {"no list"};
    for (int c = 0; c < tree->columnCount(); ++c) {
        const QString head = tree->headerItem()->text(c);
        if (tree->header()->fontMetrics().horizontalAdvance(head) > tree->header()->sectionSize(c))
            cut.push_back(head.toStdString());
    }
    return cut;
}

// The one-line labels of a window that their width cuts.
inline std::vector<std::string> CutLabels(CWnd& window)
{
    std::vector<std::string> cut;
    if (window.GetWidget() == nullptr)
        return {"no window"};
    for (QLabel* label : window.GetWidget()->findChildren<QLabel*>())
        if (label->isVisibleTo(window.GetWidget()) && !label->text().isEmpty() && !label->wordWrap() &&
            label->fontMetrics().horizontalAdvance(label->text()) > label->width())
            cut.push_back(label->text().toStdString());
    return cut;
}

}  // namespace qel::toolkit::testing
