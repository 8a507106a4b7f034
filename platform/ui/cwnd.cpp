#include "platform/ui/cwnd.h"

#include <unistd.h>

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/ui/cdc.h"
#include "platform/ui/gdi.h"
#include "platform/ui/handletable.h"
#include "platform/ui/qthost.h"
#include "platform/ui/uihandoff.h"
#include "platform/win/textcodec.h"

using qel::ui::HandleTable;
using qel::ui::HostBase;

namespace qel::ui {

namespace {

// A posted message on its way to the UI thread.
class PostedMessageEvent : public QEvent {
public:
    static QEvent::Type TypeId()
    {
        static const int id = QEvent::registerEventType();
        return static_cast<QEvent::Type>(id);
    }
    PostedMessageEvent(HWND h, UINT m, WPARAM w, LPARAM l) : QEvent(TypeId()), hwnd(h), message(m), wParam(w), lParam(l)
    {
    }
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Lives on the UI thread; posted messages and sends from other threads go through it, so nothing
// ever queues work on a widget that may be gone: the handle is resolved on arrival.
class MessageQueue : public QObject {
public:
    bool event(QEvent* e) override
    {
        AcquireHandoff(e);
        if (e->type() != PostedMessageEvent::TypeId())
            return QObject::event(e);
        auto* m = static_cast<PostedMessageEvent*>(e);
        if (CWnd* wnd = HandleTable::Instance().Find(m->hwnd))
            wnd->SendMessage(m->message, m->wParam, m->lParam);
        return true;
    }
};

MessageQueue* g_queue = nullptr;

// Made by InitializeUiLayer on the UI thread; the lock only covers a first use from elsewhere.
MessageQueue* Queue()
{
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    if (g_queue == nullptr && QCoreApplication::instance() != nullptr) {
        g_queue = new MessageQueue;
        g_queue->moveToThread(QCoreApplication::instance()->thread());
        QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [] { g_queue = nullptr; });
        g_queue->setParent(QCoreApplication::instance());
    }
    return g_queue;
}

UINT MouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    UINT flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        flags |= MK_MBUTTON;
    if (mods & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (mods & Qt::ControlModifier)
        flags |= MK_CONTROL;
    return flags;
}

}  // namespace

void InitializeUiLayer()
{
    Queue();
    void InstallInputFilter();
    InstallInputFilter();
    QApplication::setFont(DefaultDialogFont());
}

bool IsUiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

void RunOnUiThread(std::function<void()> work)
{
    if (QObject* queue = Queue())
        QMetaObject::invokeMethod(queue, std::move(work), Qt::QueuedConnection);
}

void ProcessPendingMessages(int maxMilliseconds)
{
    QElapsedTimer timer;
    timer.start();
    do {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (timer.elapsed() < maxMilliseconds);
}

bool SaveWindowImage(CWnd* wnd, const std::string& path)
{
    if (wnd == nullptr || wnd->GetWidget() == nullptr)
        return false;
    // Written beside the file and renamed over it, so a reader never sees half a picture.
    std::string temp = path + ".tmp-" + std::to_string(getpid());
    QWidget* widget = wnd->GetWidget();
    const QPixmap shot = widget->grab();
    QImage image = shot.toImage();
    // A shaped window (SetWindowRgn) is seen only inside its region: outside it the picture is
    // transparent, as the screen shows what lies behind the window there.
    if (!widget->mask().isEmpty()) {
        QImage shaped(image.size(), QImage::Format_ARGB32);
        shaped.setDevicePixelRatio(image.devicePixelRatio());
        shaped.fill(Qt::transparent);
        QPainter painter(&shaped);
        painter.setClipRegion(widget->mask());
        painter.drawImage(QPointF(0, 0), image);
        painter.end();
        image = shaped;
    }
    if (!image.save(QString::fromStdString(temp), "PNG"))
        return false;
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

UINT VirtualKeyFromQt(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<UINT>('A' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return static_cast<UINT>('0' + (key - Qt::Key_0));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return VK_F1 + static_cast<UINT>(key - Qt::Key_F1);
    switch (key) {
        case Qt::Key_Escape:
            return VK_ESCAPE;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return VK_RETURN;
        case Qt::Key_Tab:
            return VK_TAB;
        case Qt::Key_Backspace:
            return VK_BACK;
        case Qt::Key_Space:
            return VK_SPACE;
        case Qt::Key_Shift:
            return VK_SHIFT;
        case Qt::Key_Control:
            return VK_CONTROL;
        case Qt::Key_Alt:
            return VK_MENU;
        case Qt::Key_PageUp:
            return VK_PRIOR;
        case Qt::Key_PageDown:
            return VK_NEXT;
        case Qt::Key_End:
            return VK_END;
        case Qt::Key_Home:
            return VK_HOME;
        case Qt::Key_Left:
            return VK_LEFT;
        case Qt::Key_Up:
            return VK_UP;
        case Qt::Key_Right:
            return VK_RIGHT;
        case Qt::Key_Down:
            return VK_DOWN;
        case Qt::Key_Delete:
            return VK_DELETE;
        default:
            return 0;
    }
}

// The message of a Qt input event (keys and mouse); false for other events.
bool MessageFromQtEvent(QWidget* widget, QEvent* e, MSG* msg)
{
    msg->hwnd = 0;
    for (QWidget* w = widget; w != nullptr && msg->hwnd == 0; w = w->parentWidget())
        if (CWnd* wnd = CWnd::FromWidget(w))
            msg->hwnd = wnd->m_hWnd;
    switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* k = static_cast<QKeyEvent*>(e);
            msg->message = e->type() == QEvent::KeyPress ? WM_KEYDOWN : WM_KEYUP;
            msg->wParam = VirtualKeyFromQt(k->key());
            msg->lParam = 1 | (e->type() == QEvent::KeyRelease ? (LPARAM{1} << 31) : 0);
            return true;
        }
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: {
            auto* m = static_cast<QMouseEvent*>(e);
            bool right = m->button() == Qt::RightButton;
            bool middle = m->button() == Qt::MiddleButton;
            switch (e->type()) {
                case QEvent::MouseMove:
                    msg->message = WM_MOUSEMOVE;
                    break;
                case QEvent::MouseButtonPress:
                    msg->message = right ? WM_RBUTTONDOWN : middle ? WM_MBUTTONDOWN : WM_LBUTTONDOWN;
                    break;
                case QEvent::MouseButtonRelease:
                    msg->message = right ? WM_RBUTTONUP : middle ? WM_MBUTTONUP : WM_LBUTTONUP;
                    break;
                default:
                    msg->message = right ? WM_RBUTTONDBLCLK : middle ? WM_MBUTTONDBLCLK : WM_LBUTTONDBLCLK;
                    break;
            }
            msg->wParam = MouseFlags(m->buttons() | m->button(), m->modifiers());
            QPoint p = m->position().toPoint();
            msg->lParam = MAKELPARAM(p.x(), p.y());
            QPoint g = m->globalPosition().toPoint();
            msg->pt = POINT{g.x(), g.y()};
            return true;
        }
        case QEvent::Wheel: {
            auto* w = static_cast<QWheelEvent*>(e);
            msg->message = WM_MOUSEWHEEL;
            msg->wParam =
                MAKEWPARAM(MouseFlags(w->buttons(), w->modifiers()), static_cast<uint16_t>(w->angleDelta().y()));
            QPoint g = w->globalPosition().toPoint();
            msg->lParam = MAKELPARAM(g.x(), g.y());
            msg->pt = POINT{g.x(), g.y()};
            return true;
        }
        default:
            return false;
    }
}

}  // namespace qel::ui

using qel::ui::IsUiThread;

// ---------------------------------------------------------------------------------------------

CWnd::CWnd() = default;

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

CWnd* CWnd::FromWidget(const QWidget* widget)
{
    auto* host = dynamic_cast<const HostBase*>(widget);
    return host ? host->Wnd() : nullptr;
}

QWidget* CWnd::CreateWidget(QWidget* parent, DWORD style)
{
    auto* w = new qel::ui::QelHost<QWidget>(this, parent);
    if (!(style & WS_CHILD)) {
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

BOOL CWnd::Create(const char* className, const char* windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    if (m_hWnd != 0)
        return FALSE;
    QWidget* parentWidget = parent ? parent->GetWidget() : nullptr;
    if ((style & WS_CHILD) && parentWidget == nullptr)
        return FALSE;
    style_ = style;
    QWidget* w = CreateWidget(parentWidget, style);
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
    current->widget_ = nullptr;
    current->ownsWidget_ = false;
    current->m_hWnd = 0;
    m_hWnd = hwnd;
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
    QPointer<QWidget> widget = widget_;
    // Children first learn that they go (their objects stay with their owners).
    if (widget) {
        const auto children = widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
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

// --- messages ----------------------------------------------------------------------------------

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!IsUiThread())
        return ::SendMessage(m_hWnd, message, wParam, lParam);
    bool saved = defaultCalled_;
    LRESULT r = WindowProc(message, wParam, lParam);
    defaultCalled_ = saved;
    return r;
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

bool CWnd::Dispatch(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    bool saved = defaultCalled_;
    defaultCalled_ = false;
    LRESULT r = WindowProc(message, wParam, lParam);
    if (result != nullptr)
        *result = r;
    bool wantsDefault = defaultCalled_;
    defaultCalled_ = saved;
    return wantsDefault;
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

LRESULT CWnd::Default()
{
    defaultCalled_ = true;
    return 0;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        case WM_CLOSE:
            DestroyWindow();
            return 0;
        case WM_SETTEXT:
            SetWindowText(lParam ? reinterpret_cast<const char*>(lParam) : "");
            return TRUE;
        case WM_GETTEXT: {
            // wParam: the buffer's size; the text is cut at a character boundary.
            if (lParam == 0 || wParam == 0)
                return 0;
            std::string text = GetWindowText();
            size_t n = qel::Utf8CutLength(text, wParam - 1);
            std::memcpy(reinterpret_cast<char*>(lParam), text.data(), n);
            reinterpret_cast<char*>(lParam)[n] = '\0';
            return static_cast<LRESULT>(n);
        }
        case WM_SYSCOMMAND: {
            QWidget* top = widget_ ? widget_->window() : nullptr;
            switch (wParam & 0xFFF0) {
                case SC_MINIMIZE:
                    if (top)
                        top->showMinimized();
                    return 0;
                case SC_MAXIMIZE:
                    if (top)
                        top->showMaximized();
                    return 0;
                case SC_RESTORE:
                    if (top)
                        top->showNormal();
                    return 0;
                case SC_CLOSE:
                    if (CWnd* wnd = top ? FromWidget(top) : nullptr)
                        wnd->PostMessage(WM_CLOSE);
                    return 0;
                default:
                    break;
            }
            break;
        }
        case WM_NCLBUTTONDOWN:
            // A press on the caption: the window manager moves the window with the mouse.
            if (wParam == HTCAPTION && widget_ && widget_->window()->windowHandle())
                widget_->window()->windowHandle()->startSystemMove();
            return 0;
        default:
            break;
    }
    defaultCalled_ = true;
    return 0;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    auto point = [lParam] { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; };
    UINT flags = static_cast<UINT>(wParam);
    switch (message) {
        case WM_CREATE:
            return OnCreate(reinterpret_cast<void*>(lParam));
        case WM_DESTROY:
            OnDestroy();
            return 0;
        case WM_PAINT:
            OnPaint();
            return 0;
        case WM_ERASEBKGND:
            return OnEraseBkgnd(reinterpret_cast<CDC*>(wParam));
        case WM_SIZE:
            OnSize(flags, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            return 0;
        case WM_MOVE:
            OnMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            return 0;
        case WM_CLOSE:
            OnClose();
            return 0;
        case WM_TIMER:
            OnTimer(wParam);
            return 0;
        case WM_SHOWWINDOW:
            OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam));
            return 0;
        case WM_SETFOCUS:
            OnSetFocus(FromHandle(static_cast<HWND>(wParam)));
            return 0;
        case WM_KILLFOCUS:
            OnKillFocus(FromHandle(static_cast<HWND>(wParam)));
            return 0;
        case WM_MOUSEMOVE:
            OnMouseMove(flags, point());
            return 0;
        case WM_MOUSELEAVE:
            OnMouseLeave();
            return 0;
        case WM_LBUTTONDOWN:
            OnLButtonDown(flags, point());
            return 0;
        case WM_LBUTTONUP:
            OnLButtonUp(flags, point());
            return 0;
        case WM_LBUTTONDBLCLK:
            OnLButtonDblClk(flags, point());
            return 0;
        case WM_RBUTTONDOWN:
            OnRButtonDown(flags, point());
            return 0;
        case WM_RBUTTONUP:
            OnRButtonUp(flags, point());
            return 0;
        case WM_RBUTTONDBLCLK:
            OnRButtonDblClk(flags, point());
            return 0;
        case WM_MOUSEWHEEL:
            return OnMouseWheel(LOWORD(wParam), static_cast<short>(HIWORD(wParam)), point());
        case WM_KEYDOWN:
            OnKeyDown(flags, LOWORD(static_cast<uintptr_t>(lParam)), HIWORD(static_cast<uintptr_t>(lParam)));
            return 0;
        case WM_KEYUP:
            OnKeyUp(flags, LOWORD(static_cast<uintptr_t>(lParam)), HIWORD(static_cast<uintptr_t>(lParam)));
            return 0;
        case WM_CHAR:
            OnChar(flags, LOWORD(static_cast<uintptr_t>(lParam)), HIWORD(static_cast<uintptr_t>(lParam)));
            return 0;
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSTATIC:
            return reinterpret_cast<LRESULT>(OnCtlColor(reinterpret_cast<CDC*>(wParam),
                                                        FromHandle(static_cast<HWND>(lParam)),
                                                        message - WM_CTLCOLOREDIT + CTLCOLOR_EDIT));
        case WM_DRAWITEM:
            OnDrawItem(static_cast<int>(wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
            return TRUE;
        case WM_COMMAND:
            if (OnCommand(wParam, lParam))
                return 0;
            return DefWindowProc(message, wParam, lParam);
        case WM_NOTIFY: {
            LRESULT result = 0;
            if (OnNotify(wParam, lParam, &result))
                return result;
            return DefWindowProc(message, wParam, lParam);
        }
        default:
            return DefWindowProc(message, wParam, lParam);
    }
}

int CWnd::OnCreate(void*)
{
    Default();
    return 0;
}
void CWnd::OnDestroy()
{
    Default();
}
void CWnd::OnPaint()
{
    Default();
}
BOOL CWnd::OnEraseBkgnd(CDC*)
{
    return static_cast<BOOL>(Default());
}
void CWnd::OnSize(UINT, int, int)
{
    Default();
}
void CWnd::OnMove(int, int)
{
    Default();
}
void CWnd::OnClose()
{
    DefWindowProc(WM_CLOSE, 0, 0);
}
void CWnd::OnTimer(UINT_PTR)
{
    Default();
}
void CWnd::OnShowWindow(BOOL, UINT)
{
    Default();
}
void CWnd::OnSetFocus(CWnd*)
{
    Default();
}
void CWnd::OnKillFocus(CWnd*)
{
    Default();
}
void CWnd::OnMouseMove(UINT, POINT)
{
    Default();
}
void CWnd::OnMouseLeave()
{
    Default();
}
void CWnd::OnLButtonDown(UINT, POINT)
{
    Default();
}
void CWnd::OnLButtonUp(UINT, POINT)
{
    Default();
}
void CWnd::OnLButtonDblClk(UINT, POINT)
{
    Default();
}
void CWnd::OnRButtonDown(UINT, POINT)
{
    Default();
}
void CWnd::OnRButtonUp(UINT, POINT)
{
    Default();
}
void CWnd::OnRButtonDblClk(UINT, POINT)
{
    Default();
}
BOOL CWnd::OnMouseWheel(UINT, short, POINT)
{
    Default();
    return FALSE;
}
void CWnd::OnKeyDown(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnKeyUp(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnChar(UINT, UINT, UINT)
{
    Default();
}

void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT drawItem)
{
    // Reflected to the control, which draws itself.
    CWnd* control = drawItem ? FromHandle(drawItem->hwndItem) : nullptr;
    LRESULT result = 0;
    if (control == nullptr ||
        !control->OnChildNotify(WM_DRAWITEM, drawItem->CtlID, reinterpret_cast<LPARAM>(drawItem), &result))
        Default();
}

HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT)
{
    Default();
    return nullptr;
}

void CWnd::ApplyControlColours()
{
    UINT kind = CtlColorKind();
    CWnd* asked = kind == CTLCOLOR_DLG ? this : GetParent();
    if (kind == 0 || asked == nullptr || !widget_)
        return;
    CDC dc;
    auto brush = reinterpret_cast<HBRUSH>(asked->SendMessage(
        WM_CTLCOLOREDIT - CTLCOLOR_EDIT + kind, reinterpret_cast<WPARAM>(&dc), static_cast<LPARAM>(m_hWnd)));
    if (brush == nullptr)
        return;
    QPalette palette = widget_->palette();
    QColor text = qel::ui::ToQColor(dc.GetTextColor());
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, text);
    bool fill = brush->Brush().style() != Qt::NoBrush;
    if (fill)
        for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
            palette.setBrush(role, brush->Brush());
    // Only a change repaints: setting the same palette again must not loop.
    if (palette != widget_->palette())
        widget_->setPalette(palette);
    if (widget_->autoFillBackground() != fill)
        widget_->setAutoFillBackground(fill);
}

BOOL CWnd::OnCommand(WPARAM, LPARAM)
{
    return FALSE;
}

BOOL CWnd::OnNotify(WPARAM, LPARAM, LRESULT*)
{
    return FALSE;
}

BOOL CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*)
{
    return FALSE;
}

LRESULT CWnd::NotifyParentCommand(UINT code)
{
    LRESULT result = 0;
    WPARAM wParam = MAKEWPARAM(controlId_, code);
    if (OnChildNotify(WM_COMMAND, wParam, static_cast<LPARAM>(m_hWnd), &result))
        return result;
    CWnd* parent = GetParent();
    return parent ? parent->SendMessage(WM_COMMAND, wParam, static_cast<LPARAM>(m_hWnd)) : 0;
}

LRESULT CWnd::NotifyParent(NMHDR* header)
{
    header->hwndFrom = m_hWnd;
    header->idFrom = controlId_;
    LRESULT result = 0;
    if (OnChildNotify(WM_NOTIFY, controlId_, reinterpret_cast<LPARAM>(header), &result))
        return result;
    CWnd* parent = GetParent();
    return parent ? parent->SendMessage(WM_NOTIFY, controlId_, reinterpret_cast<LPARAM>(header)) : 0;
}

// --- Qt events to messages -----------------------------------------------------------------------

bool CWnd::HandleQtEvent(QEvent* event)
{
    if (m_hWnd == 0 || !widget_)
        return false;
    QWidget* w = widget_;
    switch (event->type()) {
        case QEvent::Paint: {
            ApplyControlColours();
            bool eraseDefault;
            {
                CPaintDC dc(this);
                eraseDefault = Dispatch(WM_ERASEBKGND, reinterpret_cast<WPARAM>(static_cast<CDC*>(&dc)), 0, nullptr);
            }
            (void)eraseDefault;
            if (Dispatch(WM_PAINT, 0, 0, nullptr))
                return false;
            if (canvas_) {
                QPainter painter(w);
                PaintCanvas(painter);
            }
            return true;
        }
        // Notifications: the widget's own handling always runs as well.
        case QEvent::Resize: {
            canvas_.reset();
            UINT kind = w->isMaximized() ? SIZE_MAXIMIZED : w->isMinimized() ? SIZE_MINIMIZED : SIZE_RESTORED;
            Dispatch(WM_SIZE, kind, MAKELPARAM(w->width(), w->height()), nullptr);
            return false;
        }
        case QEvent::Move:
            Dispatch(WM_MOVE, 0, MAKELPARAM(w->x(), w->y()), nullptr);
            return false;
        case QEvent::Show:
        case QEvent::Hide:
            if (event->type() == QEvent::Show)
                ApplyControlColours();
            Dispatch(WM_SHOWWINDOW, event->type() == QEvent::Show, 0, nullptr);
            return false;
        case QEvent::FocusIn:
            Dispatch(WM_SETFOCUS, 0, 0, nullptr);
            return false;
        case QEvent::FocusOut:
            Dispatch(WM_KILLFOCUS, 0, 0, nullptr);
            return false;
        case QEvent::Leave:
            Dispatch(WM_MOUSELEAVE, 0, 0, nullptr);
            return false;
        case QEvent::Close:
            event->ignore();
            Dispatch(WM_CLOSE, 0, 0, nullptr);
            return true;
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel: {
            MSG msg;
            qel::ui::MessageFromQtEvent(w, event, &msg);
            return !Dispatch(msg.message, msg.wParam, msg.lParam, nullptr);
        }
        case QEvent::KeyPress: {
            auto* k = static_cast<QKeyEvent*>(event);
            MSG msg;
            qel::ui::MessageFromQtEvent(w, event, &msg);
            bool wantsDefault = Dispatch(WM_KEYDOWN, msg.wParam, msg.lParam, nullptr);
            const QString text = k->text();
            for (QChar c : text)
                if (c.isPrint() || c == QLatin1Char('\r') || c == QLatin1Char('\x1b') || c == QLatin1Char('\b'))
                    wantsDefault = Dispatch(WM_CHAR, c.unicode(), msg.lParam, nullptr) && wantsDefault;
            return !wantsDefault;
        }
        case QEvent::KeyRelease: {
            MSG msg;
            qel::ui::MessageFromQtEvent(w, event, &msg);
            return !Dispatch(WM_KEYUP, msg.wParam, msg.lParam, nullptr);
        }
        default:
            return false;
    }
}

void CWnd::PaintCanvas(QPainter& painter)
{
    if (canvas_)
        painter.drawImage(0, 0, *canvas_);
}

QImage* CWnd::ClientCanvas()
{
    if (!widget_)
        return nullptr;
    if (!canvas_ || canvas_->size() != widget_->size()) {
        canvas_ =
            std::make_unique<QImage>(widget_->size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        canvas_->fill(Qt::transparent);
    }
    return canvas_.get();
}

void CWnd::CanvasChanged()
{
    if (widget_)
        widget_->update();
}

CDC* CWnd::GetDC()
{
    clientDcs_.push_back(std::make_unique<CClientDC>(this));
    return clientDcs_.back().get();
}

int CWnd::ReleaseDC(CDC* dc)
{
    for (auto it = clientDcs_.begin(); it != clientDcs_.end(); ++it) {
        if (it->get() == dc) {
            clientDcs_.erase(it);
            return 1;
        }
    }
    return 0;
}

// --- timers --------------------------------------------------------------------------------------

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, void*)
{
    if (!widget_ || m_hWnd == 0)
        return 0;
    if (!IsUiThread()) {
        UINT_PTR result = 0;
        QMetaObject::invokeMethod(
            widget_.data(), [&] { result = SetTimer(id, elapse, nullptr); }, Qt::BlockingQueuedConnection);
        return result;
    }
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
    return id == 0 ? 1 : id;
}

BOOL CWnd::KillTimer(UINT_PTR id)
{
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
    it->second.release()->deleteLater();
    timers_.erase(it);
    return TRUE;
}

// --- geometry and state --------------------------------------------------------------------------

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint)
{
    if (!widget_)
        return;
    widget_->setGeometry(x, y, width, height);
    ApplyWindowRegion();
    if (repaint)
        widget_->update();
}

void CWnd::MoveWindow(const RECT& rect, BOOL repaint)
{
    MoveWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, repaint);
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    if (!widget_)
        return FALSE;
    if (!(flags & SWP_NOMOVE))
        widget_->move(x, y);
    if (!(flags & SWP_NOSIZE)) {
        widget_->resize(cx, cy);
        ApplyWindowRegion();
    }
    if (!(flags & SWP_NOZORDER) && insertAfter == nullptr)
        widget_->raise();
    if (flags & SWP_SHOWWINDOW)
        widget_->show();
    if (flags & SWP_HIDEWINDOW)
        widget_->hide();
    return TRUE;
}

void CWnd::GetClientRect(RECT* rect) const
{
    if (rect == nullptr)
        return;
    *rect = widget_ ? RECT{0, 0, widget_->width(), widget_->height()} : RECT{};
}

void CWnd::GetWindowRect(RECT* rect) const
{
    if (rect == nullptr)
        return;
    if (!widget_) {
        *rect = RECT{};
        return;
    }
    QPoint origin = widget_->mapToGlobal(QPoint(0, 0));
    *rect = RECT{origin.x(), origin.y(), origin.x() + widget_->width(), origin.y() + widget_->height()};
}

void CWnd::ClientToScreen(POINT* point) const
{
    if (point == nullptr || !widget_)
        return;
    QPoint p = widget_->mapToGlobal(QPoint(point->x, point->y));
    *point = POINT{p.x(), p.y()};
}

void CWnd::ClientToScreen(RECT* rect) const
{
    if (rect == nullptr)
        return;
    POINT a{rect->left, rect->top}, b{rect->right, rect->bottom};
    ClientToScreen(&a);
    ClientToScreen(&b);
    *rect = RECT{a.x, a.y, b.x, b.y};
}

void CWnd::ScreenToClient(POINT* point) const
{
    if (point == nullptr || !widget_)
        return;
    QPoint p = widget_->mapFromGlobal(QPoint(point->x, point->y));
    *point = POINT{p.x(), p.y()};
}

void CWnd::ScreenToClient(RECT* rect) const
{
    if (rect == nullptr)
        return;
    POINT a{rect->left, rect->top}, b{rect->right, rect->bottom};
    ScreenToClient(&a);
    ScreenToClient(&b);
    *rect = RECT{a.x, a.y, b.x, b.y};
}

void CWnd::CenterWindow(CWnd* alternateOwner)
{
    if (!widget_)
        return;
    QRect area;
    CWnd* owner = alternateOwner ? alternateOwner : GetParent();
    QWidget* o = owner != nullptr ? owner->GetWidget() : nullptr;
    const bool popup = widget_->isWindow();
    // A popup centres over the window that owns it, and over the screen when that window is hidden
    // or minimised (a popup of a page in a sheet not shown yet must not follow the hidden page).
    if (o != nullptr && popup)
        o = o->window();
    if (o != nullptr && popup && (!o->isVisible() || o->isMinimized()))
        o = nullptr;
    QScreen* screen = o != nullptr && o->screen() != nullptr ? o->screen() : QGuiApplication::primaryScreen();
    if (o != nullptr)
        area = QRect(o->mapToGlobal(QPoint(0, 0)), o->size());
    else if (screen != nullptr)
        area = screen->availableGeometry();
    QPoint topLeft(area.left() + area.width() / 2 - widget_->width() / 2,
                   area.top() + area.height() / 2 - widget_->height() / 2);
    if (popup && screen != nullptr) {
        // Kept on the screen: a popup larger than the screen keeps its top left corner there.
        const QRect work = screen->availableGeometry();
        if (topLeft.x() + widget_->width() > work.right() + 1)
            topLeft.setX(work.right() + 1 - widget_->width());
        if (topLeft.y() + widget_->height() > work.bottom() + 1)
            topLeft.setY(work.bottom() + 1 - widget_->height());
        topLeft.setX(std::max(topLeft.x(), work.left()));
        topLeft.setY(std::max(topLeft.y(), work.top()));
    }
    if (!popup && widget_->parentWidget())
        topLeft = widget_->parentWidget()->mapFromGlobal(topLeft);
    widget_->move(topLeft);
}

BOOL CWnd::ShowWindow(int cmdShow)
{
    if (!widget_)
        return FALSE;
    BOOL wasVisible = widget_->isVisible() ? TRUE : FALSE;
    switch (cmdShow) {
        case SW_HIDE:
            widget_->hide();
            break;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
            widget_->showMinimized();
            break;
        case SW_SHOWMAXIMIZED:
            widget_->showMaximized();
            break;
        case SW_RESTORE:
            widget_->showNormal();
            break;
        default:
            widget_->show();
            break;
    }
    return wasVisible;
}

BOOL CWnd::IsWindowVisible() const
{
    return widget_ && widget_->isVisible() ? TRUE : FALSE;
}

BOOL CWnd::EnableWindow(BOOL enable)
{
    if (!widget_)
        return FALSE;
    BOOL wasDisabled = widget_->isEnabled() ? FALSE : TRUE;
    widget_->setEnabled(enable != FALSE);
    if (enable)
        style_ &= ~WS_DISABLED;
    else
        style_ |= WS_DISABLED;
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const
{
    return widget_ && widget_->isEnabled() ? TRUE : FALSE;
}

void CWnd::SetWindowText(const std::string& text)
{
    if (!widget_)
        return;
    SetTextOfWidget(QString::fromStdString(text));
}

std::string CWnd::GetWindowText() const
{
    return widget_ ? TextOfWidget().toStdString() : std::string();
}

void CWnd::SetTextOfWidget(const QString& text)
{
    widget_->setWindowTitle(text);
    widget_->setProperty("qelText", text);
    widget_->update();
}

QString CWnd::TextOfWidget() const
{
    return widget_->property("qelText").toString();
}

void CWnd::Invalidate(BOOL)
{
    canvas_.reset();
    if (widget_)
        widget_->update();
}

void CWnd::InvalidateRect(const RECT* rect, BOOL erase)
{
    if (rect == nullptr) {
        Invalidate(erase);
        return;
    }
    canvas_.reset();
    if (widget_)
        widget_->update(qel::ui::ToQRect(*rect));
}

void CWnd::UpdateWindow()
{
    if (widget_)
        widget_->repaint();
}

CWnd* CWnd::SetFocus()
{
    CWnd* old = GetFocus();
    if (widget_)
        widget_->setFocus(Qt::OtherFocusReason);
    return old;
}

CWnd* CWnd::GetFocus()
{
    for (QWidget* w = QApplication::focusWidget(); w != nullptr; w = w->parentWidget())
        if (CWnd* wnd = FromWidget(w))
            return wnd;
    return nullptr;
}

CWnd* CWnd::SetCapture()
{
    CWnd* old = GetCapture();
    if (widget_)
        widget_->grabMouse();
    return old;
}

BOOL CWnd::ReleaseCapture()
{
    QWidget* grabber = QWidget::mouseGrabber();
    if (grabber == nullptr)
        return FALSE;
    grabber->releaseMouse();
    return TRUE;
}

CWnd* CWnd::GetCapture()
{
    return FromWidget(QWidget::mouseGrabber());
}

void CWnd::BringWindowToTop()
{
    if (widget_)
        widget_->raise();
}

BOOL CWnd::SetForegroundWindow()
{
    if (!widget_)
        return FALSE;
    QWidget* top = widget_->window();
    top->raise();
    top->activateWindow();
    return TRUE;
}

int CWnd::SetWindowRgn(const CRgn* region, BOOL redraw)
{
    if (!widget_)
        return 0;
    if (region == nullptr)
        windowRegion_.reset();
    else
        windowRegion_ = std::make_unique<QRegion>(region->Region());
    ApplyWindowRegion();
    if (redraw)
        widget_->update();
    return 1;
}

void CWnd::ApplyWindowRegion()
{
    if (!widget_)
        return;
    if (!windowRegion_) {
        widget_->clearMask();
        return;
    }
    // A region reaching past the window would leave that part unpainted wherever the window is
    // drawn into its parent. (A region wholly outside the window is kept as given: an empty mask
    // would show the whole rectangle.)
    const QRegion shown = *windowRegion_ & QRect(0, 0, widget_->width(), widget_->height());
    widget_->setMask(shown.isEmpty() ? *windowRegion_ : shown);
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT)
{
    DWORD old = style_;
    style_ = (style_ & ~remove) | add;
    if (widget_ && ((old ^ style_) & WS_VISIBLE))
        widget_->setVisible((style_ & WS_VISIBLE) != 0);
    if (widget_ && ((old ^ style_) & WS_DISABLED))
        widget_->setEnabled((style_ & WS_DISABLED) == 0);
    return old != style_;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT)
{
    DWORD old = exStyle_;
    exStyle_ = (exStyle_ & ~remove) | add;
    return old != exStyle_;
}

// --- family --------------------------------------------------------------------------------------

CWnd* CWnd::GetParent() const
{
    for (QWidget* w = widget_ ? widget_->parentWidget() : nullptr; w != nullptr; w = w->parentWidget())
        if (CWnd* wnd = FromWidget(w))
            return wnd;
    return nullptr;
}

CWnd* CWnd::SetParent(CWnd* newParent)
{
    CWnd* old = GetParent();
    if (widget_) {
        bool visible = widget_->isVisible();
        QRect geometry = widget_->geometry();
        widget_->setParent(newParent ? newParent->GetWidget() : nullptr, widget_->windowFlags());
        widget_->setGeometry(geometry);
        widget_->setVisible(visible);
    }
    return old;
}

CWnd* CWnd::GetDlgItem(int id) const
{
    if (!widget_)
        return nullptr;
    for (QObject* child : widget_->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        // Popups a window owns are no child controls of it (a popup dialog carries its template
        // id, which may equal a control's).
        CWnd* wnd = w != nullptr && !w->isWindow() ? FromWidget(w) : nullptr;
        if (wnd != nullptr && wnd->m_hWnd != 0 && wnd->GetDlgCtrlID() == id)
            return wnd;
    }
    return nullptr;
}

void CWnd::SetDlgCtrlID(int id)
{
    controlId_ = static_cast<UINT>(id);
    if (m_hWnd == 0)
        return;
    qel::ui::WindowEntry entry;
    if (HandleTable::Instance().Get(m_hWnd, &entry)) {
        HandleTable::Instance().Remove(m_hWnd);
        m_hWnd = HandleTable::Instance().Add(this, controlId_, entry.runtimeClass, entry.win32Class);
    }
}

namespace {

std::vector<CWnd*> ChildWindows(QWidget* parent)
{
    std::vector<CWnd*> out;
    if (parent == nullptr)
        return out;
    for (QObject* child : parent->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        CWnd* wnd = w ? CWnd::FromWidget(w) : nullptr;
        if (wnd != nullptr && wnd->m_hWnd != 0)
            out.push_back(wnd);
    }
    return out;
}

}  // namespace

CWnd* CWnd::GetWindow(UINT cmd) const
{
    if (!widget_)
        return nullptr;
    if (cmd == GW_CHILD) {
        std::vector<CWnd*> children = ChildWindows(widget_);
        return children.empty() ? nullptr : children.front();
    }
    std::vector<CWnd*> siblings = ChildWindows(widget_->parentWidget());
    for (size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i] != this)
            continue;
        if (cmd == GW_HWNDNEXT)
            return i + 1 < siblings.size() ? siblings[i + 1] : nullptr;
        if (cmd == GW_HWNDPREV)
            return i > 0 ? siblings[i - 1] : nullptr;
    }
    return nullptr;
}

CWnd* CWnd::GetTopLevelParent() const
{
    const CWnd* top = this;
    while (CWnd* parent = top->GetParent())
        top = parent;
    return const_cast<CWnd*>(top);
}

CWnd* CWnd::WindowFromPoint(POINT screenPoint)
{
    for (QWidget* w = QApplication::widgetAt(QPoint(screenPoint.x, screenPoint.y)); w != nullptr; w = w->parentWidget())
        if (CWnd* wnd = FromWidget(w))
            return wnd;
    return nullptr;
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT* track)
{
    if (track == nullptr)
        return FALSE;
    CWnd* wnd = CWnd::FromHandle(track->hwndTrack);
    if (wnd == nullptr || wnd->GetWidget() == nullptr)
        return FALSE;
    if ((track->dwFlags & TME_HOVER) && !(track->dwFlags & TME_CANCEL)) {
        HWND hwnd = track->hwndTrack;
        int ms = track->dwHoverTime == HOVER_DEFAULT ? 400 : static_cast<int>(track->dwHoverTime);
        QTimer::singleShot(ms, wnd->GetWidget(), [hwnd] {
            CWnd* w = CWnd::FromHandle(hwnd);
            if (w == nullptr || w->GetWidget() == nullptr || !w->GetWidget()->underMouse())
                return;
            QPoint p = w->GetWidget()->mapFromGlobal(QCursor::pos());
            w->SendMessage(WM_MOUSEHOVER, 0, MAKELPARAM(p.x(), p.y()));
        });
    }
    return TRUE;
}

UINT RegisterWindowMessage(const char* name)
{
    static std::map<std::string, UINT> names;
    static std::mutex lock;
    if (name == nullptr || name[0] == '\0')
        return 0;
    std::lock_guard<std::mutex> guard(lock);
    auto it = names.find(name);
    if (it != names.end())
        return it->second;
    UINT id = 0xC000 + static_cast<UINT>(names.size());
    names[name] = id;
    return id;
}

// --- handle forms ---------------------------------------------------------------------------------

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    qel::ui::WindowEntry entry;
    if (!HandleTable::Instance().Get(hwnd, &entry))
        return FALSE;
    QObject* queue = qel::ui::Queue();
    if (queue == nullptr)
        return FALSE;
    auto* event = new qel::ui::PostedMessageEvent(hwnd, message, wParam, lParam);
    qel::ui::ReleaseHandoff(event);
    QCoreApplication::postEvent(queue, event);
    return TRUE;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (IsUiThread()) {
        CWnd* wnd = HandleTable::Instance().Find(hwnd);
        return wnd ? wnd->SendMessage(message, wParam, lParam) : 0;
    }
    qel::ui::WindowEntry entry;
    QObject* queue = qel::ui::Queue();
    if (!HandleTable::Instance().Get(hwnd, &entry) || queue == nullptr)
        return 0;
    LRESULT result = 0;
    // The sender waits until the UI thread has handled the message.
    qel::ui::ReleaseHandoff(&result);
    QMetaObject::invokeMethod(
        queue,
        [&] {
            qel::ui::AcquireHandoff(&result);
            if (CWnd* wnd = HandleTable::Instance().Find(hwnd))
                result = wnd->SendMessage(message, wParam, lParam);
            qel::ui::ReleaseHandoff(&result);
        },
        Qt::BlockingQueuedConnection);
    qel::ui::AcquireHandoff(&result);
    return result;
}
