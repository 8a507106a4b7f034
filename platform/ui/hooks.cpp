#include "platform/ui/hooks.h"

#include <QApplication>
#include <QInputEvent>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "platform/ui/cwnd.h"
#include "platform/ui/uihandoff.h"

namespace qel::ui {

bool MessageFromQtEvent(QWidget* widget, QEvent* e, MSG* msg);

namespace {

struct Hook {
    HHOOK id;
    int kind;
    HOOKPROC proc;
};

std::vector<Hook>& Hooks()
{
    static std::vector<Hook> hooks;
    return hooks;
}

// Sees every input event of the application before its widget: runs the hooks, then the windows'
// PreTranslateMessage from the target outwards. A propagated event (a child ignored it and Qt
// offers it to the parent) is the same event again and is not run twice.
class InputFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        AcquireHandoff(event);  // an event posted by another thread
        switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::MouseMove:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
                break;
            default:
                return false;
        }
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr)
            return false;
        auto* input = static_cast<QInputEvent*>(event);
        if (event == last_ && input->timestamp() == lastTime_ && event->type() == lastType_ && lastWidget_ &&
            widget->isAncestorOf(lastWidget_)) {
            return lastSwallowed_;
        }
        last_ = event;
        lastTime_ = input->timestamp();
        lastType_ = event->type();
        lastWidget_ = widget;
        lastSwallowed_ = Filter(widget, event);
        return lastSwallowed_;
    }

private:
    static bool Filter(QWidget* widget, QEvent* event)
    {
        MSG msg;
        if (!MessageFromQtEvent(widget, event, &msg))
            return false;
        bool key = msg.message == WM_KEYDOWN || msg.message == WM_KEYUP;
        // Newest first; a copy, since a hook may unhook itself.
        std::vector<Hook> hooks = Hooks();
        for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) {
            if (key && it->kind == WH_KEYBOARD) {
                if (it->proc(HC_ACTION, msg.wParam, msg.lParam) != 0)
                    return true;
            } else if (!key && it->kind == WH_MOUSE) {
                MOUSEHOOKSTRUCT m;
                m.pt = msg.pt;
                m.hwnd = msg.hwnd;
                if (it->proc(HC_ACTION, msg.message, reinterpret_cast<LPARAM>(&m)) != 0)
                    return true;
            }
        }
        // A menu or a drop-down list runs its own loop: its keys (Escape closing it) and clicks
        // never pass the windows beneath it, not even the window that owns it.
        if (widget->window()->windowType() == Qt::Popup)
            return false;
        for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
            CWnd* wnd = CWnd::FromWidget(w);
            if (wnd != nullptr && wnd->m_hWnd != 0 && wnd->PreTranslateMessage(&msg))
                return true;
        }
        return false;
    }

    const QEvent* last_ = nullptr;
    quint64 lastTime_ = 0;
    QEvent::Type lastType_ = QEvent::None;
    QPointer<QWidget> lastWidget_;
    bool lastSwallowed_ = false;
};

InputFilter* g_filter = nullptr;

}  // namespace

void InstallInputFilter()
{
    if (g_filter != nullptr || QCoreApplication::instance() == nullptr)
        return;
    g_filter = new InputFilter;
    g_filter->setParent(QCoreApplication::instance());
    QObject::connect(g_filter, &QObject::destroyed, [] { g_filter = nullptr; });
    QCoreApplication::instance()->installEventFilter(g_filter);
}

}  // namespace qel::ui

HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, void*, DWORD)
{
    if ((idHook != WH_KEYBOARD && idHook != WH_MOUSE) || !proc)
        return 0;
    static HHOOK last = 0;
    qel::ui::InstallInputFilter();
    qel::ui::Hooks().push_back(qel::ui::Hook{++last, idHook, std::move(proc)});
    return last;
}

BOOL UnhookWindowsHookEx(HHOOK hook)
{
    auto& hooks = qel::ui::Hooks();
    for (auto it = hooks.begin(); it != hooks.end(); ++it) {
        if (it->id == hook) {
            hooks.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}

LRESULT CallNextHookEx(HHOOK, int, WPARAM, LPARAM)
{
    return 0;
}
