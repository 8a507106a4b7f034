#include "ui/toolkit/columnfit.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QTreeWidget>
#include <algorithm>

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
