/*
 * Works out a sliding notice as plain arithmetic: Start picks the edge, the start point beyond it
 * and the delays, and Step then runs the states from appearing through waiting and disappearing to
 * hidden. Step changes the position or state first and returns the wait that is to follow. SetSize
 * has to come before Start, which derives the step count and start point from the size.
 */
#include "ui/toolkit/notifieranimation.h"

NotifierAnimation::Side NotifierAnimation::SideOf(const RECT& work, SIZE screen)
{
    if (work.right - work.left < screen.cx)
        return work.left == 0 ? kRight : kLeft;
    if (work.bottom - work.top < screen.cy && work.top != 0)
        return kTop;
    return kBottom;
}

bool NotifierAnimation::Start(const RECT& work, SIZE screen, int appearMs, int stayMs, int hideMs, POINT origin)
{
    appearMs_ = appearMs;
    stayMs_ = stayMs;
    hideMs_ = hideMs;
    // Taking the origin off makes the left == 0 test work on any screen: a work area from 1920 to
    // 3160 on a screen that begins at 1920 becomes 0 to 1240, so the side is kRight.
    side_ =
        SideOf(RECT{work.left - origin.x, work.top - origin.y, work.right - origin.x, work.bottom - origin.y}, screen);
    if (state_ != kHidden)
        return false;
    // At least one step, so a size below 2 pixels cannot cause a division by zero.
    int nx = width_ / kStep, ny = height_ / kStep;
    nx = nx < 1 ? 1 : nx;
    ny = ny < 1 ? 1 : ny;
    int n = side_ == kLeft || side_ == kRight ? nx : ny;
    appearDelay_ = appearMs / n;
    hideDelay_ = hideMs / n;
    switch (side_) {
        case kRight:
            start_ = POINT{work.right, work.bottom - height_};
            break;
        case kLeft:
            start_ = POINT{work.left - width_, work.bottom - height_};
            break;
        case kTop:
            start_ = POINT{work.right - width_, work.top - height_};
            break;
        case kBottom:
            start_ = POINT{work.right - width_, work.bottom};
            break;
    }
    if (appearDelay_ == 0)
        appearDelay_ = 20;
    if (hideDelay_ == 0)
        hideDelay_ = 20;
    pos_ = start_;
    state_ = kAppearing;
    return true;
}

int NotifierAnimation::Step()
{
    switch (state_) {
        case kAppearing: {
            bool more = false;
            switch (side_) {
                case kTop:
                    if ((more = pos_.y - start_.y < height_))
                        pos_.y += kStep;
                    break;
                case kLeft:
                    if ((more = pos_.x - start_.x < width_))
                        pos_.x += kStep;
                    break;
                case kRight:
                    if ((more = start_.x - width_ < pos_.x))
                        pos_.x -= kStep;
                    break;
                case kBottom:
                    if ((more = start_.y - height_ < pos_.y))
                        pos_.y -= kStep;
                    break;
            }
            // The step that finds the notice fully out moves nothing but still costs one appear
            // delay. An odd size overshoots by a pixel: 159 ends at 160.
            if (!more)
                state_ = kWaiting;
            return appearDelay_;
        }
        case kWaiting:
            state_ = kDisappearing;
            return stayMs_;
        case kDisappearing: {
            bool done = false;
            switch (side_) {
                case kTop:
                    done = start_.y >= pos_.y;
                    if (!done)
                        pos_.y -= kStep;
                    break;
                case kLeft:
                    done = start_.x >= pos_.x;
                    if (!done)
                        pos_.x -= kStep;
                    break;
                case kRight:
                    done = pos_.x >= start_.x;
                    if (!done)
                        pos_.x += kStep;
                    break;
                case kBottom:
                    done = !(pos_.y < start_.y);
                    if (!done)
                        pos_.y += kStep;
                    break;
            }
            // The way back uses the same step size, so the notice ends exactly on start_. The flag
            // stays set until TakeFinished reads it.
            if (done) {
                state_ = kHidden;
                finished_ = true;
                return 0;
            }
            return hideDelay_;
        }
        // Only Start leaves the hidden state; until then the position stays put and the caller is
        // told to wait kIdleMs.
        case kHidden:
        default:
            return kIdleMs;
    }
}
