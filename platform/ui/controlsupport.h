// What the standard controls share: their creation, the mouse input of item views taken on
// their viewport, the case-blind search of list texts and the owner-draw request to the parent.
#pragma once

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QObject>
#include <QTreeWidget>
#include <functional>
#include <string>

#include "platform/ui/cdc.h"
#include "platform/ui/cwnd.h"

namespace qel::ui {

inline BOOL CreateControl(CWnd* wnd, const char* win32Class, const char* text, DWORD style, const RECT& rect,
                          CWnd* parent, UINT id)
{
    return wnd->Create(win32Class, text, style | WS_CHILD, rect, parent, id);
}

// Item views take their mouse input on their viewport, a child widget of their own; this passes it
// to the control's window in the control's client coordinates, so its handlers see every click.
// onInput runs first (the tree's drag detection).
class ViewportInput : public QObject {
public:
    ViewportInput(CWnd* wnd, QAbstractScrollArea* area, std::function<void(QMouseEvent*)> onInput = {})
        : QObject(area), wnd_(wnd), area_(area), onInput_(std::move(onInput))
    {
        area->viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove: {
                // The window's first object after a subclass no longer holds the widget: the new
                // one's filter takes the input.
                if (wnd_->GetWidget() != area_)
                    return false;
                auto* m = static_cast<QMouseEvent*>(event);
                if (onInput_)
                    onInput_(m);
                QPointF local = area_->viewport()->mapTo(area_, m->position().toPoint());
                QMouseEvent copy(m->type(), local, m->globalPosition(), m->button(), m->buttons(), m->modifiers());
                return wnd_->HandleQtEvent(&copy);
            }
            case QEvent::Wheel:
                return wnd_->GetWidget() == area_ && wnd_->HandleQtEvent(event);
            default:
                return false;
        }
    }

private:
    CWnd* wnd_;
    QAbstractScrollArea* area_;
    std::function<void(QMouseEvent*)> onInput_;
};

// The first item after startAfter (wrapping round) whose text equals text without regard to case;
// -1 (CB_ERR, LB_ERR) when none.
template <class TextAt>
int FindExact(int count, int startAfter, const std::string& text, TextAt textAt)
{
    QString wanted = QString::fromStdString(text);
    for (int k = 1; k <= count; ++k) {
        int i = ((startAfter + k) % count + count) % count;
        if (textAt(i).compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Builds the owner-draw record of a control and has its parent (or, lacking one, itself) draw it.
inline void OwnerDraw(CWnd* control, UINT type, UINT state)
{
    CPaintDC dc(control);
    DRAWITEMSTRUCT dis;
    dis.CtlType = type;
    dis.CtlID = static_cast<UINT>(control->GetDlgCtrlID());
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = state;
    dis.hwndItem = control->m_hWnd;
    dis.hDC = &dc;
    control->GetClientRect(&dis.rcItem);
    if (CWnd* parent = control->GetParent())
        parent->SendMessage(WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

// The tree widget of a list or tree control, and its items as the handles the windows hold.
inline QTreeWidget* Tree(const CWnd* wnd)
{
    return qobject_cast<QTreeWidget*>(wnd->GetWidget());
}

inline QTreeWidgetItem* Item(HTREEITEM h)
{
    return reinterpret_cast<QTreeWidgetItem*>(h);
}

inline HTREEITEM Handle(QTreeWidgetItem* item)
{
    return reinterpret_cast<HTREEITEM>(item);
}

}  // namespace qel::ui
