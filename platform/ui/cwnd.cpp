// A window's life: made over a widget (or taking over a template's), ended with its timers and
// children, and its timers.
#include "platform/ui/cwnd.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "platform/ui/cdc.h"
#include "platform/ui/gdi.h"
#include "platform/ui/handletable.h"
#include "platform/ui/qthost.h"
#include "platform/ui/uithreadcheck.h"

using qel::ui::HandleTable;
using qel::ui::HostBase;
using qel::ui::IsUiThread;

CWnd::CWnd() = default;

// Runs after the derived destructors, so virtual calls made from here reach CWnd's own versions.
// ReleaseWidget is still called after DestroyWindow because it tolerates a second call: the first
// one leaves widget_ null.
CWnd::~CWnd()
{
    if (m_hWnd != 0)
        DestroyWindow();
    ReleaseWidget();
}

CWnd* CWnd::FromHandle(HWND hwnd)
{
    return HandleTable::Instance().Find(hwnd);
}

// Gives null for a null widget, for a plain Qt widget that is no HostBase, and for a host whose
// window has already let go of it.
CWnd* CWnd::FromWidget(const QWidget* widget)
{
    auto* host = dynamic_cast<const HostBase*>(widget);
    return host ? host->Wnd() : nullptr;
}

QWidget* CWnd::CreateWidget(QWidget* parent, DWORD style)
{
    auto* w = new qel::ui::QelHost<QWidget>(this, parent);
    if (!(style & WS_CHILD)) {
        // WS_CAPTION is made of two style bits, so the masked value is compared with the whole
        // constant: a window with WS_BORDER alone stays frameless.
        Qt::WindowFlags flags =
            (style & WS_CAPTION) == WS_CAPTION ? Qt::Window : (Qt::Window | Qt::FramelessWindowHint);
        if (exStyle_ & WS_EX_TOOLWINDOW)
            flags |= Qt::Tool;
        if (exStyle_ & WS_EX_TOPMOST)
            flags |= Qt::WindowStaysOnTopHint;
        w->setWindowFlags(flags);
    }
    return w;
}

// Fails without side effects when this object already has a window or when a WS_CHILD window has
// no parent widget. Otherwise the handle, geometry and text are in place before OnCreate runs, and
// the window is shown last, so a refusal (-1) tears it down before this function shows it.
BOOL CWnd::Create(const char* className, const char* windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    QEL_ASSERT_UI_THREAD();
    if (m_hWnd != 0)
        return FALSE;
    QWidget* parentWidget = parent ? parent->GetWidget() : nullptr;
    if ((style & WS_CHILD) && parentWidget == nullptr)
        return FALSE;
    style_ = style;
    QWidget* w = CreateWidget(parentWidget, style);
    // Makes ReleaseWidget delete the widget. A widget passed straight to AttachWidget leaves this
    // flag alone and is then only detached.
    ownsWidget_ = true;
    AttachWidget(w, parent, id, style, className ? className : "");
    w->setGeometry(qel::ui::ToQRect(rect));
    if (windowName != nullptr)
        SetWindowText(windowName);
    if (OnCreate(nullptr) == -1) {
        DestroyWindow();
        return FALSE;
    }
    if (style & WS_VISIBLE)
        w->show();
    return TRUE;
}

void CWnd::AttachWidget(QWidget* widget, CWnd* parent, UINT id, DWORD style, const char* win32Class)
{
    (void)parent;
    widget_ = widget;
    style_ = style;
    controlId_ = id;
    win32Class_ = win32Class;
    m_hWnd = HandleTable::Instance().Add(this, id, GetRuntimeClassName(), win32Class_);
    if (auto* host = dynamic_cast<HostBase*>(widget))
        host->SetWnd(this);
    widget->setEnabled(!(style & WS_DISABLED));
    // A child shows with its parent only when created visible.
    if ((style & WS_CHILD) && !(style & WS_VISIBLE))
        widget->setVisible(false);
    // Comes last so that an override finds the handle registered and the widget already routed to
    // this object.
    OnWidgetAttached();
}

BOOL CWnd::SubclassWindow(HWND hwnd)
{
    CWnd* current = FromHandle(hwnd);
    if (m_hWnd != 0 || current == nullptr || current == this)
        return FALSE;
    // The window's first object lets go of it (keeping its C++ object alive for its owner).
    widget_ = current->widget_;
    ownsWidget_ = current->ownsWidget_;
    style_ = current->style_;
    exStyle_ = current->exStyle_;
    controlId_ = current->controlId_;
    win32Class_ = current->win32Class_;
    current->timers_.swap(timers_);
    // Without a widget or handle, the former object's destructor skips DestroyWindow and has
    // nothing to release, so it can't end the window that now belongs here.
    current->widget_ = nullptr;
    current->ownsWidget_ = false;
    current->m_hWnd = 0;
    m_hWnd = hwnd;
    // The handle keeps its number and only its table entry changes, so code holding hwnd now
    // reaches this object.
    HandleTable::Instance().SetWindow(hwnd, this, GetRuntimeClassName());
    if (auto* host = dynamic_cast<HostBase*>(widget_.data()))
        host->SetWnd(this);
    OnWidgetAttached();
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    CWnd* item = parent ? parent->GetDlgItem(static_cast<int>(id)) : nullptr;
    return item ? SubclassWindow(item->m_hWnd) : FALSE;
}

BOOL CWnd::DestroyWindow()
{
    if (m_hWnd == 0)
        return FALSE;
    QEL_ASSERT_UI_THREAD();
    // A guarded pointer, since a WM_DESTROY handler may delete the widget.
    QPointer<QWidget> widget = widget_;
    // Children first learn that they go (their objects stay with their owners).
    if (widget) {
        const auto children = widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        // Sent while the handle is still registered and the children still exist, so a handler can
        // use both; each child then repeats the same steps for its own children.
        SendMessage(WM_DESTROY);
        for (QWidget* child : children)
            if (CWnd* c = FromWidget(child))
                c->DestroyWindow();
    } else {
        SendMessage(WM_DESTROY);
    }
    timers_.clear();
    HandleTable::Instance().Remove(m_hWnd);
    m_hWnd = 0;
    clientDcs_.clear();
    ReleaseWidget();
    return TRUE;
}

void CWnd::ReleaseWidget()
{
    timers_.clear();
    if (widget_) {
        // Deletion is deferred, so the widget may still receive events; with the link cut they no
        // longer lead to this object.
        if (auto* host = dynamic_cast<HostBase*>(widget_.data()))
            host->SetWnd(nullptr);
        if (ownsWidget_) {
            widget_->hide();
            // Deleted from the event loop: this may run inside one of the widget's own events.
            widget_->deleteLater();
        }
    }
    widget_ = nullptr;
    ownsWidget_ = false;
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, void*)
{
    QEL_ASSERT_UI_THREAD();
    if (!widget_ || m_hWnd == 0)
        return 0;
    if (!IsUiThread()) {
        UINT_PTR result = 0;
        // Blocks the caller until the UI thread has run the call. The thread test above is
        // essential, as a blocking queued call to one's own thread would deadlock.
        QMetaObject::invokeMethod(
            widget_.data(), [&] { result = SetTimer(id, elapse, nullptr); }, Qt::BlockingQueuedConnection);
        return result;
    }
    // An id already in the map reuses its QTimer, and start() below restarts it with the new
    // interval, so there is one timer per id.
    auto& timer = timers_[id];
    if (!timer) {
        timer = std::make_unique<QTimer>();
        QObject::connect(timer.get(), &QTimer::timeout, [this, id] {
            if (m_hWnd != 0)
                SendMessage(WM_TIMER, id, 0);
        });
    }
    // The system's timers do not fire faster than every 10 ms.
    timer->start(static_cast<int>(elapse < 10 ? 10 : elapse));
    // Zero means failure, so id 0 reports 1; its timer stays under key 0, and KillTimer(0) stops
    // it.
    return id == 0 ? 1 : id;
}

BOOL CWnd::KillTimer(UINT_PTR id)
{
    QEL_ASSERT_UI_THREAD();
    if (!IsUiThread()) {
        BOOL result = FALSE;
        if (widget_)
            QMetaObject::invokeMethod(
                widget_.data(), [&] { result = KillTimer(id); }, Qt::BlockingQueuedConnection);
        return result;
    }
    auto it = timers_.find(id);
    if (it == timers_.end())
        return FALSE;
    // Deleted later: KillTimer may run inside this timer's own timeout.
    it->second->stop();
    // Ownership leaves the map before the erase, which would otherwise delete the QTimer at once.
    it->second.release()->deleteLater();
    timers_.erase(it);
    return TRUE;
}
