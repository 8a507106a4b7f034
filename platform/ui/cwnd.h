// CWnd: a window of the system's own classes over a QWidget. The widget's events become the
// messages the windows are written against and reach WindowProc, whose default dispatch calls the
// OnXxx handlers; a handler that calls Default() (the base handlers do) lets the widget's own Qt
// behaviour run as well. Custom messages (WM_USER + n) reach WindowProc with their numbers.
//
// Threads: a CWnd lives on the UI thread, and its members are called there only, except
// PostMessage (any thread: the message is queued and handled later on the UI thread). Create,
// DestroyWindow, ShowWindow, Invalidate, SetTimer, KillTimer and SendMessage check it in debug
// builds (QEL_ASSERT_UI_THREAD): a worker thread reaches a window through PostMessage or the
// handle forms below, never through the object. The handle form of SendMessage may be called from
// any thread: on another thread it blocks the sender until the UI thread handled the message.
//
// The members are defined by role: cwnd.cpp (life and timers), cwndmessages.cpp (messages and
// their default processing), cwndinput.cpp (Qt events to messages), cwndpaint.cpp (canvas,
// invalidation, region, control colours), cwndgeometry.cpp (place, state, text, focus, family);
// uiqueue.h has the UI thread's queue.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/uiqueue.h"
#include "platform/ui/wintypes.h"

class QEvent;
class QTimer;
class CDC;
class CRgn;

#define QEL_DECLARE_RUNTIME_CLASS(name)              \
    const char* GetRuntimeClassName() const override \
    {                                                \
        return #name;                                \
    }

class CWnd {
public:
    CWnd();
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // The class name the system's code asks for (IsKindOf-style checks, drop rules).
    virtual const char* GetRuntimeClassName() const { return "CWnd"; }

    // Creates a plain window: a child of parent at rect (parent client coordinates) with WS_CHILD,
    // else a top-level window at rect (screen coordinates). className is its Win32 class name.
    BOOL Create(const char* className, const char* windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Ends the window: WM_DESTROY, its timers and children go, the handle is released.
    virtual BOOL DestroyWindow();
    // Takes over the window of handle hwnd (created from a template): from now on its messages
    // reach this object. False when hwnd is no window or this object already has one.
    BOOL SubclassWindow(HWND hwnd);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);

    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }
    static CWnd* FromHandle(HWND hwnd);
    QWidget* GetWidget() const { return widget_; }
    static CWnd* FromWidget(const QWidget* widget);

    // Messages
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Called for keyboard and mouse messages of this window and its children before they are
    // handled, innermost window first; TRUE swallows the message.
    virtual BOOL PreTranslateMessage(struct MSG* msg);

    // Timers: one per id and window; setting an existing id restarts it. elapse 0 fires as soon
    // as possible (about 10 ms, as the system's timers do).
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, void* unused = nullptr);
    BOOL KillTimer(UINT_PTR id);

    // Geometry (client coordinates of the parent for children, screen coordinates otherwise)
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(const RECT& rect, BOOL repaint = TRUE);
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    void GetClientRect(RECT* rect) const;
    void GetWindowRect(RECT* rect) const;  // screen coordinates
    void ClientToScreen(POINT* point) const;
    void ClientToScreen(RECT* rect) const;
    void ScreenToClient(POINT* point) const;
    void ScreenToClient(RECT* rect) const;
    void CenterWindow(CWnd* alternateOwner = nullptr);

    BOOL ShowWindow(int cmdShow);
    BOOL IsWindowVisible() const;
    BOOL EnableWindow(BOOL enable = TRUE);  // returns TRUE when it was disabled before
    BOOL IsWindowEnabled() const;
    void SetWindowText(const std::string& text);
    std::string GetWindowText() const;
    void GetWindowText(std::string& text) const { text = GetWindowText(); }

    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(const RECT* rect, BOOL erase = TRUE);
    void UpdateWindow();
    CWnd* SetFocus();
    static CWnd* GetFocus();
    CWnd* SetCapture();
    static BOOL ReleaseCapture();
    static CWnd* GetCapture();
    void BringWindowToTop();
    BOOL SetForegroundWindow();
    // The window region: only its area shows and takes the mouse; null restores the rectangle.
    // The region is kept in window coordinates and what shows is its part inside the
    // window's rectangle, also after the window is resized.
    int SetWindowRgn(const CRgn* region, BOOL redraw);

    // Style bits given at creation and changed by ModifyStyle (kept for the windows that ask).
    DWORD GetStyle() const { return style_; }
    virtual BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);

    // Family
    CWnd* GetParent() const;
    CWnd* SetParent(CWnd* newParent);
    CWnd* GetDlgItem(int id) const;
    int GetDlgCtrlID() const { return static_cast<int>(controlId_); }
    // GW_CHILD: first child (creation order); GW_HWNDNEXT / GW_HWNDPREV: siblings.
    CWnd* GetWindow(UINT cmd) const;
    CWnd* GetNextWindow(UINT cmd = GW_HWNDNEXT) const { return GetWindow(cmd); }
    CWnd* GetTopLevelParent() const;
    static CWnd* WindowFromPoint(POINT screenPoint);
    const std::string& GetWin32ClassName() const { return win32Class_; }

    // Painting outside WM_PAINT: the DC draws on the window's client canvas, shown over the
    // window's paint until the window is next invalidated.
    CDC* GetDC();
    int ReleaseDC(CDC* dc);

    // Replies to the message being handled with its default processing (the widget's own).
    LRESULT Default();

    HWND m_hWnd = 0;

    // Qt side (used by the layer's widgets): an event of the widget; true when it was handled.
    bool HandleQtEvent(QEvent* event);
    // Attaches the layer to a widget this object made; registers the handle.
    void AttachWidget(QWidget* widget, CWnd* parent, UINT id, DWORD style, const char* win32Class);
    void PaintCanvas(class QPainter& painter);
    // The client canvas that GetDC draws on, sized to the client area; CanvasChanged shows it.
    class QImage* ClientCanvas();
    void CanvasChanged();

protected:
    // Message handlers; the base versions call Default().
    virtual int OnCreate(void* createStruct);
    virtual void OnDestroy();
    virtual void OnPaint();
    virtual BOOL OnEraseBkgnd(CDC* dc);
    virtual void OnSize(UINT type, int cx, int cy);
    virtual void OnMove(int x, int y);
    virtual void OnClose();
    virtual void OnTimer(UINT_PTR id);
    virtual void OnShowWindow(BOOL show, UINT status);
    virtual void OnSetFocus(CWnd* oldWnd);
    virtual void OnKillFocus(CWnd* newWnd);
    virtual void OnMouseMove(UINT flags, POINT point);
    virtual void OnMouseLeave();
    virtual void OnLButtonDown(UINT flags, POINT point);
    virtual void OnLButtonUp(UINT flags, POINT point);
    virtual void OnLButtonDblClk(UINT flags, POINT point);
    virtual void OnRButtonDown(UINT flags, POINT point);
    virtual void OnRButtonUp(UINT flags, POINT point);
    virtual void OnRButtonDblClk(UINT flags, POINT point);
    virtual BOOL OnMouseWheel(UINT flags, short delta, POINT point);
    virtual void OnKeyDown(UINT key, UINT repeat, UINT flags);
    virtual void OnKeyUp(UINT key, UINT repeat, UINT flags);
    virtual void OnChar(UINT ch, UINT repeat, UINT flags);
    virtual void OnDrawItem(int controlId, LPDRAWITEMSTRUCT drawItem);
    // Colours of a control about to paint (its parent is asked; a dialog asks itself for its own
    // background): set the text colour and background mode on dc and return the background
    // brush, or null for the control's own colours. The base gives null.
    virtual HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
    // WM_COMMAND: TRUE when handled. The base routes clicks of IDOK / IDCANCEL in dialogs.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // WM_NOTIFY: TRUE when handled, with the reply in *result.
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    // A control's own chance at the notification it is about to send its parent (reflection):
    // TRUE keeps it from the parent.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // The default processing of a message; marks it for the widget's own handling.
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    // Sends a WM_COMMAND / WM_NOTIFY from this control to its parent (after OnChildNotify).
    LRESULT NotifyParentCommand(UINT code);
    LRESULT NotifyParent(NMHDR* header);

    // Creates the widget for this window; controls make their own Qt widget.
    virtual QWidget* CreateWidget(QWidget* parent, DWORD style);
    virtual void OnWidgetAttached() {}
    // The OnCtlColor kind of this window (CTLCOLOR_STATIC, ...), 0 for none.
    virtual UINT CtlColorKind() const { return 0; }
    // The window text as the widget keeps it (a caption, a button's or an edit's text, ...).
    virtual void SetTextOfWidget(const QString& text);
    virtual QString TextOfWidget() const;

    DWORD style_ = 0;
    DWORD exStyle_ = 0;

private:
    friend class CDialog;
    void ReleaseWidget();
    bool Dispatch(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // WindowProc's part for mouse and keyboard messages: true when the message was one.
    bool InputWindowProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // HandleQtEvent's parts for a paint and a key press.
    bool HandlePaintEvent();
    bool HandleKeyPress(QEvent* event);
    void ApplyControlColours();
    void ApplyWindowRegion();

    QPointer<QWidget> widget_;
    std::unique_ptr<class QRegion> windowRegion_;  // as SetWindowRgn gave it; null: the rectangle
    bool ownsWidget_ = false;
    UINT controlId_ = 0;
    std::string win32Class_;
    std::map<UINT_PTR, std::unique_ptr<QTimer>> timers_;
    std::unique_ptr<class QImage> canvas_;
    std::vector<std::unique_ptr<CDC>> clientDcs_;
    int defaultDepth_ = 0;
    bool defaultCalled_ = false;
    bool hovering_ = false;
};

struct MSG {
    HWND hwnd = 0;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    POINT pt;
};

// WM_MOUSELEAVE reaches every window when the mouse leaves it; TME_HOVER asks for one
// WM_MOUSEHOVER after the hover time (400 ms by default) while the mouse stays. UI thread.
BOOL TrackMouseEvent(TRACKMOUSEEVENT* track);
// A message number for a name, the same for the same name all process long (0xC000 and up).
UINT RegisterWindowMessage(const char* name);

// The handle-based forms: any thread (see the header comment). PostMessage is FALSE and
// SendMessage 0 when hwnd names no window.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

namespace qel::ui {

// Saves what the window shows (with its children) as a PNG; false when it can't be written.
bool SaveWindowImage(CWnd* wnd, const std::string& path);
// Converts a Qt key to its virtual-key code (0 when it has none).
UINT VirtualKeyFromQt(int qtKey);

}  // namespace qel::ui
