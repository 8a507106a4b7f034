#include "ui/toolkit/columnfit.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>
#include <QTreeWidget>
#include <algorithm>
#include <vector>

#include "platform/ui/controls.h"

namespace qel::toolkit {

namespace {

// The cell margins on both sides of a text, as ColumnWidthForText counts them.
constexpr int kCellMargins = 12;

// Answers the tip requests of a report list's cells: the whole text of a cell shown cut.
class CutCellTips : public QObject {
public:
    static constexpr const char* kName = "cut-cell-tips";
    explicit CutCellTips(QTreeWidget* tree) : QObject(tree), tree_(tree) { setObjectName(QString::fromLatin1(kName)); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip || watched != tree_->viewport())
            return QObject::eventFilter(watched, event);
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = tree_->indexAt(help->pos());
        const QString text = index.isValid() ? index.data(Qt::DisplayRole).toString() : QString();
        // The part of the cell in sight: the list may be scrolled, or the cell reach past its edge.
        const QRect shown = tree_->visualRect(index) & tree_->viewport()->rect();
        if (text.isEmpty() || tree_->fontMetrics().horizontalAdvance(text) + kCellMargins <= shown.width()) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        QToolTip::showText(help->globalPos(), text, tree_->viewport(), shown);
        return true;
    }

private:
    QTreeWidget* tree_;
};

}  // namespace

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
    return std::max(width, tree->fontMetrics().horizontalAdvance(QString::fromStdString(text)) + kCellMargins);
}

void TipCutCells(CListCtrl& list)
{
    auto* tree = qobject_cast<QTreeWidget*>(list.GetWidget());
    if (tree == nullptr ||
        tree->findChild<QObject*>(QString::fromLatin1(CutCellTips::kName), Qt::FindDirectChildrenOnly) != nullptr)
        return;
    tree->viewport()->installEventFilter(new CutCellTips(tree));
}

}  // namespace qel::toolkit
