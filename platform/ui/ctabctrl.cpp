/*
 * Runs a tab control on a QTabBar and turns the bar's signals into the TCN notifications a parent
 * window expects. A press first asks TCN_SELCHANGING; the answer waits in vetoed_ until the bar
 * reports its change, which is then either announced as TCN_SELCHANGE or taken back. Changes made
 * by the program run under quiet_ and stay silent. The last accepted index lives in the widget's
 * qelLastTab property, and code that moves the current tab must keep it up to date.
 */
#include "platform/ui/ctabctrl.h"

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

BOOL CTabCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateControl(this, "SysTabControl32", "", style, rect, parent, id);
}

QWidget* CTabCtrl::CreateWidget(QWidget* parent, DWORD)
{
    auto* bar = new QelHost<QTabBar>(this, parent);
    bar->setExpanding(false);
    bar->setDrawBase(true);
    return bar;
}

void CTabCtrl::OnWidgetAttached()
{
    auto* bar = qobject_cast<QTabBar*>(GetWidget());
    // A tab control made from a template and then subclassed (DDX_Control) is attached twice: the
    // first object's connections stay with the widget, so each one acts only while its object
    // still holds the widget.
    auto holds = [this, bar] { return GetWidget() == bar; };
    // A press on a tab asks TCN_SELCHANGING first; nonzero keeps the current tab.
    QObject::connect(bar, &QTabBar::tabBarClicked, bar, [this, holds](int index) {
        if (!holds())
            return;
        auto* b = qobject_cast<QTabBar*>(GetWidget());
        if (index < 0 || index == b->currentIndex())
            return;
        NMHDR nm;
        nm.code = TCN_SELCHANGING;
        // QTabBar sends tabBarClicked before it switches tabs, so the parent's answer has to be
        // kept until currentChanged arrives.
        vetoed_ = NotifyParent(&nm) != 0;
    });
    QObject::connect(bar, &QTabBar::currentChanged, bar, [this, holds](int) {
        if (quiet_ || !holds())
            return;
        if (vetoed_) {
            vetoed_ = false;
            auto* b = qobject_cast<QTabBar*>(GetWidget());
            // With tab 0 current and a refused press on tab 2, the bar already stands at 2 here
            // while qelLastTab still holds 0, the tab to return to.
            int back = b->property("qelLastTab").toInt();
            // Stays set until the queued call has run, so that the step back sends no
            // TCN_SELCHANGE and is not taken for a new change.
            quiet_ = true;
            // Deferred: QTabBar is still inside its own change.
            QMetaObject::invokeMethod(
                b,
                [this, b, back] {
                    b->setCurrentIndex(back);
                    quiet_ = false;
                },
                Qt::QueuedConnection);
            return;
        }
        // Kept on the widget and not in this object, so that a second object attached to the same
        // bar finds it.
        GetWidget()->setProperty("qelLastTab", qobject_cast<QTabBar*>(GetWidget())->currentIndex());
        NMHDR nm;
        nm.code = TCN_SELCHANGE;
        NotifyParent(&nm);
    });
}

int CTabCtrl::InsertItem(int index, const std::string& text)
{
    auto* bar = qobject_cast<QTabBar*>(GetWidget());
    if (bar == nullptr)
        return -1;
    // The first tab put into an empty bar becomes current by itself, which would otherwise be
    // reported as a selection.
    quiet_ = true;
    int at = bar->insertTab(index, QString::fromStdString(text));
    // An insert before the current tab moves it: with tab 1 current, an insert at 0 makes it 2. A
    // refused press must go back to 2, not 1.
    bar->setProperty("qelLastTab", bar->currentIndex());
    quiet_ = false;
    return at;
}

BOOL CTabCtrl::SetItemText(int index, const std::string& text)
{
    auto* bar = qobject_cast<QTabBar*>(GetWidget());
    if (bar == nullptr || index < 0 || index >= bar->count())
        return FALSE;
    bar->setTabText(index, QString::fromStdString(text));
    return TRUE;
}

BOOL CTabCtrl::DeleteItem(int index)
{
    auto* bar = qobject_cast<QTabBar*>(GetWidget());
    if (bar == nullptr || index < 0 || index >= bar->count())
        return FALSE;
    quiet_ = true;
    bar->removeTab(index);
    // Removing a tab can shift the current one or make another current; once the bar is empty the
    // index is -1.
    bar->setProperty("qelLastTab", bar->currentIndex());
    quiet_ = false;
    return TRUE;
}

BOOL CTabCtrl::DeleteAllItems()
{
    auto* bar = qobject_cast<QTabBar*>(GetWidget());
    if (bar == nullptr)
        return FALSE;
    while (bar->count() > 0)
        DeleteItem(bar->count() - 1);
    return TRUE;
}

int CTabCtrl::GetItemCount() const
{
    auto* bar = qobject_cast<QTabBar*>(GetWidget());
    return bar ? bar->count() : 0;
}

int CTabCtrl::GetCurSel() const
{
    auto* bar = qobject_cast<QTabBar*>(GetWidget());
    return bar ? bar->currentIndex() : -1;
}

int CTabCtrl::SetCurSel(int index)
{
    auto* bar = qobject_cast<QTabBar*>(GetWidget());
    if (bar == nullptr || index < 0 || index >= bar->count())
        return -1;
    // Callers get the previous index, which is -1 when no tab was current, the same value as for
    // an index out of range.
    int old = bar->currentIndex();
    quiet_ = true;
    bar->setCurrentIndex(index);
    bar->setProperty("qelLastTab", index);
    quiet_ = false;
    return old;
}

BOOL CTabCtrl::GetItemRect(int index, RECT* rect) const
{
    auto* bar = qobject_cast<QTabBar*>(GetWidget());
    if (bar == nullptr || rect == nullptr || index < 0 || index >= bar->count())
        return FALSE;
    *rect = qel::ui::FromQRect(bar->tabRect(index));
    return TRUE;
}

int CTabCtrl::HitTest(POINT point) const
{
    auto* bar = qobject_cast<QTabBar*>(GetWidget());
    return bar ? bar->tabAt(QPoint(point.x, point.y)) : -1;
}
