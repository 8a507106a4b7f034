/*
 * Runs a tree control on a QTreeWidget: handles stand for its items, and Qt's signals become TVN
 * and NM notifications to the parent, whose answers can refuse an expansion or a label edit.
 * TreeWidget handles the in-place edit and the column width, TreeItem stores an item's data
 * compactly, and CTreeCtrl is the interface callers use. Label edits travel from TreeWidget
 * through TreeCtrlAccess to CTreeCtrl::NotifyLabelEdit. While quiet_ is set, selection and
 * expansion changes are not announced. An image list should be set before items are inserted with
 * images.
 */
#include "platform/ui/ctreectrl.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionViewItem>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTreeWidget>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/cdc.h"
#include "platform/ui/controlsupport.h"
#include "platform/ui/gdi.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/qthost.h"
#include "platform/ui/textfit.h"

using qel::ui::CreateControl;
using qel::ui::Handle;
using qel::ui::Item;
using qel::ui::QelHost;
using qel::ui::Tree;
using qel::ui::ViewportInput;

// The tree's label edits reach their CTreeCtrl's notifications.
class TreeCtrlAccess {
public:
    // A window that is not a CTreeCtrl answers 0, which lets an edit begin but discards the edited
    // text at its end.
    static LRESULT NotifyLabelEdit(CWnd* wnd, UINT code, QTreeWidgetItem* item, const std::string* text)
    {
        auto* tree = dynamic_cast<CTreeCtrl*>(wnd);
        return tree != nullptr ? tree->NotifyLabelEdit(code, item, text) : 0;
    }
};

namespace {

// The tree widget with an in-place label edit: the owner may refuse an edit before its editor opens
// and decides whether the edited text is kept; the editor takes at most the owner's limit.
class TreeWidget : public QelHost<QTreeWidget> {
public:
    using QelHost<QTreeWidget>::QelHost;
    // ScrollSideways ties the model's signals to this object, and those ties last until the
    // QObject base is destroyed. Without the disconnect, the removal of the items by the base
    // class would call refit when the members it uses are already gone.
    ~TreeWidget() override
    {
        // The items go after this part of the tree: their removal no longer refits the column.
        if (sideways_)
            QObject::disconnect(model(), nullptr, this, nullptr);
    }

    // The item's check box in the tree's coordinates (empty when it has none).
    QRect CheckRect(QTreeWidgetItem* item)
    {
        // An item without a check state has no box. An empty rectangle contains no point, so
        // HitTest needs no test of its own for such items.
        if (item == nullptr || !item->data(0, Qt::CheckStateRole).isValid())
            return {};
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.rect = visualItemRect(item);
        // The style works out a place for the box from these fields; without the feature flag it
        // would lay the row out as if there were no box.
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        option.checkState = item->checkState(0);
        option.text = item->text(0);
        option.index = indexFromItem(item);
        QRect r = style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
        // visualItemRect, and so the style's answer, is in viewport coordinates, while HitTest
        // compares points in the tree's own.
        return r.translated(viewport()->mapTo(this, QPoint(0, 0)));
    }

    // Tells the view and the tree's listeners that the item's column shows other data.
    void ItemChanged(QTreeWidgetItem* item, const QList<int>& roles)
    {
        const QModelIndex index = indexFromItem(item);
        // An item that is not in the tree yet has no valid index, and nobody is told of its
        // changes.
        if (index.isValid())
            emit model()->dataChanged(index, index, roles);
    }

    // The item whose label is open in an editor, or null; CTreeCtrl takes this as the test for a
    // running edit.
    QTreeWidgetItem* Editing() const { return editing_; }
    void SetEditLimit(int chars)
    {
        // Remembered as well as applied: the owner usually sets the limit while it handles
        // TVN_BEGINLABELEDIT, when no editor exists yet, and edit() applies it after opening. Zero
        // or less means no limit of the owner's, which restores QLineEdit's default of 32767.
        limit_ = chars;
        if (auto* line = OpenEditor())
            line->setMaxLength(chars > 0 ? chars : 32767);
    }
    void FinishEdit(bool cancel)
    {
        QLineEdit* line = OpenEditor();
        if (line == nullptr)
            return;
        // The commit has to come before the close: closeEditor takes an edit without a commit for
        // a cancelled one and reports it with a null text.
        if (!cancel)
            commitData(line);
        closeEditor(line, QAbstractItemDelegate::NoHint);
    }

    // The column follows the widest label shown, and is never narrower than the tree: a label
    // wider than the tree scrolls it sideways instead of being cut with an ellipsis.
    void ScrollSideways()
    {
        // A second call would connect the signals twice.
        if (sideways_)
            return;
        sideways_ = true;
        // A stretched last section, here the single column, would be held at the width of the view
        // and could not grow past it.
        header()->setStretchLastSection(false);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        const auto refit = [this] { QueueFit(); };
        connect(this, &QTreeView::expanded, this, refit);
        connect(this, &QTreeView::collapsed, this, refit);
        connect(model(), &QAbstractItemModel::rowsInserted, this, refit);
        connect(model(), &QAbstractItemModel::rowsRemoved, this, refit);
        connect(model(), &QAbstractItemModel::dataChanged, this, refit);
        connect(model(), &QAbstractItemModel::modelReset, this, refit);
        FitColumn();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QelHost<QTreeWidget>::resizeEvent(event);
        // Fitted at once and not queued, so the column matches the new width within the same
        // resize.
        if (sideways_)
            FitColumn();
    }

    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override
    {
        QTreeWidgetItem* item = itemFromIndex(index);
        // A click on a selected item waits for a possible double click and comes back as an
        // edit without a trigger: the owner is asked then.
        const bool starts = item != nullptr && editing_ == nullptr && (item->flags() & Qt::ItemIsEditable) &&
                            (trigger == AllEditTriggers || (trigger != SelectedClicked && (editTriggers() & trigger)));
        if (starts) {
            // A limit set during an earlier edit must not carry over; the owner may set a new one
            // inside the notification below.
            limit_ = 0;
            // Nonzero from the owner refuses the edit: the base class is not called and no editor
            // opens.
            if (TreeCtrlAccess::NotifyLabelEdit(wnd_, TVN_BEGINLABELEDIT, item, nullptr) != 0)
                return false;
        }
        const bool opened = QelHost<QTreeWidget>::edit(index, trigger, event);
        // The edit counts as running only once the base class has really opened an editor. Calls
        // that do not start an edit, such as one made while an editor is open, pass through with
        // the state unchanged.
        if (starts && opened) {
            editing_ = item;
            committed_ = false;
            SetEditLimit(limit_);
        }
        return opened;
    }
    void commitData(QWidget* editor) override
    {
        auto* line = qobject_cast<QLineEdit*>(editor);
        // The base commitData is not called, so the delegate does not write into the item by
        // itself; the text is stored below if the owner accepts it.
        if (editing_ == nullptr || committed_ || line == nullptr)
            return;
        committed_ = true;  // the owner's message box may take the focus: one answer per edit
        QTreeWidgetItem* item = editing_;
        const std::string text = line->text().toStdString();
        // The owner's handler may end the edit or delete the item. DeleteItem closes the editor
        // first, which clears editing_, so the comparison keeps a deleted item from being touched.
        if (TreeCtrlAccess::NotifyLabelEdit(wnd_, TVN_ENDLABELEDIT, item, &text) != 0 && editing_ == item)
            item->setText(0, QString::fromStdString(text));
    }
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override
    {
        QTreeWidgetItem* item = editing_;
        // Closing without an earlier commit means that the edit was cancelled. An edit already
        // answered in commitData sends no second TVN_ENDLABELEDIT.
        const bool cancelled = item != nullptr && !committed_;
        // The state is cleared before the base class and the owner run, so that code called from
        // them finds no edit in progress. The item is kept in a local for the last notification.
        editing_ = nullptr;
        committed_ = false;
        QelHost<QTreeWidget>::closeEditor(editor, hint);
        if (cancelled)
            TreeCtrlAccess::NotifyLabelEdit(wnd_, TVN_ENDLABELEDIT, item, nullptr);
    }

private:
    // One fit for a burst of changes (a tree loads its items one by one).
    void QueueFit()
    {
        if (fitQueued_)
            return;
        fitQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the fit, so that a change arriving during it can queue another
                // one.
                fitQueued_ = false;
                FitColumn();
            },
            Qt::QueuedConnection);
    }
    // With a viewport of 200 pixels, a widest label of 260 gives a column of 260 and a scroll
    // range, while one of 120 gives 200.
    void FitColumn() { header()->resizeSection(0, std::max(viewport()->width(), sizeHintForColumn(0))); }

    QLineEdit* OpenEditor() const
    {
        // For an item under edit, indexWidget returns the open editor. The cast gives null for an
        // editor that is not a line edit, and the callers then leave it alone.
        return editing_ != nullptr ? qobject_cast<QLineEdit*>(indexWidget(indexFromItem(editing_))) : nullptr;
    }

    // Set from the opening of the editor until closeEditor; not owned, the tree holds the item.
    QTreeWidgetItem* editing_ = nullptr;
    // The owner has been asked about the text of the current edit, whatever it answered.
    bool committed_ = false;
    // Most characters the editor takes; zero or less stands for no limit of the owner's.
    int limit_ = 0;
    bool sideways_ = false;
    // A queued fit is still waiting to run.
    bool fitQueued_ = false;
};

// Null when the window has no widget or the widget is of another class; callers test for it.
TreeWidget* EditTree(const CWnd* wnd)
{
    return dynamic_cast<TreeWidget*>(wnd->GetWidget());
}

// Roles of this control's own, apart from Qt::UserRole, which holds the item data.
constexpr int kImageRole = Qt::UserRole + 40;
constexpr int kSelectedImageRole = Qt::UserRole + 41;

// An item of the control. An organisation's tree holds half a million items, so what the control
// keeps for every item is in plain fields instead of Qt's lists of column values: the text (as
// UTF-8, the form the control's callers use), the picture, the item data and the two image
// indices. An item with no other role then holds no list at all. They are read and written as the
// roles they stand for; the text and the picture, which the view shows, send a change notice.
class TreeItem : public QTreeWidgetItem {
public:
    // The round trip through QString replaces malformed bytes, so the stored text is valid UTF-8.
    explicit TreeItem(const std::string& text) { StoreText(QString::fromStdString(text).toUtf8()); }

    // The stored bytes have no terminator and the pointer is null for an empty text, so the length
    // comes from size_.
    std::string Text() const { return std::string(text_.get() != nullptr ? text_.get() : "", size_); }

    QVariant data(int column, int role) const override
    {
        if (column == 0) {
            switch (role) {
                case Qt::DisplayRole:
                case Qt::EditRole:
                    return QString::fromUtf8(text_.get(), static_cast<qsizetype>(size_));
                case Qt::DecorationRole:
                    // Without an icon of its own the item falls through to Qt's storage, where a
                    // picture of another type may be.
                    if ((set_ & kIcon) != 0)
                        return icon_;
                    break;
                case Qt::UserRole:
                    // An invalid value tells "not set" from zero: image index 0 with its bit set
                    // is a real picture, and HasItemImage relies on the difference.
                    return (set_ & kData) != 0 ? QVariant::fromValue<qulonglong>(data_) : QVariant();
                case kImageRole:
                    return (set_ & kImage) != 0 ? QVariant(image_) : QVariant();
                case kSelectedImageRole:
                    return (set_ & kSelectedImage) != 0 ? QVariant(selectedImage_) : QVariant();
                default:
                    break;
            }
        }
        return QTreeWidgetItem::data(column, role);
    }

    void setData(int column, int role, const QVariant& value) override
    {
        if (column == 0) {
            switch (role) {
                case Qt::DisplayRole:
                case Qt::EditRole: {
                    const QByteArray text = value.toString().toUtf8();
                    // An unchanged text returns without a notice, which spares the view a repaint
                    // and the column a new fit.
                    if (static_cast<size_t>(text.size()) == size_ &&
                        std::equal(text.begin(), text.end(), text_.get() != nullptr ? text_.get() : ""))
                        return;
                    StoreText(text);
                    Changed({Qt::DisplayRole, Qt::EditRole});
                    return;
                }
                case Qt::DecorationRole:
                    // Pictures other than icons (none of the control's own) keep Qt's storage.
                    if (value.isValid() && value.metaType() != QMetaType::fromType<QIcon>())
                        break;
                    // An invalid value ends up here too: it leaves an empty icon and clears the
                    // bit, which removes the picture.
                    icon_ = value.value<QIcon>();
                    Mark(kIcon, value.isValid());
                    // A picture of another type left in Qt's storage would show again as soon as
                    // this icon is removed.
                    if ((set_ & kOtherDecoration) != 0)
                        QTreeWidgetItem::setData(column, role, QVariant());
                    Mark(kOtherDecoration, false);
                    Changed({Qt::DecorationRole});
                    return;
                case Qt::UserRole:
                    // The item data and the image indices are not drawn, so these cases return
                    // without a change notice.
                    data_ = value.toULongLong();
                    Mark(kData, value.isValid());
                    return;
                case kImageRole:
                    image_ = value.toInt();
                    Mark(kImage, value.isValid());
                    return;
                case kSelectedImageRole:
                    selectedImage_ = value.toInt();
                    Mark(kSelectedImage, value.isValid());
                    return;
                default:
                    break;
            }
            // Reached only for a picture that is not an icon. The item's own icon has to go,
            // because data() would prefer it to the one stored by Qt below.
            if (role == Qt::DecorationRole) {
                icon_ = QIcon();
                Mark(kIcon, false);
                Mark(kOtherDecoration, true);
            }
        }
        QTreeWidgetItem::setData(column, role, value);
    }

private:
    // One bit for each field that has been set, so the values can be combined: data and icon
    // together give 1 + 8 = 9, and clearing the icon leaves 1.
    enum : uint8_t { kData = 1, kImage = 2, kSelectedImage = 4, kIcon = 8, kOtherDecoration = 16 };
    void Mark(uint8_t field, bool on) { set_ = static_cast<uint8_t>(on ? (set_ | field) : (set_ & ~field)); }
    void StoreText(const QByteArray& text)
    {
        size_ = static_cast<uint32_t>(text.size());
        // An empty text needs no allocation. The old buffer is released here, so the argument must
        // not point into it; callers pass a separate byte array.
        text_.reset(size_ == 0 ? nullptr : new char[size_]);
        std::copy(text.begin(), text.end(), text_.get());
    }
    // Qt's own notice takes its range from the item's column values, which this item leaves empty.
    void Changed(const QList<int>& roles);

    // Meaningful only while kIcon is set in set_; the data and image fields below depend on their
    // own bits in the same way.
    QIcon icon_;
    // UTF-8 bytes without a terminator, size_ of them; null for an empty text.
    std::unique_ptr<char[]> text_;
    qulonglong data_ = 0;
    int image_ = 0;
    int selectedImage_ = 0;
    uint32_t size_ = 0;
    uint8_t set_ = 0;
};

void TreeItem::Changed(const QList<int>& roles)
{
    // treeWidget() is null until the item is inserted, so an item can be filled beforehand without
    // notices.
    if (auto* tree = dynamic_cast<TreeWidget*>(treeWidget()))
        tree->ItemChanged(this, roles);
}

}  // namespace

BOOL CTreeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateControl(this, "SysTreeView32", "", style, rect, parent, id);
}

QWidget* CTreeCtrl::CreateWidget(QWidget* parent, DWORD style)
{
    auto* tree = new TreeWidget(this, parent);
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    // Without TVS_LINESATROOT the top-level items get no expand marks.
    tree->setRootIsDecorated((style & TVS_LINESATROOT) != 0);
    // Makes Qt send customContextMenuRequested, which OnWidgetAttached turns into NM_RCLICK.
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // These are the operator's ways to start an edit. EditLabel does not go through them and
    // checks TVS_EDITLABELS itself.
    tree->setEditTriggers((style & TVS_EDITLABELS)
                              ? QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
                              : QAbstractItemView::NoEditTriggers);
    return tree;
}

LRESULT CTreeCtrl::NotifyLabelEdit(UINT code, QTreeWidgetItem* item, const std::string* text)
{
    NMTVDISPINFO nm;
    nm.hdr.code = code;
    nm.item.hItem = Handle(item);
    nm.item.lParam = static_cast<LPARAM>(GetItemData(Handle(item)));
    // The notification carries a writable pointer, so it points to a local copy that lives until
    // the parent has answered. What a handler writes there does not reach the item.
    std::string copy = text != nullptr ? *text : std::string();
    // A null text at the end of an edit tells the parent that it was cancelled; an empty string is
    // a label the operator cleared.
    nm.item.pszText = text != nullptr ? copy.data() : nullptr;
    // At the start the parent sees the item's present label in place of the missing text.
    if (code == TVN_BEGINLABELEDIT)
        nm.item.pszText = copy.assign(GetItemText(Handle(item))).data();
    return NotifyParent(&nm.hdr);
}

BOOL CTreeCtrl::SetCheck(HTREEITEM item, BOOL check)
{
    // Without TVS_CHECKBOXES a check state would make Qt draw a box in a tree meant to have none.
    if (item == nullptr || !(GetStyle() & TVS_CHECKBOXES))
        return FALSE;
    Item(item)->setCheckState(0, check ? Qt::Checked : Qt::Unchecked);
    return TRUE;
}

BOOL CTreeCtrl::GetCheck(HTREEITEM item) const
{
    // An item without a check state answers FALSE, the same as one with an empty box.
    return item != nullptr && Item(item)->data(0, Qt::CheckStateRole).isValid() &&
                   Item(item)->checkState(0) == Qt::Checked
               ? TRUE
               : FALSE;
}

BOOL CTreeCtrl::EditLabel(HTREEITEM item)
{
    QTreeWidget* tree = Tree(this);
    if (tree == nullptr || item == nullptr || !(GetStyle() & TVS_EDITLABELS))
        return FALSE;
    // Goes through TreeWidget::edit, where the parent may still refuse, so the result is read from
    // the editor's state and not taken for granted.
    tree->editItem(Item(item), 0);
    return IsEditingLabel();
}

// With cancel the typed text is dropped; otherwise the parent decides on it before the editor
// closes. FALSE means that no edit was open.
BOOL CTreeCtrl::EndEditLabelNow(BOOL cancel)
{
    TreeWidget* tree = EditTree(this);
    if (tree == nullptr || tree->Editing() == nullptr)
        return FALSE;
    tree->FinishEdit(cancel != FALSE);
    return TRUE;
}

void CTreeCtrl::LimitEditText(int chars)
{
    if (TreeWidget* tree = EditTree(this))
        tree->SetEditLimit(chars);
}

BOOL CTreeCtrl::IsEditingLabel() const
{
    TreeWidget* tree = EditTree(this);
    return tree != nullptr && tree->Editing() != nullptr ? TRUE : FALSE;
}

void CTreeCtrl::ScrollSideways()
{
    if (TreeWidget* tree = EditTree(this))
        tree->ScrollSideways();
}

// A null item is allowed on either side and goes with item data 0. The parent's answer is
// returned, and the expansion handlers use it as a refusal.
LRESULT CTreeCtrl::NotifyTree(UINT code, QTreeWidgetItem* oldItem, QTreeWidgetItem* newItem, UINT action, POINT drag)
{
    NMTREEVIEW nm;
    nm.hdr.code = code;
    nm.action = action;
    nm.ptDrag = drag;
    nm.itemOld.hItem = Handle(oldItem);
    nm.itemOld.lParam = static_cast<LPARAM>(GetItemData(Handle(oldItem)));
    nm.itemNew.hItem = Handle(newItem);
    nm.itemNew.lParam = static_cast<LPARAM>(GetItemData(Handle(newItem)));
    return NotifyParent(&nm.hdr);
}

void CTreeCtrl::OnWidgetAttached()
{
    QTreeWidget* tree = Tree(this);
    // TVN_BEGINDRAG: the left button pressed on an item and moved past the drag distance.
    new ViewportInput(this, tree, [this](QMouseEvent* m) {
        QTreeWidget* t = Tree(this);
        if (m->type() == QEvent::MouseButtonPress && m->button() == Qt::LeftButton) {
            // Null for a press beside the items, in which case the moves that follow start no
            // drag.
            dragItem_ = t->itemAt(m->position().toPoint());
            dragStart_ = m->position().toPoint();
            const QPoint client = t->viewport()->mapTo(t, dragStart_);
            // Kept in the tree's own coordinates, while the event gives the viewport's.
            lastClick_ = POINT{client.x(), client.y()};
        } else if (m->type() == QEvent::MouseButtonRelease) {
            dragItem_ = nullptr;
        } else if (m->type() == QEvent::MouseMove && dragItem_ != nullptr && (m->buttons() & Qt::LeftButton) &&
                   (m->position().toPoint() - dragStart_).manhattanLength() >= QApplication::startDragDistance()) {
            QTreeWidgetItem* item = dragItem_;
            // Cleared before the parent is told, so one press starts at most one drag even when
            // the handler runs an event loop or deletes the item. With a drag distance of 10, a
            // move of 6 right and 4 down is enough.
            dragItem_ = nullptr;
            // The parent gets the point of the press, not the place the mouse has reached.
            QPoint p = t->viewport()->mapTo(t, dragStart_);
            NotifyTree(TVN_BEGINDRAG, nullptr, item, 0, POINT{p.x(), p.y()});
        }
    });
    // A tree made from a template and then subclassed (DDX_Control) is attached twice: the first
    // object's connections stay with the widget, so each one acts only while its object still
    // has the widget.
    auto holds = [this, tree] { return Tree(this) == tree; };
    QObject::connect(tree, &QTreeWidget::currentItemChanged, tree,
                     [this, holds](QTreeWidgetItem* now, QTreeWidgetItem* before) {
                         if (!holds())
                             return;
                         // The pictures follow the current item even while quiet_ is set; only the
                         // notification is held back.
                         ShowItemImage(before, false);
                         ShowItemImage(now, true);
                         if (!quiet_)
                             NotifyTree(TVN_SELCHANGED, before, now);
                     });
    QObject::connect(tree, &QTreeWidget::itemClicked, tree, [this, holds](QTreeWidgetItem* item) {
        if (holds())
            NotifyTree(NM_CLICK, nullptr, item);
    });
    QObject::connect(tree, &QTreeWidget::itemDoubleClicked, tree, [this, holds](QTreeWidgetItem* item) {
        if (holds())
            NotifyTree(NM_DBLCLK, nullptr, item);
    });
    QObject::connect(tree, &QTreeWidget::customContextMenuRequested, tree, [this, holds](const QPoint& p) {
        if (!holds())
            return;
        QTreeWidget* t = Tree(this);
        NotifyTree(NM_RCLICK, nullptr, t->itemAt(t->viewport()->mapFrom(t, p)));
    });
    // The operator's expansion may be refused by TVN_ITEMEXPANDING (nonzero): it is undone at once.
    QObject::connect(tree, &QTreeWidget::itemExpanded, tree, [this, holds](QTreeWidgetItem* item) {
        if (!holds() || quiet_)
            return;
        if (NotifyTree(TVN_ITEMEXPANDING, nullptr, item, TVE_EXPAND) != 0) {
            // Qt reports an expansion after making it, so a refusal means collapsing the item
            // again. Without quiet_ that collapse would itself be put to the parent as a
            // TVE_COLLAPSE.
            quiet_ = true;
            item->setExpanded(false);
            quiet_ = false;
            return;
        }
        NotifyTree(TVN_ITEMEXPANDED, nullptr, item, TVE_EXPAND);
    });
    QObject::connect(tree, &QTreeWidget::itemCollapsed, tree, [this, holds](QTreeWidgetItem* item) {
        if (!holds() || quiet_)
            return;
        // The mirror of the handler above: a refused collapse opens the item again, silently.
        if (NotifyTree(TVN_ITEMEXPANDING, nullptr, item, TVE_COLLAPSE) != 0) {
            quiet_ = true;
            item->setExpanded(true);
            quiet_ = false;
            return;
        }
        NotifyTree(TVN_ITEMEXPANDED, nullptr, item, TVE_COLLAPSE);
    });
}

HTREEITEM CTreeCtrl::InsertItem(const std::string& text, HTREEITEM parent, HTREEITEM after)
{
    QTreeWidget* tree = Tree(this);
    if (tree == nullptr)
        return nullptr;
    // The tree owns the item once it is inserted below, and the handle stays valid until the item
    // is deleted.
    auto* item = new TreeItem(text);
    if (GetStyle() & TVS_EDITLABELS)
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    if (GetStyle() & TVS_CHECKBOXES)
        item->setCheckState(0, Qt::Unchecked);
    quiet_ = true;
    if (parent == TVI_ROOT || parent == nullptr) {
        // The new item goes right behind the given sibling: after the one at index 2 it gets index
        // 3. A sibling not found at this level gives -1 + 1 = 0, the front.
        int index = after == TVI_FIRST                        ? 0
                    : (after == TVI_LAST || after == nullptr) ? tree->topLevelItemCount()
                                                              : tree->indexOfTopLevelItem(Item(after)) + 1;
        tree->insertTopLevelItem(index, item);
    } else {
        QTreeWidgetItem* p = Item(parent);
        int index = after == TVI_FIRST                        ? 0
                    : (after == TVI_LAST || after == nullptr) ? p->childCount()
                                                              : p->indexOfChild(Item(after)) + 1;
        p->insertChild(index, item);
    }
    quiet_ = false;
    return Handle(item);
}

HTREEITEM CTreeCtrl::InsertItem(const std::string& text, int image, int selectedImage, HTREEITEM parent,
                                HTREEITEM after)
{
    HTREEITEM item = InsertItem(text, parent, after);
    // The indices are kept only if an image list is already set; without one the item is inserted
    // and they are dropped.
    if (item != nullptr && imageList_ != nullptr)
        SetItemImage(item, image, selectedImage);
    return item;
}

void CTreeCtrl::ShowItemImage(QTreeWidgetItem* item, bool selected)
{
    if (item == nullptr || imageList_ == nullptr)
        return;
    // An item with no stored index keeps the picture it has.
    QVariant index = item->data(0, selected ? kSelectedImageRole : kImageRole);
    if (!index.isValid())
        return;
    item->setIcon(0, imageList_->Icon(index.toInt()));
}

CImageList* CTreeCtrl::SetImageList(CImageList* list, int kind)
{
    if (kind != TVSIL_NORMAL)
        return nullptr;
    CImageList* old = imageList_;
    // Only the pointer is kept, so the list must stay alive as long as it is set here. The
    // previous one is returned for the caller to deal with.
    imageList_ = list;
    if (QTreeWidget* tree = Tree(this)) {
        const QSize size = [list] {
            // Without a list the icon size goes back to 16 by 16.
            int cx = 16, cy = 16;
            if (list != nullptr)
                list->GetImageSize(&cx, &cy);
            return QSize(cx, cy);
        }();
        tree->setIconSize(size);
        // Visits the whole tree, which takes time on a large one. Without a list the icons are
        // removed but the stored indices stay, so a list set later brings the pictures back.
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if (list == nullptr)
                (*it)->setIcon(0, QIcon());
            else
                ShowItemImage(*it, (*it)->isSelected());
    }
    return old;
}

CImageList* CTreeCtrl::GetImageList(int kind) const
{
    return kind == TVSIL_NORMAL ? imageList_ : nullptr;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage)
{
    if (item == nullptr || item == TVI_ROOT)
        return FALSE;
    QTreeWidgetItem* i = Item(item);
    // Stored even when there is no image list yet; SetImageList shows them later.
    i->setData(0, kImageRole, image);
    i->setData(0, kSelectedImageRole, selectedImage);
    ShowItemImage(i, i->isSelected());
    return TRUE;
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const
{
    if (item == nullptr || item == TVI_ROOT)
        return FALSE;
    QTreeWidgetItem* i = Item(item);
    // An item without images reads as 0 and 0, the same as one that uses the first picture;
    // HasItemImage tells them apart.
    image = i->data(0, kImageRole).isValid() ? i->data(0, kImageRole).toInt() : 0;
    selectedImage = i->data(0, kSelectedImageRole).isValid() ? i->data(0, kSelectedImageRole).toInt() : image;
    return TRUE;
}

bool CTreeCtrl::HasItemImage(HTREEITEM item) const
{
    return item != nullptr && item != TVI_ROOT && Item(item)->data(0, kImageRole).isValid();
}

BOOL CTreeCtrl::EnsureVisible(HTREEITEM item)
{
    QTreeWidget* tree = Tree(this);
    if (tree == nullptr || item == nullptr)
        return FALSE;
    // Opening the ancestors here is the program's doing, so the parent is neither asked nor told.
    quiet_ = true;
    for (QTreeWidgetItem* p = Item(item)->parent(); p != nullptr; p = p->parent())
        p->setExpanded(true);
    quiet_ = false;
    // Comes after the ancestors are open, because a row inside a collapsed branch has no place to
    // scroll to.
    tree->scrollToItem(Item(item));
    return TRUE;
}

BOOL CTreeCtrl::SelectDropTarget(HTREEITEM item)
{
    if (item == dropHilight_)
        return TRUE;
    if (dropHilight_ != nullptr && Tree(this) != nullptr) {
        // The old highlight may have gone with its item.
        bool alive = false;
        // DeleteItem leaves dropHilight_ as it is, so the handle is compared with those in the
        // tree and not followed until it is found there.
        for (QTreeWidgetItemIterator it(Tree(this)); *it && !alive; ++it)
            alive = Handle(*it) == dropHilight_;
        if (alive)
            SetItemState(dropHilight_, 0, TVIS_DROPHILITED);
    }
    // A null item just removes the highlight.
    dropHilight_ = item;
    if (item != nullptr)
        SetItemState(item, TVIS_DROPHILITED, TVIS_DROPHILITED);
    return TRUE;
}

std::unique_ptr<CImageList> CTreeCtrl::CreateDragImage(HTREEITEM item)
{
    QTreeWidget* tree = Tree(this);
    if (tree == nullptr || item == nullptr || item == TVI_ROOT)
        return nullptr;
    QTreeWidgetItem* i = Item(item);
    QFontMetrics metrics(i->font(0));
    // A 16-pixel icon, a gap of 4, the text and 2 pixels at the right: a text 50 wide gives a
    // picture 72 wide. The height is at least that of the icon.
    const QSize size(16 + 4 + metrics.horizontalAdvance(i->text(0)) + 2, std::max(16, metrics.height()));
    QPixmap picture(size);
    picture.fill(tree->palette().color(QPalette::Base));
    {
        // The painter lives in a block of its own because it has to finish before the picture is
        // handed to the image list.
        QPainter p(&picture);
        // Centred in height: in a picture 20 high the icon starts at 2.
        i->icon(0).paint(&p, 0, (size.height() - 16) / 2, 16, 16);
        QBrush foreground = i->foreground(0);
        // A colour given by SetItemColor wins over the palette's text colour.
        p.setPen(foreground.style() != Qt::NoBrush ? foreground.color() : tree->palette().color(QPalette::Text));
        p.setFont(i->font(0));
        p.drawText(QRect(20, 0, size.width() - 20, size.height()), Qt::AlignVCenter, i->text(0));
    }
    auto list = std::make_unique<CImageList>();
    list->Create(size.width(), size.height(), ILC_COLOR32, 1, 0);
    if (list->Add(picture) < 0)
        return nullptr;
    return list;
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM item)
{
    // The item of a pending drag may be the one deleted or lie below it, and a later mouse move
    // would use it.
    dragItem_ = nullptr;
    // Cancelled while the item still exists, since the parent is told of the end of the edit with
    // this item's handle and data.
    EndEditLabelNow(TRUE);
    if (item == nullptr || item == TVI_ROOT)
        return item == TVI_ROOT ? DeleteAllItems() : FALSE;
    // Deleting the item takes its children with it and can make another item current; the parent
    // gets no TVN_SELCHANGED for that.
    quiet_ = true;
    delete Item(item);
    quiet_ = false;
    return TRUE;
}

BOOL CTreeCtrl::DeleteAllItems()
{
    dragItem_ = nullptr;
    EndEditLabelNow(TRUE);
    QTreeWidget* tree = Tree(this);
    if (tree == nullptr)
        return FALSE;
    quiet_ = true;
    tree->clear();
    quiet_ = false;
    // No item is left for the old highlight to belong to, so SelectDropTarget need not look for
    // it.
    dropHilight_ = nullptr;
    return TRUE;
}

HTREEITEM CTreeCtrl::GetRootItem() const
{
    QTreeWidget* tree = Tree(this);
    return tree ? Handle(tree->topLevelItem(0)) : nullptr;
}

HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM item) const
{
    // Null and TVI_ROOT both stand for the level above the top items, so a walk can start from
    // either.
    if (item == nullptr || item == TVI_ROOT)
        return GetRootItem();
    return Item(item)->childCount() > 0 ? Handle(Item(item)->child(0)) : nullptr;
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const
{
    if (item == nullptr)
        return nullptr;
    QTreeWidgetItem* i = Item(item);
    if (QTreeWidgetItem* p = i->parent())
        return Handle(p->child(p->indexOfChild(i) + 1));
    QTreeWidget* tree = Tree(this);
    return Handle(tree->topLevelItem(tree->indexOfTopLevelItem(i) + 1));
}

HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM item) const
{
    if (item == nullptr)
        return nullptr;
    QTreeWidgetItem* i = Item(item);
    if (QTreeWidgetItem* p = i->parent()) {
        int index = p->indexOfChild(i);
        // The first child has no sibling before it and gives null, as does the first top-level
        // item below.
        return index > 0 ? Handle(p->child(index - 1)) : nullptr;
    }
    QTreeWidget* tree = Tree(this);
    int index = tree->indexOfTopLevelItem(i);
    return index > 0 ? Handle(tree->topLevelItem(index - 1)) : nullptr;
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM item) const
{
    // A top-level item has no parent in Qt and gives null, not TVI_ROOT.
    return item ? Handle(Item(item)->parent()) : nullptr;
}

HTREEITEM CTreeCtrl::GetSelectedItem() const
{
    QTreeWidget* tree = Tree(this);
    // The current item, the one SelectItem sets, and not what SetItemState marks with
    // TVIS_SELECTED.
    return tree ? Handle(tree->currentItem()) : nullptr;
}

BOOL CTreeCtrl::SelectItem(HTREEITEM item)
{
    QTreeWidget* tree = Tree(this);
    if (tree == nullptr)
        return FALSE;
    // quiet_ is not set here, unlike in Expand: when the current item changes, the parent gets
    // TVN_SELCHANGED as if the operator had chosen it.
    tree->setCurrentItem(Item(item));
    return TRUE;
}

std::string CTreeCtrl::GetItemText(HTREEITEM item) const
{
    if (item == nullptr)
        return {};
    // Takes the stored UTF-8 directly and saves the conversion to QString and back; an item of
    // another class goes the long way.
    if (const auto* own = dynamic_cast<const TreeItem*>(Item(item)))
        return own->Text();
    return Item(item)->text(0).toStdString();
}

BOOL CTreeCtrl::SetItemText(HTREEITEM item, const std::string& text)
{
    if (item == nullptr)
        return FALSE;
    // Ends in TreeItem::setData, so setting the same text again causes no notice.
    Item(item)->setText(0, QString::fromStdString(text));
    return TRUE;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, uintptr_t data)
{
    if (item == nullptr)
        return FALSE;
    Item(item)->setData(0, Qt::UserRole, QVariant::fromValue<qulonglong>(data));
    return TRUE;
}

uintptr_t CTreeCtrl::GetItemData(HTREEITEM item) const
{
    // An item whose data was never set gives 0, like a null handle.
    return item ? static_cast<uintptr_t>(Item(item)->data(0, Qt::UserRole).toULongLong()) : 0;
}

BOOL CTreeCtrl::SetItemState(HTREEITEM item, UINT state, UINT mask)
{
    if (item == nullptr)
        return FALSE;
    QTreeWidgetItem* i = Item(item);
    // mask selects which states to change and state gives their new values; a bit outside mask
    // leaves its state alone.
    if (mask & TVIS_BOLD) {
        QFont f = i->font(0);
        f.setBold((state & TVIS_BOLD) != 0);
        i->setFont(0, f);
    }
    if (mask & TVIS_EXPANDED) {
        quiet_ = true;
        i->setExpanded((state & TVIS_EXPANDED) != 0);
        quiet_ = false;
    }
    // Marks the item without making it current, so it causes no TVN_SELCHANGED and GetSelectedItem
    // does not follow it.
    if (mask & TVIS_SELECTED)
        i->setSelected((state & TVIS_SELECTED) != 0);
    // The highlight is the item's background colour; an empty brush gives the normal background
    // back.
    if (mask & TVIS_DROPHILITED)
        i->setBackground(0, (state & TVIS_DROPHILITED) ? QBrush(QColor(0, 120, 215)) : QBrush());
    // The state image index sits above the lowest 12 bits: 0x2000 >> 12 = 2 is a checked box, and
    // another index clears it.
    if ((mask & TVIS_STATEIMAGEMASK) && (GetStyle() & TVS_CHECKBOXES))
        i->setCheckState(0, ((state & TVIS_STATEIMAGEMASK) >> 12) == 2 ? Qt::Checked : Qt::Unchecked);
    return TRUE;
}

UINT CTreeCtrl::GetItemState(HTREEITEM item, UINT mask) const
{
    if (item == nullptr)
        return 0;
    QTreeWidgetItem* i = Item(item);
    UINT state = 0;
    if (i->font(0).bold())
        state |= TVIS_BOLD;
    if (i->isExpanded())
        state |= TVIS_EXPANDED;
    if (i->isSelected())
        state |= TVIS_SELECTED;
    // The reverse of SetItemState: index 2 for checked gives 0x2000, index 1 for unchecked 0x1000.
    // An item without a box reports neither.
    if (i->data(0, Qt::CheckStateRole).isValid())
        state |= INDEXTOSTATEIMAGEMASK(i->checkState(0) == Qt::Checked ? 2 : 1);
    return state & mask;
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) const
{
    return item && Item(item)->childCount() > 0 ? TRUE : FALSE;
}

BOOL CTreeCtrl::Expand(HTREEITEM item, UINT code)
{
    if (item == nullptr)
        return FALSE;
    QTreeWidgetItem* i = Item(item);
    quiet_ = true;
    // A code other than these two toggles the item. Under quiet_ the parent can neither refuse the
    // change nor hear of it.
    i->setExpanded(code == TVE_EXPAND ? true : code == TVE_COLLAPSE ? false : !i->isExpanded());
    quiet_ = false;
    return TRUE;
}

UINT CTreeCtrl::GetCount() const
{
    QTreeWidget* tree = Tree(this);
    if (tree == nullptr)
        return 0;
    UINT count = 0;
    // Counts items in collapsed branches too, by walking the whole tree, so it is costly in a
    // large one.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        ++count;
    return count;
}

HTREEITEM CTreeCtrl::HitTest(POINT point, UINT* flags) const
{
    QTreeWidget* tree = Tree(this);
    // The point comes in the tree's coordinates and itemAt expects the viewport's.
    QTreeWidgetItem* item = tree ? tree->itemAt(tree->viewport()->mapFrom(tree, QPoint(point.x, point.y))) : nullptr;
    if (flags != nullptr) {
        *flags = item ? TVHT_ONITEMICON | TVHT_ONITEMLABEL : TVHT_NOWHERE;
        TreeWidget* boxes = EditTree(this);
        // The check box lies inside the item's row, so it is tested last and replaces the icon and
        // label flags.
        if (item != nullptr && boxes != nullptr && boxes->CheckRect(item).contains(QPoint(point.x, point.y)))
            *flags = TVHT_ONITEMSTATEICON;
    }
    return Handle(item);
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM item, RECT* rect, BOOL) const
{
    QTreeWidget* tree = Tree(this);
    if (tree == nullptr || item == nullptr || rect == nullptr)
        return FALSE;
    QRect r = tree->visualItemRect(Item(item));
    // An item inside a collapsed branch has no rectangle.
    if (r.isEmpty())
        return FALSE;
    // Moves the rectangle into the tree's own coordinates, the ones HitTest takes.
    r.translate(tree->viewport()->mapTo(tree, QPoint(0, 0)));
    *rect = qel::ui::FromQRect(r);
    return TRUE;
}

BOOL CTreeCtrl::SetItemColor(HTREEITEM item, COLORREF color)
{
    if (item == nullptr)
        return FALSE;
    // Not one of the fields TreeItem holds itself, so a coloured item uses Qt's list of column
    // values; CreateDragImage reads the colour back from there.
    Item(item)->setForeground(0, qel::ui::ToQColor(color));
    return TRUE;
}
