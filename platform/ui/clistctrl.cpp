/*
 * Puts the calls of a report list onto a QTreeWidget used flat: the rows are its top-level items
 * and a sub-item is a column of one. Texts, check marks, colours and the program's data are kept
 * in the items, so the calls look the row up by index and fail softly when it or the widget is
 * missing. Qt's signals come back through Notify as messages to the parent, except a column
 * resize, which the list sends to itself. Calls that move the current item or size a column raise
 * quiet_ meanwhile, so the program's own changes are not reported as the operator's.
 */
#include "platform/ui/clistctrl.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionViewItem>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTreeWidget>
#include <functional>

#include "platform/ui/cdc.h"
#include "platform/ui/controlsupport.h"
#include "platform/ui/gdi.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/qthost.h"
#include "platform/ui/textfit.h"

using qel::ui::CreateControl;
using qel::ui::QelHost;
using qel::ui::Tree;
using qel::ui::ViewportInput;

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateControl(this, "SysListView32", "", style, rect, parent, id);
}

namespace {

// A report list's cells: a text that would be cut is drawn narrower first (the system's faces are
// narrower than the ones that stand in for them here), and cut only when even that is too wide.
class FittingCells : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The room is the cell less the margins Qt leaves beside the text, and less the icon with its
    // gap. A cell 100 wide with a focus margin of 2 leaves 100 - 2 * 3 = 94, and 74 with an icon
    // 16 wide.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QStyle* style = option->widget != nullptr ? option->widget->style() : QApplication::style();
        int room = option->rect.width() - 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, option) + 1);
        if (option->features & QStyleOptionViewItem::HasDecoration)
            room -= option->decorationSize.width() + 4;
        option->font = qel::ui::FitFont(option->font, option->text, room);
        // The metrics must follow the font, since they are a separate copy in the option and would
        // still measure the old one.
        option->fontMetrics = QFontMetrics(option->font);
    }
};

}  // namespace

QWidget* CListCtrl::CreateWidget(QWidget* parent, DWORD style)
{
    auto* tree = new QelHost<QTreeWidget>(this, parent);
    // The view does not own its delegate; as a child of the tree it is deleted with it.
    tree->setItemDelegate(new FittingCells(tree));
    tree->setRootIsDecorated(false);
    // A new QTreeWidget has one column already; InsertColumn counts from 0, so it has to go.
    tree->setColumnCount(0);
    tree->setUniformRowHeights(true);
    tree->setSelectionMode((style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                   : QAbstractItemView::ExtendedSelection);
    tree->header()->setVisible(!(style & LVS_NOCOLUMNHEADER));
    // A stretched last section would take the free width in place of the width set for it.
    tree->header()->setStretchLastSection(false);
    // Without this policy the tree does not emit customContextMenuRequested, from which NM_RCLICK
    // is made.
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    return tree;
}

// Sends the parent a notification about a row. A null item, as when a click hits no row or the
// current item is cleared, goes out with iItem -1.
void CListCtrl::Notify(UINT code, QTreeWidgetItem* item, int column)
{
    // Signals still come while the widget is torn down: nothing to tell then.
    QTreeWidget* tree = Tree(this);
    if (tree == nullptr)
        return;
    NMITEMACTIVATE nm;
    nm.hdr.code = code;
    nm.iItem = item ? tree->indexOfTopLevelItem(item) : -1;
    nm.iSubItem = column;
    NotifyParent(&nm.hdr);
}

void CListCtrl::OnWidgetAttached()
{
    QTreeWidget* tree = Tree(this);
    new ViewportInput(this, tree);
    // A list made from a template and then subclassed (DDX_Control) is attached twice: the first
    // object's connections stay with the widget, so each one acts only while its object still
    // holds the widget.
    auto holds = [this, tree] { return Tree(this) == tree; };
    QObject::connect(tree, &QTreeWidget::itemClicked, tree, [this, holds](QTreeWidgetItem* item, int column) {
        if (holds())
            Notify(NM_CLICK, item, column);
    });
    QObject::connect(tree, &QTreeWidget::itemDoubleClicked, tree, [this, holds](QTreeWidgetItem* item, int column) {
        if (holds())
            Notify(NM_DBLCLK, item, column);
    });
    QObject::connect(tree, &QTreeWidget::customContextMenuRequested, tree, [this, holds](const QPoint& p) {
        if (!holds())
            return;
        QTreeWidget* t = Tree(this);
        QPoint vp = t->viewport()->mapFrom(t, p);
        Notify(NM_RCLICK, t->itemAt(vp), t->columnAt(vp.x()));
    });
    // This follows the current item, not the selection: a row selected without becoming current
    // sends nothing.
    QObject::connect(tree, &QTreeWidget::currentItemChanged, tree, [this, holds](QTreeWidgetItem* item) {
        if (holds() && !quiet_)
            Notify(LVN_ITEMCHANGED, item, 0);
    });
    // A column resized by the operator: HDN_ENDTRACK to the list itself, as its header sends it.
    // Also sent while the widget goes (sections shrink as it is torn down): nothing to tell then.
    QObject::connect(tree->header(), &QHeaderView::sectionResized, tree, [this, holds](int column, int, int width) {
        if (!holds() || quiet_ || !Tree(this)->header()->isVisible())
            return;
        // The structure is on the stack, so it must be sent and not posted: it is gone once the
        // handler returns.
        NMHEADER nm;
        nm.hdr.hwndFrom = m_hWnd;
        nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
        nm.hdr.code = HDN_ENDTRACK;
        nm.iItem = column;
        nm.cxy = width;
        SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
    });
}

// Returns the style it replaces. The stored style also decides whether InsertItem gives later rows
// a check box.
DWORD CListCtrl::SetExtendedStyle(DWORD exStyle)
{
    DWORD old = listExStyle_;
    listExStyle_ = exStyle;
    QTreeWidget* tree = Tree(this);
    if (tree != nullptr) {
        tree->setSelectionBehavior(QAbstractItemView::SelectRows);
        // Only rows without a check state get one, so setting the style again does not clear the
        // marks already made.
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (exStyle & LVS_EX_CHECKBOXES)
                if (!tree->topLevelItem(i)->data(0, Qt::CheckStateRole).isValid())
                    tree->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    }
    return old;
}

// A position outside 0..count appends. The tree can only grow at its end, so the headings are read
// first and then written back with the new one among them: A, C with B at 1 becomes three columns
// labelled A, B, C.
int CListCtrl::InsertColumn(int column, const std::string& heading, int format, int width)
{
    QTreeWidget* tree = Tree(this);
    if (tree == nullptr)
        return -1;
    int count = tree->columnCount();
    if (column < 0 || column > count)
        column = count;
    QTreeWidgetItem* header = tree->headerItem();
    QStringList labels;
    for (int i = 0; i < count; ++i)
        labels << header->text(i);
    labels.insert(column, QString::fromStdString(heading));
    tree->setColumnCount(count + 1);
    tree->setHeaderLabels(labels);
    header->setTextAlignment(column, format == LVCFMT_RIGHT    ? Qt::AlignRight
                                     : format == LVCFMT_CENTER ? Qt::AlignHCenter
                                                               : Qt::AlignLeft);
    // A negative width, the default, leaves the column at the width Qt gives it.
    if (width >= 0) {
        quiet_ = true;
        tree->setColumnWidth(column, width);
        quiet_ = false;
    }
    return column;
}

int CListCtrl::GetColumnCount() const
{
    QTreeWidget* tree = Tree(this);
    return tree ? tree->columnCount() : 0;
}

// quiet_ keeps this resize from going out as HDN_ENDTRACK, which stands for one made by the
// operator.
BOOL CListCtrl::SetColumnWidth(int column, int width)
{
    QTreeWidget* tree = Tree(this);
    if (tree == nullptr || column < 0 || column >= tree->columnCount())
        return FALSE;
    quiet_ = true;
    tree->setColumnWidth(column, width);
    quiet_ = false;
    return TRUE;
}

int CListCtrl::GetColumnWidth(int column) const
{
    QTreeWidget* tree = Tree(this);
    return tree && column >= 0 && column < tree->columnCount() ? tree->columnWidth(column) : 0;
}

// Returns the index the row really got: with 3 rows, both -1 and 7 append and return 3.
int CListCtrl::InsertItem(int index, const std::string& text)
{
    QTreeWidget* tree = Tree(this);
    if (tree == nullptr)
        return -1;
    int count = tree->topLevelItemCount();
    if (index < 0 || index > count)
        index = count;
    auto* item = new QTreeWidgetItem;
    item->setText(0, QString::fromStdString(text));
    if (listExStyle_ & LVS_EX_CHECKBOXES)
        item->setCheckState(0, Qt::Unchecked);
    quiet_ = true;
    tree->insertTopLevelItem(index, item);
    quiet_ = false;
    return index;
}

// topLevelItem gives null for an index out of range, negative ones included, so the calls on a row
// need no range check of their own. A sub-item past the last column is stored in the item but not
// shown.
BOOL CListCtrl::SetItemText(int index, int subItem, const std::string& text)
{
    QTreeWidget* tree = Tree(this);
    QTreeWidgetItem* item = tree ? tree->topLevelItem(index) : nullptr;
    if (item == nullptr || subItem < 0)
        return FALSE;
    item->setText(subItem, QString::fromStdString(text));
    return TRUE;
}

// A missing row and an empty cell both give an empty string.
std::string CListCtrl::GetItemText(int index, int subItem) const
{
    QTreeWidget* tree = Tree(this);
    QTreeWidgetItem* item = tree ? tree->topLevelItem(index) : nullptr;
    return item ? item->text(subItem).toStdString() : std::string();
}

BOOL CListCtrl::DeleteItem(int index)
{
    QTreeWidget* tree = Tree(this);
    if (tree == nullptr || index < 0 || index >= tree->topLevelItemCount())
        return FALSE;
    // Told before the row goes, while its index and data can still be read, so the parent can
    // release what the data refers to. The index is used again afterwards, so the handler must
    // leave the rows in place.
    Notify(LVN_DELETEITEM, tree->topLevelItem(index), 0);
    quiet_ = true;
    delete tree->takeTopLevelItem(index);
    quiet_ = false;
    return TRUE;
}

// Goes through DeleteItem so that the parent gets LVN_DELETEITEM for each row. Working from the
// end keeps the other indexes unchanged: 3 rows go as 2, 1, 0.
BOOL CListCtrl::DeleteAllItems()
{
    QTreeWidget* tree = Tree(this);
    if (tree == nullptr)
        return FALSE;
    while (tree->topLevelItemCount() > 0)
        DeleteItem(tree->topLevelItemCount() - 1);
    return TRUE;
}

int CListCtrl::GetItemCount() const
{
    QTreeWidget* tree = Tree(this);
    return tree ? tree->topLevelItemCount() : 0;
}

BOOL CListCtrl::SetItemData(int index, uintptr_t data)
{
    QTreeWidget* tree = Tree(this);
    QTreeWidgetItem* item = tree ? tree->topLevelItem(index) : nullptr;
    if (item == nullptr)
        return FALSE;
    item->setData(0, Qt::UserRole, QVariant::fromValue<qulonglong>(data));
    return TRUE;
}

// 0 stands both for a missing row and for data never set.
uintptr_t CListCtrl::GetItemData(int index) const
{
    QTreeWidget* tree = Tree(this);
    QTreeWidgetItem* item = tree ? tree->topLevelItem(index) : nullptr;
    return item ? static_cast<uintptr_t>(item->data(0, Qt::UserRole).toULongLong()) : 0;
}

// The row at start is not tested itself, so passing the last result back in walks the list: with
// rows 1 and 3 selected, -1 gives 1, 1 gives 3 and 3 gives -1.
int CListCtrl::GetNextItem(int start, UINT flags) const
{
    QTreeWidget* tree = Tree(this);
    if (tree == nullptr)
        return -1;
    for (int i = start + 1; i < tree->topLevelItemCount(); ++i)
        if (!(flags & LVNI_SELECTED) || tree->topLevelItem(i)->isSelected())
            return i;
    return -1;
}

// The mark is the tree's current item, which may be a row that is not selected.
int CListCtrl::GetSelectionMark() const
{
    QTreeWidget* tree = Tree(this);
    return tree && tree->currentItem() ? tree->indexOfTopLevelItem(tree->currentItem()) : -1;
}

int CListCtrl::SetSelectionMark(int index)
{
    const int old = GetSelectionMark();
    QTreeWidget* tree = Tree(this);
    if (tree == nullptr)
        return old;
    quiet_ = true;
    QTreeWidgetItem* item = index >= 0 ? tree->topLevelItem(index) : nullptr;
    // NoUpdate moves the current item and leaves the selection alone. An index past the end gives
    // a null item and so clears the mark, as -1 does.
    tree->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    quiet_ = false;
    return old;
}

// Selecting a row also makes it the current item, so GetSelectionMark then returns it; deselecting
// leaves the mark where it is. Neither sends LVN_ITEMCHANGED.
BOOL CListCtrl::SetItemSelected(int index, BOOL selected)
{
    QTreeWidget* tree = Tree(this);
    QTreeWidgetItem* item = tree ? tree->topLevelItem(index) : nullptr;
    if (item == nullptr)
        return FALSE;
    quiet_ = true;
    item->setSelected(selected != FALSE);
    if (selected)
        tree->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    quiet_ = false;
    return TRUE;
}

// Setting a state also gives the row a check box if it had none, whatever the extended style says.
BOOL CListCtrl::SetCheck(int index, BOOL check)
{
    QTreeWidget* tree = Tree(this);
    QTreeWidgetItem* item = tree ? tree->topLevelItem(index) : nullptr;
    if (item == nullptr)
        return FALSE;
    item->setCheckState(0, check ? Qt::Checked : Qt::Unchecked);
    return TRUE;
}

// A row that never had a check state reads as unchecked.
BOOL CListCtrl::GetCheck(int index) const
{
    QTreeWidget* tree = Tree(this);
    QTreeWidgetItem* item = tree ? tree->topLevelItem(index) : nullptr;
    return item && item->checkState(0) == Qt::Checked ? TRUE : FALSE;
}

int CListCtrl::SubItemHitTest(POINT point, int* subItem) const
{
    QTreeWidget* tree = Tree(this);
    if (tree == nullptr)
        return -1;
    // The point counts from the corner of the whole list, header included, while itemAt and
    // columnAt count from the viewport below it. With a header 20 high and no frame, y 25 becomes
    // 5, in the first row of an unscrolled list.
    QPoint vp = tree->viewport()->mapFrom(tree, QPoint(point.x, point.y));
    QTreeWidgetItem* item = tree->itemAt(vp);
    if (subItem != nullptr)
        *subItem = item ? tree->columnAt(vp.x()) : -1;
    return item ? tree->indexOfTopLevelItem(item) : -1;
}

// The reverse of the mapping in SubItemHitTest: the row's rectangle is in viewport coordinates and
// is moved by the viewport's offset, so under a header 20 high a row at 0 is returned at 20.
BOOL CListCtrl::GetItemRect(int index, RECT* rect) const
{
    QTreeWidget* tree = Tree(this);
    QTreeWidgetItem* item = tree ? tree->topLevelItem(index) : nullptr;
    if (item == nullptr || rect == nullptr)
        return FALSE;
    QRect r = tree->visualItemRect(item);
    r.translate(tree->viewport()->mapTo(tree, QPoint(0, 0)));
    *rect = qel::ui::FromQRect(r);
    return TRUE;
}

// scrollToItem moves the view only as far as needed, and not at all when the row is in full view.
BOOL CListCtrl::EnsureVisible(int index, BOOL)
{
    QTreeWidget* tree = Tree(this);
    QTreeWidgetItem* item = tree ? tree->topLevelItem(index) : nullptr;
    if (item == nullptr)
        return FALSE;
    tree->scrollToItem(item);
    return TRUE;
}

// The colour is set cell by cell for the columns there are now, so a column inserted later shows
// the row in the default colour until this is called again.
BOOL CListCtrl::SetItemTextColor(int index, COLORREF color)
{
    QTreeWidget* tree = Tree(this);
    QTreeWidgetItem* item = tree ? tree->topLevelItem(index) : nullptr;
    if (item == nullptr)
        return FALSE;
    for (int c = 0; c < tree->columnCount(); ++c)
        item->setForeground(c, qel::ui::ToQColor(color));
    return TRUE;
}
