/*
 * Puts the calls of a system list box onto a QListWidget, which holds the rows, their texts and
 * their data, so nothing has to be kept in step with it. Changes of the current row and double
 * clicks go the other way, to the parent as LBN_SELCHANGE and LBN_DBLCLK. The calls that delete
 * rows or set the selection raise quiet_ around the change, so the parent is not told of a
 * selection the program itself made.
 */
#include "platform/ui/clistbox.h"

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
using qel::ui::FindExact;
using qel::ui::QelHost;
using qel::ui::ViewportInput;

BOOL CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateControl(this, "ListBox", "", style, rect, parent, id);
}

QWidget* CListBox::CreateWidget(QWidget* parent, DWORD)
{
    return new QelHost<QListWidget>(this, parent);
}

void CListBox::OnWidgetAttached()
{
    auto* list = qobject_cast<QListWidget*>(GetWidget());
    new ViewportInput(this, list);
    // The widget is the context of the connection, so it ends with the widget; quiet_ is read when
    // the signal comes, not when it is connected.
    QObject::connect(list, &QListWidget::currentRowChanged, list, [this] {
        if (!quiet_)
            NotifyParentCommand(LBN_SELCHANGE);
    });
    QObject::connect(list, &QListWidget::itemDoubleClicked, list, [this] { NotifyParentCommand(LBN_DBLCLK); });
}

int CListBox::AddString(const std::string& text)
{
    return InsertString(-1, text);
}

// An index below 0 or equal to the count appends, a larger one is refused: with 3 rows, -1 and 3
// both return 3, and 4 returns LB_ERR.
int CListBox::InsertString(int index, const std::string& text)
{
    auto* list = qobject_cast<QListWidget*>(GetWidget());
    if (list == nullptr || index > list->count())
        return LB_ERR;
    if (index < 0)
        index = list->count();
    list->insertItem(index, QString::fromStdString(text));
    return index;
}

// Returns the number of rows left. Taking the current row out makes Qt choose another, which
// quiet_ keeps from the parent; takeItem hands the row over, so it is deleted here.
int CListBox::DeleteString(int index)
{
    auto* list = qobject_cast<QListWidget*>(GetWidget());
    if (list == nullptr || index < 0 || index >= list->count())
        return LB_ERR;
    quiet_ = true;
    delete list->takeItem(index);
    quiet_ = false;
    return list->count();
}

void CListBox::ResetContent()
{
    if (auto* list = qobject_cast<QListWidget*>(GetWidget())) {
        quiet_ = true;
        list->clear();
        quiet_ = false;
    }
}

int CListBox::GetCount() const
{
    auto* list = qobject_cast<QListWidget*>(GetWidget());
    return list ? list->count() : 0;
}

int CListBox::GetCurSel() const
{
    auto* list = qobject_cast<QListWidget*>(GetWidget());
    return list && list->currentRow() >= 0 ? list->currentRow() : LB_ERR;
}

// An index below 0 clears the current row and still returns LB_ERR, the same value as a refused
// index.
int CListBox::SetCurSel(int index)
{
    auto* list = qobject_cast<QListWidget*>(GetWidget());
    if (list == nullptr || index >= list->count())
        return LB_ERR;
    quiet_ = true;
    list->setCurrentRow(index);
    quiet_ = false;
    return index < 0 ? LB_ERR : index;
}

// The length returned is in UTF-8 bytes, not characters: a lone "é" gives 2. On LB_ERR text is
// left as it was.
int CListBox::GetText(int index, std::string& text) const
{
    auto* list = qobject_cast<QListWidget*>(GetWidget());
    if (list == nullptr || index < 0 || index >= list->count())
        return LB_ERR;
    text = list->item(index)->text().toStdString();
    return static_cast<int>(text.size());
}

int CListBox::SetItemData(int index, uintptr_t data)
{
    auto* list = qobject_cast<QListWidget*>(GetWidget());
    if (list == nullptr || index < 0 || index >= list->count())
        return LB_ERR;
    list->item(index)->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(data));
    return 0;
}

// A row whose data was never set reads as 0; a bad index gives LB_ERR cast to the unsigned type.
uintptr_t CListBox::GetItemData(int index) const
{
    auto* list = qobject_cast<QListWidget*>(GetWidget());
    if (list == nullptr || index < 0 || index >= list->count())
        return static_cast<uintptr_t>(LB_ERR);
    return static_cast<uintptr_t>(list->item(index)->data(Qt::UserRole).toULongLong());
}

int CListBox::FindStringExact(int startAfter, const std::string& text) const
{
    auto* list = qobject_cast<QListWidget*>(GetWidget());
    if (list == nullptr)
        return LB_ERR;
    return FindExact(list->count(), startAfter, text, [list](int i) { return list->item(i)->text(); });
}
