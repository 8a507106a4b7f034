/*
 * Runs a combo box on a QComboBox whose popup is moved under or over the field after Qt has opened
 * it. List calls go straight to the Qt widget, which holds the strings, the selection and the item
 * data; the class itself keeps only a wrapper for the edit field. User actions travel the other
 * way, as CBN_ notifications to the parent, while changes made through the methods here stay
 * silent. Missing widgets and bad indexes are answered with CB_ERR, zero or an empty string.
 */
#include "platform/ui/ccombobox.h"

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
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionViewItem>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTreeWidget>
#include <algorithm>
#include <functional>

#include "platform/ui/cdc.h"
#include "platform/ui/controlsupport.h"
#include "platform/ui/gdi.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/qthost.h"
#include "platform/ui/textfit.h"

using qel::ui::CreateControl;
using qel::ui::FindExact;
using qel::ui::QelHost;

namespace {

class ComboWidget : public QelHost<QComboBox> {
public:
    using QelHost<QComboBox>::QelHost;
    // Called before the popup opens, so items added during the call are there when Qt sizes the
    // list.
    std::function<void()> onDropDown;
    void showPopup() override
    {
        if (onDropDown)
            onDropDown();
        QComboBox::showPopup();
        PlaceListUnderField();
    }

private:
    // The open list lies under the field, as a drop-down list does, or above it when the screen
    // has more room there. The style would lay the list over the field with the chosen item on
    // it, and a list of one item then looks like a click that did nothing.
    void PlaceListUnderField()
    {
        QWidget* popup = view()->window();
        // With no items Qt opens no popup, and there is nothing to place. The comparison with
        // window() keeps the code from moving the combo's own top-level window.
        if (popup == nullptr || popup == window() || !popup->isVisible())
            return;
        const QRect field(mapToGlobal(QPoint(0, 0)), size());
        QRect list = popup->geometry();
        const QRect area = screen() != nullptr ? screen()->availableGeometry() : QRect();
        // QRect::bottom() is the last row inside, so these are the free rows beyond the field.
        // Without a screen, below equals the list height, and the list goes under the field uncut.
        const int below = area.isValid() ? area.bottom() - field.bottom() : list.height();
        const int above = area.isValid() ? field.top() - area.top() : 0;
        // The list goes above only if it does not fit below and there is more room above. With a
        // screen area of rows 0 to 1079 and a field on rows 1000 to 1019, below is 60 and above is
        // 1000: a list 200 high goes above, on rows 800 to 999. A list too high for the chosen
        // side is cut to it, and max keeps the height at 1 or more when no room is left.
        if (list.height() <= below || below >= above) {
            list.setHeight(std::max(1, std::min(list.height(), below)));
            list.moveTop(field.bottom() + 1);
        } else {
            list.setHeight(std::max(1, std::min(list.height(), above)));
            list.moveBottom(field.top() - 1);
        }
        popup->setGeometry(list);
        // The new height may have left the chosen row outside the visible part.
        view()->scrollTo(view()->currentIndex());
    }
};

}  // namespace

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    if (!CreateControl(this, "ComboBox", "", style, rect, parent, id))
        return FALSE;
    // The given height includes the dropped list; the box itself is one field high.
    QWidget* w = GetWidget();
    // The box is only ever made lower, never higher: with a field height of 22, a given height of
    // 200 becomes 22, while 18 stays 18.
    int field = w->sizeHint().height();
    if (w->height() > field)
        w->resize(w->width(), field);
    return TRUE;
}

QWidget* CComboBox::CreateWidget(QWidget* parent, DWORD style)
{
    auto* combo = new ComboWidget(this, parent);
    // The style's low two bits are a number, not flags: CBS_DROPDOWN is 2 and CBS_DROPDOWNLIST is
    // 3, so testing bit 2 alone would make both editable.
    combo->setEditable((style & 0x3) == CBS_DROPDOWN);
    // Otherwise Qt would add typed text to the list on Enter, and the program's indexes would no
    // longer match.
    combo->setInsertPolicy(QComboBox::NoInsert);
    return combo;
}

void CComboBox::OnWidgetAttached()
{
    // The cast is unchecked: the widget must be the ComboWidget from CreateWidget.
    auto* combo = static_cast<ComboWidget*>(GetWidget());
    combo->onDropDown = [this] { NotifyParentCommand(CBN_DROPDOWN); };
    // activated and textEdited come only from the user, so SetCurSel and SetTextOfWidget cause no
    // notification. activated also fires when the current item is chosen again.
    QObject::connect(combo, &QComboBox::activated, combo, [this] { NotifyParentCommand(CBN_SELCHANGE); });
    if (QLineEdit* line = combo->lineEdit())
        QObject::connect(line, &QLineEdit::textEdited, combo, [this] { NotifyParentCommand(CBN_EDITCHANGE); });
}

CWnd* CComboBox::GetEditChild()
{
    auto* combo = qobject_cast<QComboBox*>(GetWidget());
    if (combo == nullptr || combo->lineEdit() == nullptr)
        return nullptr;
    // Made on the first request and kept, so later calls return the same pointer, which belongs to
    // this combo.
    if (!edit_) {
        // The line edit is the combo's own; this CEdit only lets the program reach it by handle.
        edit_ = std::make_unique<CEdit>();
        edit_->AttachWidget(combo->lineEdit(), this, 1001, WS_CHILD | WS_VISIBLE, "Edit");
    }
    return edit_.get();
}

int CComboBox::AddString(const std::string& text)
{
    auto* combo = qobject_cast<QComboBox*>(GetWidget());
    if (combo == nullptr)
        return CB_ERR;
    combo->addItem(QString::fromStdString(text));
    return combo->count() - 1;
}

int CComboBox::InsertString(int index, const std::string& text)
{
    auto* combo = qobject_cast<QComboBox*>(GetWidget());
    if (combo == nullptr || index > combo->count())
        return CB_ERR;
    // A negative index appends: with three items, -1 becomes 3, and 3 is returned. An index equal
    // to the count is accepted too.
    if (index < 0)
        index = combo->count();
    combo->insertItem(index, QString::fromStdString(text));
    return index;
}

int CComboBox::DeleteString(int index)
{
    auto* combo = qobject_cast<QComboBox*>(GetWidget());
    if (combo == nullptr || index < 0 || index >= combo->count())
        return CB_ERR;
    combo->removeItem(index);
    // Success returns the number of items left, so deleting the last one gives 0, not an error.
    return combo->count();
}

void CComboBox::ResetContent()
{
    if (auto* combo = qobject_cast<QComboBox*>(GetWidget()))
        combo->clear();
}

int CComboBox::GetCount() const
{
    auto* combo = qobject_cast<QComboBox*>(GetWidget());
    return combo ? combo->count() : 0;
}

int CComboBox::GetCurSel() const
{
    auto* combo = qobject_cast<QComboBox*>(GetWidget());
    return combo ? combo->currentIndex() : CB_ERR;
}

int CComboBox::SetCurSel(int index)
{
    auto* combo = qobject_cast<QComboBox*>(GetWidget());
    if (combo == nullptr || index >= combo->count())
        return CB_ERR;
    // A negative index clears the selection and returns CB_ERR although it worked; an index past
    // the end returns CB_ERR and leaves the selection alone.
    combo->setCurrentIndex(index < 0 ? -1 : index);
    return index < 0 ? CB_ERR : index;
}

void CComboBox::GetLBText(int index, std::string& text) const
{
    auto* combo = qobject_cast<QComboBox*>(GetWidget());
    // text is written in every case, so a bad index leaves an empty string and not the caller's
    // old value.
    text = combo && index >= 0 && index < combo->count() ? combo->itemText(index).toStdString() : std::string();
}

int CComboBox::SetItemData(int index, uintptr_t data)
{
    auto* combo = qobject_cast<QComboBox*>(GetWidget());
    if (combo == nullptr || index < 0 || index >= combo->count())
        return CB_ERR;
    combo->setItemData(index, QVariant::fromValue<qulonglong>(data));
    return 0;
}

uintptr_t CComboBox::GetItemData(int index) const
{
    auto* combo = qobject_cast<QComboBox*>(GetWidget());
    if (combo == nullptr || index < 0 || index >= combo->count())
        return static_cast<uintptr_t>(CB_ERR);
    // An item whose data was never set gives 0, since an empty QVariant converts to that. A bad
    // index gives CB_ERR cast to unsigned, all bits set, which stored data of the same value
    // cannot be told from.
    return static_cast<uintptr_t>(combo->itemData(index).toULongLong());
}

int CComboBox::FindStringExact(int startAfter, const std::string& text) const
{
    auto* combo = qobject_cast<QComboBox*>(GetWidget());
    if (combo == nullptr)
        return CB_ERR;
    return FindExact(combo->count(), startAfter, text, [combo](int i) { return combo->itemText(i); });
}

int CComboBox::SetDroppedWidth(int width)
{
    auto* combo = qobject_cast<QComboBox*>(GetWidget());
    if (combo == nullptr)
        return CB_ERR;
    // This is a lower limit only; the popup may still be wider than the width returned.
    combo->view()->setMinimumWidth(width);
    return width;
}

void CComboBox::SetTextOfWidget(const QString& text)
{
    auto* combo = qobject_cast<QComboBox*>(GetWidget());
    // A drop-down list has no edit field, so setting its text does nothing; its text is that of
    // the chosen item.
    if (combo && combo->isEditable())
        combo->setEditText(text);
}

QString CComboBox::TextOfWidget() const
{
    auto* combo = qobject_cast<QComboBox*>(GetWidget());
    return combo ? combo->currentText() : QString();
}
