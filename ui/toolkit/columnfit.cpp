#include "ui/toolkit/columnfit.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTreeWidget>
#include <algorithm>
#include <vector>

#include "platform/ui/controls.h"

namespace qel::toolkit {

int ColumnWidthForHead(CListCtrl& list, const std::string& head, int width)
{
    auto* tree = qobject_cast<QTreeWidget*>(list.GetWidget());
    if (tree == nullptr)
        return width;
    // The header's own margins on both sides of the text.
    constexpr int kMargins = 12;
    const int text = tree->header()->fontMetrics().horizontalAdvance(QString::fromStdString(head));
    return std::max(width, text + kMargins);
}

void FitColumnsToList(CListCtrl& list)
{
    auto* tree = qobject_cast<QTreeWidget*>(list.GetWidget());
    if (tree == nullptr)
        return;
    const int available = tree->maximumViewportSize().width();
    const int columns = tree->columnCount();
    // The least a column keeps: its head and the header's own margins as the style draws them.
    QHeaderView* header = tree->header();
    const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    std::vector<int> widths(static_cast<size_t>(columns)), room(static_cast<size_t>(columns));
    int total = 0, totalRoom = 0;
    for (int c = 0; c < columns; ++c) {
        const int width = list.GetColumnWidth(c);
        const int head = header->fontMetrics().horizontalAdvance(tree->headerItem()->text(c)) + margins;
        const int least = width > 0 ? std::min(width, head) : 0;
        widths[static_cast<size_t>(c)] = width;
        room[static_cast<size_t>(c)] = width - least;
        total += width;
        totalRoom += width - least;
    }
    const int excess = std::min(total - available, totalRoom);
    if (excess <= 0)
        return;
    int taken = 0;
    for (int c = 0; c < columns && taken < excess; ++c) {
        const size_t i = static_cast<size_t>(c);
        if (room[i] <= 0)
            continue;
        // Rounded up, so the columns give up all the excess by the last one with room.
        const int cut = std::min({room[i], excess - taken, (excess * room[i] + totalRoom - 1) / totalRoom});
        list.SetColumnWidth(c, widths[i] - cut);
        taken += cut;
    }
}

int ColumnWidthForText(CListCtrl& list, const std::string& text, int width)
{
    auto* tree = qobject_cast<QTreeWidget*>(list.GetWidget());
    if (tree == nullptr)
        return width;
    // The cell's own margins on both sides of the text.
    constexpr int kMargins = 12;
    return std::max(width, tree->fontMetrics().horizontalAdvance(QString::fromStdString(text)) + kMargins);
}

}  // namespace qel::toolkit
