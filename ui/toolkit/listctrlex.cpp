/*
 * Adds row colours, check states, custom row drawing and in-cell progress bars to a report list.
 * Colours and ticks are kept by row index in the list object; once owner drawing is on, a delegate
 * on the Qt tree reads them back at each paint. The alarm list turns each row's record into a
 * colour and stores it through the same row colour call, using one colour table shared by its
 * instances. The progress list owns its bars, renumbers them when a row is deleted and places them
 * over their cells at each paint. Owner drawing and progress bars need the list window to exist
 * first.
 */
#include "ui/toolkit/listctrlex.h"

#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include "platform/ui/gdi.h"
#include "ui/toolkit/skinpalette.h"

namespace {

// The rows of an owner-drawn CListCtrlEx, cell by cell.
class RowPainter : public QStyledItemDelegate {
public:
    RowPainter(CListCtrlEx* list, QObject* parent) : QStyledItemDelegate(parent), list_(list) {}
    // The order of drawing matters: the background fill comes first, the horizontal grid lines go
    // over it, then the check box and text, and the right-hand grid line last so that long text
    // cannot cover it.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect r = option.rect;
        const int row = index.row(), column = index.column();
        // The view uses one painter for many cells, so the pen and font set here are put back by
        // restore() at the end.
        p->save();
        bool selected = option.state & QStyle::State_Selected;
        // A selected row keeps its own text colour (an alarm's red), so its field is one that
        // colour reads on.
        p->fillRect(r, selected ? qel::toolkit::ReadableHighlight(option.palette.highlight().color(),
                                                                  qel::ui::ToQColor(list_->RowColor(row)))
                                : qel::ui::ToQColor(list_->m_rowBkColor));
        QColor grid = qel::ui::ToQColor(list_->m_gridColor);
        p->setPen(grid);
        p->drawLine(r.left(), r.top(), r.right(), r.top());
        p->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        QFont font(QStringLiteral("MS Shell Dlg"));
        font.setPixelSize(14);
        p->setFont(font);
        p->setPen(qel::ui::ToQColor(list_->RowColor(row)));
        const QString text = index.data().toString();
        if (column == 0 && (list_->GetExtendedStyle() & LVS_EX_CHECKBOXES)) {
            // The box leaves 2 pixels above and below. In a 20-pixel row at x = 0 its side is 16
            // and it covers x = 8 to 23.
            int side = r.height() - 4;
            QRect box(r.left() + 8, r.top() + 2, side, side);
            p->fillRect(box, Qt::white);
            p->setPen(qel::ui::ToQColor(0x996633));
            p->drawRect(box.adjusted(0, 0, -1, -1));
            if (list_->IsItemChecked(row)) {
                // Seven strokes 3 pixels long: four going left and down, three going left and up.
                p->setPen(qel::ui::ToQColor(0xA1714B));
                // The offsets are fixed and do not scale with the box. The strokes start at x = 9
                // and end at x = 3 from its left edge, with their tops at 3, 4, 5, 6, 5, 4, 3, so
                // the tick's lowest point is at x = 6.
                int x = box.left() + 9, y = box.top() + 3;
                for (int i = 0; i < 7; ++i) {
                    p->drawLine(x, y, x, y + 2);
                    --x;
                    y += i < 3 ? 1 : -1;
                }
            }
            p->setPen(qel::ui::ToQColor(list_->RowColor(row)));
            // The width makes the text end at the cell's right edge: with the box ending at 23 in
            // a 120-pixel cell it starts at 26 and is 119 - 23 - 2 = 94 wide, so its last pixel is
            // 119.
            p->drawText(QRect(box.right() + 3, r.top(), r.right() - box.right() - 2, r.height()),
                        Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
        } else {
            // Right-aligned cells are drawn centred, like centred ones; anything else goes to the
            // left with a 5-pixel margin.
            Qt::Alignment h = (index.data(Qt::TextAlignmentRole).toInt() & (Qt::AlignRight | Qt::AlignHCenter))
                                  ? Qt::AlignHCenter
                                  : Qt::AlignLeft;
            p->drawText(r.adjusted(5, 0, -1, 0), Qt::AlignVCenter | h | Qt::TextSingleLine, text);
        }
        p->setPen(grid);
        p->drawLine(r.right(), r.top(), r.right(), r.bottom());
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Rows tall enough for the 14-pixel font and the check box beside it.
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), 20);
    }

private:
    // Not owned. Colours and ticks are read from it at paint time, so the delegate keeps no copy
    // that could go stale.
    CListCtrlEx* list_;
};

struct ListColors {
    COLORREF occur = RGB(232, 93, 80);
    COLORREF normal = RGB(230, 234, 240);
    COLORREF levels[3] = {255, 255, 255};
};

// One table for the whole process, built on first use with the defaults above.
ListColors& Colors()
{
    static ListColors colors;
    return colors;
}

}  // namespace

// --- CListCtrlEx -----------------------------------------------------------------------------------

int CListCtrlEx::SetItemChecked(int row, bool checked)
{
    // The map is written with or without check boxes, because IsItemChecked reads it when the
    // style is off.
    checks_[row] = checked;
    if (GetExtendedStyle() & LVS_EX_CHECKBOXES)
        SetCheck(row, checked ? TRUE : FALSE);
    if (GetWidget())
        UpdateWindow();
    return 1;
}

bool CListCtrlEx::IsItemChecked(int row) const
{
    // A list with check boxes keeps the ticks in its rows (SetCheck writes there too).
    if (GetExtendedStyle() & LVS_EX_CHECKBOXES)
        return GetCheck(row) != FALSE;
    auto it = checks_.find(row);
    return it != checks_.end() && it->second;
}

void CListCtrlEx::SetRowColor(int row, COLORREF color)
{
    // The map serves RowPainter through RowColor(); the item's own text colour serves the list's
    // standard drawing.
    rowColors_[row] = color;
    SetItemTextColor(row, color);
}

COLORREF CListCtrlEx::RowColor(int row) const
{
    auto it = rowColors_.find(row);
    return it == rowColors_.end() ? m_textColor : it->second;
}

// Call it after the list is created: without a tree widget it does nothing. The view does not take
// ownership of a delegate, so the tree is made its parent and deletes it.
void CListCtrlEx::EnableOwnerDraw()
{
    if (auto* tree = qobject_cast<QTreeWidget*>(GetWidget()))
        tree->setItemDelegate(new RowPainter(this, tree));
}

void CListCtrlEx::OnLButtonDown(UINT flags, POINT point)
{
    int column = -1;
    int row = SubItemHitTest(point, &column);
    if (row >= 0 && column == 0 && (GetExtendedStyle() & LVS_EX_CHECKBOXES)) {
        // The list ticks the box itself, on the press: the view's own toggle on the release would
        // take the tick back, so the row leaves that to the list.
        if (auto* tree = qobject_cast<QTreeWidget*>(GetWidget())) {
            if (QTreeWidgetItem* item = tree->topLevelItem(row))
                item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        }
        SetItemChecked(row, !IsItemChecked(row));
    }
    // The base class gets each press, whether or not it changed a tick.
    CListCtrl::OnLButtonDown(flags, point);
}

// --- CMyList ---------------------------------------------------------------------------------------

void CMyList::SetOccurColor(COLORREF color)
{
    // Only the table changes here; rows already coloured keep their colour until the next
    // UpdateRowColors().
    Colors().occur = color;
}

void CMyList::SetNormalColor(COLORREF color)
{
    Colors().normal = color;
}

void CMyList::SetLevelColors(COLORREF level1, COLORREF level2, COLORREF level3)
{
    Colors().levels[0] = level1;
    Colors().levels[1] = level2;
    Colors().levels[2] = level3;
}

COLORREF CMyList::LevelColor(int level)
{
    // Grade 2 reads levels[1]; grades 0 and 4 are outside the table and give 0.
    return level >= 1 && level <= 3 ? Colors().levels[level - 1] : 0;
}

// Call this again after the records or the colour table change. Rows whose record cannot be read,
// or a list with no reader, keep the colour they had.
void CMyList::UpdateRowColors()
{
    const ListColors& c = Colors();
    for (int row = 0; row < GetItemCount(); ++row) {
        ListRecordState state;
        if (!reader_ || !reader_(GetItemData(row), &state))
            continue;
        // A record of another kind or level takes the list's own colour, not the previous row's.
        COLORREF color = m_textColor;
        // Handled is tested first, so a handled alarm of grade 3 loses its grade colour. For an
        // open alarm, grade 3 picks levels[2] and grade 7 picks levels[0].
        if (state.handled)
            color = m_textColor;
        else if (state.kind == 1 && state.alarm)
            color = c.levels[state.level == 2 || state.level == 3 ? state.level - 1 : 0];  // others as grade 1
        else if (state.kind == 1 && !state.alarm)
            color = c.occur;
        else if (state.kind == 2)
            color = c.normal;
        SetRowColor(row, color);
    }
    if (GetWidget())
        UpdateWindow();
}

// --- CProgressListCtrl -----------------------------------------------------------------------------

CProgressListCtrl::~CProgressListCtrl()
{
    entries_.clear();
}

// Adds up the widths of the columns before the cell. With columns of 120 and 150, column 1 runs
// from 120 to 270 past the row's left edge. A row without a rectangle gives an empty one, which
// OnPaint uses to hide the bar.
RECT CProgressListCtrl::CellRect(int row, int column) const
{
    RECT r{};
    if (!GetItemRect(row, &r))
        return RECT{};
    int left = r.left;
    for (int c = 0; c < column; ++c)
        left += GetColumnWidth(c);
    return RECT{left, r.top, left + GetColumnWidth(column), r.bottom};
}

int CProgressListCtrl::AddProgress(int row, int column)
{
    auto bar = std::make_unique<CProgressCtrl>();
    // The bars share the child id 1, so they are told apart by the row and column in their entry.
    // A second call for the same cell adds a second bar, and SetProgress then moves both.
    bar->Create(WS_CHILD | WS_VISIBLE | PBS_SMOOTH, CellRect(row, column), this, 1);
    entries_.push_back(Entry{row, column, std::move(bar)});
    return 1;
}

int CProgressListCtrl::SetProgress(int row, int column, int position)
{
    for (Entry& e : entries_)
        if (e.row == row && e.column == column)
            e.bar->SetPos(position);
    return 1;
}

// The pointers stay owned by the list and are good only until their row is deleted or the list is
// destroyed.
std::vector<CProgressCtrl*> CProgressListCtrl::ProgressAt(int row, int column) const
{
    std::vector<CProgressCtrl*> bars;
    for (const Entry& e : entries_)
        if (e.row == row && e.column == column)
            bars.push_back(e.bar.get());
    return bars;
}

BOOL CProgressListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_NOTIFY) {
        auto* nm = reinterpret_cast<NMITEMACTIVATE*>(lParam);
        if (nm->hdr.code == LVN_DELETEITEM) {
            int row = nm->iItem;
            std::vector<Entry> kept;
            // Deleting row 2 with bars on rows 1, 2 and 3 keeps the first, destroys the second and
            // renumbers the third to 2. Without this step later bars would be drawn one row too
            // low.
            for (Entry& e : entries_) {
                if (e.row == row) {
                    e.bar->DestroyWindow();
                    continue;
                }
                if (e.row > row)
                    --e.row;
                kept.push_back(std::move(e));
            }
            entries_ = std::move(kept);
        }
    }
    return CListCtrlEx::OnChildNotify(message, wParam, lParam, result);
}

// Bars are child windows and do not move with the cells, so each paint puts them back in place
// after scrolling, column resizing or a deletion.
void CProgressListCtrl::OnPaint()
{
    for (Entry& e : entries_) {
        if (e.row >= GetItemCount())
            continue;
        RECT cell = CellRect(e.row, e.column);
        e.bar->MoveWindow(cell, FALSE);
        e.bar->ShowWindow(cell.bottom > cell.top ? SW_SHOW : SW_HIDE);
    }
    CListCtrlEx::OnPaint();
}
