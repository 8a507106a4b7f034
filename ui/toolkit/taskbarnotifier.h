// CTaskbarNotifier: a borderless pop-up that slides out of the taskbar's edge, stays, and slides
// back, showing a caption and a text on a bitmap. Notices are queued (any thread) and shown one
// after another by a worker thread ("notifier"); the worker only computes, and every move, show
// and hide of the window is carried out on the UI thread. A click posts 0x47B to the owner.
#pragma once

#include <QPointer>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/ui/cwnd.h"
#include "platform/ui/gdi.h"
#include "ui/toolkit/notifieranimation.h"
#include "ui/toolkit/windowcodes.h"

class CTaskbarNotifier : public CWnd {
public:
    QEL_DECLARE_RUNTIME_CLASS(CTaskbarNotifier)

    struct Notice {
        std::string caption;
        std::string text;
        LPARAM userData = 0;
        int appearMs = 0, stayMs = 0, hideMs = 0, step = 0;
    };

    CTaskbarNotifier();
    // Stops the worker and waits for it (it sleeps in interruptible waits).
    ~CTaskbarNotifier() override;

    BOOL Create(CWnd* owner);
    // The background; a colour component of -1 keeps the window rectangular, else the pixels of
    // exactly that colour are cut out (over the width rounded down to 4 pixels).
    bool SetBitmap(HBITMAP bitmap, int red, int green, int blue);
    // style: 1 bold, 2 italic, 4 underlined; sizes in tenths of a point.
    void SetCaptionFont(const char* face, int size, int style);
    void SetTextFont(const char* face, int size, int normalStyle, int hoverStyle);
    void SetCaptionColor(COLORREF color);
    void SetTextColor(COLORREF normal, COLORREF hover);
    void SetCaptionRect(const RECT& rect) { captionRect_ = rect; }
    void SetTextRect(const RECT& rect) { textRect_ = rect; }

    int StartShowThread();
    int StopShowThread();
    // Any thread.
    void AddNotice(const std::string& caption, const std::string& text, LPARAM userData, int appearMs, int stayMs,
                   int hideMs, int step);

    // The desktop the notices slide on: the work area and the size of the screen whose top-left
    // corner is origin. The notifier takes the screen its owner's window is on, at its creation
    // and whenever that window moves or shows (UI thread); tests set their own.
    void SetDesktop(const RECT& workArea, SIZE screen, POINT origin = {0, 0});
    // How the worker waits (tests record the waits instead); the default wakes early on stop.
    void SetSleeper(std::function<void(int ms)> sleeper) { sleeper_ = std::move(sleeper); }
    bool IsIdle() const;
    size_t QueuedNotices() const;
    const std::string& CurrentText() const { return text_; }

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnMouseMove(UINT flags, POINT point) override;
    void OnMouseLeave() override;
    void OnLButtonUp(UINT flags, POINT point) override;

private:
    void Run();
    void Sleep(int ms);
    void Place(bool visible, POINT at);
    // The desktop of the screen the owner's window is on (the primary screen without an owner).
    void FollowOwner();

    mutable std::mutex lock_;  // guards queue_, idle_, running_, ended_, the current texts
    std::condition_variable wake_;
    std::deque<Notice> queue_;
    bool idle_ = true;
    bool running_ = false;
    bool ended_ = true;
    std::thread worker_;
    CWnd* owner_ = nullptr;
    CFont textFont_, captionFont_, hoverFont_;
    COLORREF textColor_ = 0xB59285, captionColor_ = 0xB59285, hoverColor_ = 0x6A240A;
    CBitmap background_;
    RECT textRect_{}, captionRect_{};
    int width_ = 0, height_ = 0;
    std::string text_, caption_;
    LPARAM userData_ = 0;
    std::string clickedText_;  // what the click message points at; written on the UI thread only
    bool hover_ = false;
    NotifierAnimation animation_;  // the worker's
    RECT workArea_{0, 0, 1920, 1040};
    SIZE screen_{1920, 1080};
    POINT screenOrigin_{0, 0};
    QPointer<QObject> ownerWatch_;  // the filter on the owner's window, a child of this window
    std::function<void(int ms)> sleeper_;
};
