/*
 * Shows queued notices one after another, with a worker thread for timing and the UI thread for
 * the window. AddNotice fills the queue; Run takes a notice when none is showing, steps the
 * animation and hands the positions to Place, which queues the window work on the UI thread.
 * OnPaint and OnLButtonUp read the current texts under the lock that Run holds while changing
 * them. The worker reads the bitmap size and the sleeper without that lock, so SetBitmap and
 * SetSleeper belong before StartShowThread.
 */
#include "ui/toolkit/taskbarnotifier.h"

#include <pthread.h>

#include <QCursor>
#include <QEvent>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/ui/cdc.h"
#include "platform/ui/hosts.h"
#include "ui/toolkit/skinpaint.h"

CTaskbarNotifier::CTaskbarNotifier() = default;

namespace {

// Calls back when the window it watches moves, changes its size or shows.
class OwnerWatch : public QObject {
public:
    OwnerWatch(std::function<void()> changed, QObject* parent) : QObject(parent), changed_(std::move(changed)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show)
            changed_();
        // The base filter returns false, so the watched window still gets its event.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> changed_;
};

}  // namespace

CTaskbarNotifier::~CTaskbarNotifier()
{
    // The watcher goes first because its callback uses this object. If it has already died with
    // its parent widget, the QPointer is null and the delete does nothing.
    delete ownerWatch_.data();
    StopShowThread();
    // Destroying a joinable std::thread terminates the program, and Run uses the members until it
    // returns.
    if (worker_.joinable())
        worker_.join();
}

BOOL CTaskbarNotifier::Create(CWnd* owner)
{
    // Kept as a plain pointer and used again on clicks and window moves, so the owner must outlive
    // this object.
    owner_ = owner;
    if (!CWnd::Create("QelTaskbarNotifier", "", WS_POPUP, RECT{}, nullptr, 0))
        return FALSE;
    GetWidget()->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                Qt::WindowDoesNotAcceptFocus);
    GetWidget()->setAttribute(Qt::WA_ShowWithoutActivating);
    GetWidget()->setCursor(QCursor(Qt::PointingHandCursor));
    // The notices come out of the taskbar's edge of the screen the operator has the program on.
    if (owner_ != nullptr && owner_->GetWidget() != nullptr) {
        auto* watch = new OwnerWatch([this] { FollowOwner(); }, GetWidget());
        // The filter sits on the top-level window, since a child widget gets no move event when
        // the window around it is dragged.
        owner_->GetWidget()->window()->installEventFilter(watch);
        ownerWatch_ = watch;
    }
    // The filter reports later changes only, so the first desktop is taken here.
    FollowOwner();
    return TRUE;
}

void CTaskbarNotifier::FollowOwner()
{
    const std::vector<qel::ui::MonitorInfo> monitors = qel::ui::Hosts::Screens().Monitors();
    // With no monitor reported, the last desktop set stays in force.
    if (monitors.empty())
        return;
    int index = owner_ != nullptr && owner_->GetSafeHwnd() != 0
                    ? qel::ui::Hosts::Screens().NearestMonitor(owner_->GetSafeHwnd())
                    : -1;
    // Without a usable nearest monitor the primary one is taken, or the first if none is marked
    // primary.
    if (index < 0 || static_cast<size_t>(index) >= monitors.size()) {
        index = 0;
        for (size_t i = 0; i < monitors.size(); ++i)
            if (monitors[i].primary) {
                index = static_cast<int>(i);
                break;
            }
    }
    const qel::ui::MonitorInfo& m = monitors[static_cast<size_t>(index)];
    SetDesktop(m.work, SIZE{m.monitor.right - m.monitor.left, m.monitor.bottom - m.monitor.top},
               POINT{m.monitor.left, m.monitor.top});
}

void CTaskbarNotifier::SetDesktop(const RECT& workArea, SIZE screen, POINT origin)
{
    // The three values change under one lock, so the worker can't combine the work area of one
    // screen with the origin of another.
    std::lock_guard<std::mutex> lock(lock_);
    workArea_ = workArea;
    screen_ = screen;
    screenOrigin_ = origin;
}

bool CTaskbarNotifier::SetBitmap(HBITMAP bitmap, int red, int green, int blue)
{
    auto image = CBitmap::ImageOf(bitmap);
    if (!image || image->isNull())
        return false;
    background_.DeleteObject();
    background_.CreateFromImage(image->copy());
    width_ = image->width();
    height_ = image->height();
    // The text area falls back to the whole bitmap, so SetTextRect has to come after SetBitmap.
    textRect_ = RECT{0, 0, width_, height_};
    animation_.SetSize(width_, height_);
    // Cutting out the key colour needs a window, so for that Create must come first.
    if (red != -1 && green != -1 && blue != -1 && GetSafeHwnd()) {
        // Clearing the low two bits rounds down to a multiple of 4: a width of 203 gives 200, and
        // the region is built from columns 0 to 199.
        int rounded = width_ & ~3;
        QImage part = image->copy(0, 0, rounded, height_);
        CRgn region;
        region.CreateRectRgn(0, 0, rounded, height_);
        region.CreateFromKeyColor(part, RGB(red, green, blue));
        SetWindowRgn(&region, TRUE);
    }
    return true;
}

namespace {
void MakeFont(CFont* font, const char* face, int size, int style)
{
    LOGFONT lf;
    // Tenths of a point become pixels at 96 dpi: 90 gives 90 * 96 / 720 = 12, and 100 gives 13
    // after integer division. A negative height asks for character height, not cell height.
    lf.lfHeight = -(size * 96 / 720);
    lf.lfWeight = (style & 1) ? 700 : 400;
    lf.lfItalic = (style & 2) ? 1 : 0;
    lf.lfUnderline = (style & 4) ? 1 : 0;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", face);
    font->DeleteObject();
    font->CreateFontIndirect(&lf);
}
}  // namespace

void CTaskbarNotifier::SetCaptionFont(const char* face, int size, int style)
{
    MakeFont(&captionFont_, face, size, style);
}

void CTaskbarNotifier::SetTextFont(const char* face, int size, int normalStyle, int hoverStyle)
{
    MakeFont(&textFont_, face, size, normalStyle);
    MakeFont(&hoverFont_, face, size, hoverStyle);
}

void CTaskbarNotifier::SetCaptionColor(COLORREF color)
{
    captionColor_ = color;
    if (GetWidget())
        Invalidate();
}

void CTaskbarNotifier::SetTextColor(COLORREF normal, COLORREF hover)
{
    textColor_ = normal;
    hoverColor_ = hover;
    if (GetWidget())
        Invalidate();
}

int CTaskbarNotifier::StartShowThread()
{
    {
        std::lock_guard<std::mutex> lock(lock_);
        if (running_)
            return 0;
        running_ = true;
        ended_ = false;
    }
    if (worker_.joinable())
        worker_.join();
    worker_ = std::thread([this] { Run(); });
    return 0;
}

// Asks the worker to end without waiting for it; the destructor joins. The flag changes under the
// lock so that a worker about to wait can't miss the wake-up.
int CTaskbarNotifier::StopShowThread()
{
    {
        std::lock_guard<std::mutex> lock(lock_);
        running_ = false;
    }
    wake_.notify_all();
    return 1;
}

void CTaskbarNotifier::AddNotice(const std::string& caption, const std::string& text, LPARAM userData, int appearMs,
                                 int stayMs, int hideMs, int step)
{
    // The worker isn't woken here: an idle one finds the notice when its current idle wait is
    // over.
    std::lock_guard<std::mutex> lock(lock_);
    queue_.push_back(Notice{caption, text, userData, appearMs, stayMs, hideMs, step});
}

bool CTaskbarNotifier::IsIdle() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return idle_;
}

size_t CTaskbarNotifier::QueuedNotices() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return queue_.size();
}

void CTaskbarNotifier::Sleep(int ms)
{
    if (sleeper_) {
        sleeper_(ms);
        return;
    }
    std::unique_lock<std::mutex> lock(lock_);
    // The predicate ends the wait at once if the stop came before it, and goes back to waiting
    // after a spurious wake-up.
    wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !running_; });
}

void CTaskbarNotifier::Place(bool visible, POINT at)
{
    // The window belongs to the UI thread: the move is queued there by handle, so a notifier
    // that is gone by then is simply not found.
    HWND hwnd = m_hWnd;
    int w = width_, h = height_;
    qel::ui::RunOnUiThread([hwnd, visible, at, w, h] {
        CWnd* wnd = CWnd::FromHandle(hwnd);
        if (wnd == nullptr)
            return;
        if (visible) {
            wnd->MoveWindow(at.x, at.y, w, h, TRUE);
            // Each animation step comes through here, but only a hidden window needs showing;
            // SW_SHOWNA does that without activating it.
            if (!wnd->IsWindowVisible())
                wnd->ShowWindow(SW_SHOWNA);
        } else {
            wnd->MoveWindow(0, 0, 0, 0, FALSE);
            wnd->ShowWindow(SW_HIDE);
        }
    });
}

// Within a round, notice.step is a marker: -1 for nothing to do, 1 for a notice just taken, and
// the default 0 for one already under way. A notice thus takes one round to start, then a round
// per animation step until TakeFinished reports the end.
void CTaskbarNotifier::Run()
{
    pthread_setname_np(pthread_self(), "notifier");
    for (;;) {
        Notice notice;
        RECT work;
        SIZE screen;
        POINT origin;
        {
            std::lock_guard<std::mutex> lock(lock_);
            if (!running_)
                break;
            if (!idle_) {
                // fall through to the step below
            } else if (queue_.empty()) {
                notice.step = -1;
            } else {
                notice = queue_.front();
                queue_.pop_front();
                // Leaving idle and changing the texts happen under one lock, so IsIdle can't
                // report idle once the notice has left the queue.
                idle_ = false;
                caption_ = notice.caption;
                text_ = notice.text;
                userData_ = notice.userData;
                notice.step = 1;
            }
            // The desktop is copied each round but used only by Start, so a screen change takes
            // effect with the next notice.
            work = workArea_;
            screen = screen_;
            origin = screenOrigin_;
        }
        if (notice.step == -1) {
            Sleep(NotifierAnimation::kIdleMs);
            continue;
        }
        if (notice.step == 1) {
            if (animation_.Start(work, screen, notice.appearMs, notice.stayMs, notice.hideMs, origin))
                Place(true, animation_.Position());
            else if (HWND hwnd = m_hWnd)
                qel::ui::RunOnUiThread([hwnd] {
                    if (CWnd* wnd = CWnd::FromHandle(hwnd))
                        wnd->Invalidate();
                });
            continue;
        }
        int wait = animation_.Step();
        if (animation_.TakeFinished()) {
            {
                std::lock_guard<std::mutex> lock(lock_);
                idle_ = true;
            }
            Place(false, POINT{});
            continue;
        }
        Place(true, animation_.Position());
        Sleep(wait);
    }
    // The break has released the inner lock, so taking it again can't deadlock. A stop in
    // mid-notice leaves idle_ false, and a worker started later goes on stepping that notice.
    std::lock_guard<std::mutex> lock(lock_);
    ended_ = true;
}

void CTaskbarNotifier::OnPaint()
{
    CPaintDC dc(this);
    if (background_.m_hObject)
        qel::toolkit::PaintBitmap(&dc, background_.m_hObject, RECT{0, 0, width_, height_}, 0);
    std::string caption, text;
    {
        // Copying the texts keeps the lock from being held while drawing.
        std::lock_guard<std::mutex> lock(lock_);
        caption = caption_;
        text = text_;
    }
    dc.SetBkMode(TRANSPARENT);
    const UINT flags = DT_WORDBREAK | DT_EDITCONTROL | DT_NOCLIP;
    // The caption rectangle starts empty, so no caption is drawn until SetCaptionRect gives it an
    // area.
    if (captionRect_.right > captionRect_.left && captionRect_.bottom > captionRect_.top && !caption.empty()) {
        CFont* old = dc.SelectObject(&captionFont_);
        dc.SetTextColor(captionColor_);
        RECT r = captionRect_;
        dc.DrawText(caption, &r, flags | DT_CENTER);
        dc.SelectObject(old);
    }
    CFont* old = dc.SelectObject(hover_ ? &hoverFont_ : &textFont_);
    dc.SetTextColor(hover_ ? hoverColor_ : textColor_);
    RECT r = textRect_;
    dc.DrawText(text, &r, flags | DT_LEFT);
    dc.SelectObject(old);
}

void CTaskbarNotifier::OnMouseMove(UINT flags, POINT point)
{
    TRACKMOUSEEVENT track;
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = m_hWnd;
    // Leave tracking is one-shot in Win32, so it is requested again on each move; the hover_ test
    // limits repainting to the first one.
    TrackMouseEvent(&track);
    if (!hover_) {
        hover_ = true;
        Invalidate();
    }
    CWnd::OnMouseMove(flags, point);
}

void CTaskbarNotifier::OnMouseLeave()
{
    hover_ = false;
    Invalidate();
    CWnd::OnMouseLeave();
}

void CTaskbarNotifier::OnLButtonUp(UINT flags, POINT point)
{
    LPARAM data;
    {
        std::lock_guard<std::mutex> lock(lock_);
        // The message carries the address of this member, not a copy: the receiver has to read it
        // while the notifier lives and before another click overwrites it.
        clickedText_ = text_;
        data = userData_;
    }
    if (owner_)
        owner_->PostMessage(WM_NOTIFIER_CLICKED, reinterpret_cast<WPARAM>(&clickedText_), data);
    CWnd::OnLButtonUp(flags, point);
}
