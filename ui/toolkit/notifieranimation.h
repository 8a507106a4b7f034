// The taskbar notifier's animation without a window: which edge the notice slides out of, where
// it starts, each 2-pixel step, and how long to wait after each step. The notifier's worker
// drives it; tests drive it with a clock of their own. Owned and used by one thread at a time.
#pragma once

#include "platform/ui/wintypes.h"

class NotifierAnimation {
public:
    enum State { kHidden = 0, kAppearing = 1, kWaiting = 2, kDisappearing = 3 };
    enum Side { kTop = 1, kLeft = 2, kRight = 3, kBottom = 4 };
    static constexpr int kStep = 2;
    static constexpr int kIdleMs = 100;

    void SetSize(int width, int height)
    {
        width_ = width;
        height_ = height;
    }
    // The taskbar's side from the work area and the screen size, both seen from the screen's own
    // top-left corner.
    static Side SideOf(const RECT& work, SIZE screen);
    // Starts a notice (does nothing to a running animation but keep its times): false when one
    // was running. work: in desktop coordinates; origin: the top-left corner of its screen.
    bool Start(const RECT& work, SIZE screen, int appearMs, int stayMs, int hideMs, POINT origin = {0, 0});
    // One step: moves the position and returns how long to wait before the next step. After the
    // last step of the disappearing the state is hidden and Finished() is true once.
    int Step();
    bool TakeFinished()
    {
        bool f = finished_;
        finished_ = false;
        return f;
    }

    State GetState() const { return state_; }
    Side GetSide() const { return side_; }
    POINT Position() const { return pos_; }
    POINT StartPosition() const { return start_; }
    int AppearDelay() const { return appearDelay_; }
    int HideDelay() const { return hideDelay_; }

private:
    int width_ = 0, height_ = 0;
    State state_ = kHidden;
    Side side_ = kBottom;
    int appearMs_ = 0, stayMs_ = 0, hideMs_ = 0;
    int appearDelay_ = 0, hideDelay_ = 0;
    POINT start_{}, pos_{};
    bool finished_ = false;
};
