// Test helpers of the toolkit that find texts their controls cut: the heads of a report list and
// the labels of a window, each measured in its own font.
#pragma once

#include <QHeaderView>
#include <QLabel>
#include <QRect>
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

// The heads of a report list whose columns reach past the list's visible width (seen only when
// the list is scrolled sideways); columns of width 0 are hidden and left out.
inline std::vector<std::string> HeadsPastTheEdge(CListCtrl& list)
{
    std::vector<std::string> past;
    auto* tree = qobject_cast<QTreeWidget*>(list.GetWidget());
    if (tree == nullptr)
        return {"no list"};
    QHeaderView* header = tree->header();
    for (int c = 0; c < tree->columnCount(); ++c) {
        if (header->sectionSize(c) > 0 &&
            header->sectionPosition(c) + header->sectionSize(c) > tree->viewport()->width())
            past.push_back(tree->headerItem()->text(c).toStdString());
    }
    return past;
}

// The cells of a report list that their columns cut, in the list's font, with a few pixels of the
// cell's own margins.
inline std::vector<std::string> CutCells(CListCtrl& list)
{
    constexpr int kCellMargins = 8;
    std::vector<std::string> cut;
    auto* tree = qobject_cast<QTreeWidget*>(list.GetWidget());
    if (tree == nullptr)
        return {"no list"};
    for (int r = 0; r < tree->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* item = tree->topLevelItem(r);
        for (int c = 0; c < tree->columnCount(); ++c) {
            const QString text = item->text(c);
            if (tree->fontMetrics().horizontalAdvance(text) + kCellMargins > tree->header()->sectionSize(c))
                cut.push_back(text.toStdString());
        }
    }
    return cut;
}

// The labels of a window that their size cuts: a one-line label wider than its text allows, or a
// wrapping one where a word does not fit or more lines wrap than its height shows.
inline std::vector<std::string> CutLabels(CWnd& window)
{
    std::vector<std::string> cut;
    if (window.GetWidget() == nullptr)
        return {"no window"};
    for (QLabel* label : window.GetWidget()->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(window.GetWidget()) || label->text().isEmpty())
            continue;
        const QRect room(0, 0, label->width(), 1 << 20);
        const QRect needed =
            label->fontMetrics().boundingRect(room, label->wordWrap() ? Qt::TextWordWrap : 0, label->text());
        if (needed.width() > label->width() || needed.height() > label->height())
            cut.push_back(label->text().toStdString());
    }
    return cut;
}

// A control whose text its width cuts, measured in its own font, or that reaches past its
// parent's right edge; empty when it shows its text in full.
inline std::string CutText(CWnd& control)
{
    QWidget* widget = control.GetWidget();
    if (widget == nullptr)
        return "no control";
    const QString text = QString::fromStdString(control.GetWindowText());
    const bool narrow = widget->fontMetrics().horizontalAdvance(text) > widget->width();
    const bool outside =
        widget->parentWidget() != nullptr && widget->geometry().right() >= widget->parentWidget()->width();
    return narrow || outside ? text.toStdString() : std::string();
}

}  // namespace qel::toolkit::testing
